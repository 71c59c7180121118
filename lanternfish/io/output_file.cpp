#include "io/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/platform.h"

namespace lanternfish {

namespace {

// A name no other writer in this or another process picks: the target's name, a dot, the process
// id and a counter, in the target's directory so that the rename stays on one file system.
std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(target);
  std::string name = "." + path.filename().string() + "." + std::to_string(platform::ProcessId()) +
                     "." + std::to_string(counter.fetch_add(1)) + ".part";
  return (path.parent_path() / name).string();
}

}  // namespace

PendingFile::PendingFile(std::string target)
    : target_(std::move(target)), temporary_(TemporaryNameFor(target_)) {}

PendingFile::~PendingFile() {
  if (!done_) discard();
}

void PendingFile::fail(int code) {
  if (!failed_) {
    if (code == 0) code = EIO;  // a stream failure that left no reason behind
    errorCode_ = code;
    error_ = std::strerror(code);
  }
  failed_ = true;
}

bool PendingFile::open() {
  // A new name only: never write through a name someone else made (a link planted under it).
  fd_ = platform::CreateNewFile(temporary_);
  if (fd_ < 0) {
    fail(errno);
    done_ = true;  // nothing to remove
    return false;
  }
  return true;
}

bool PendingFile::write(std::span<const uint8_t> bytes) {
  if (failed_ || fd_ < 0) return false;
  if (!platform::WriteAll(fd_, bytes.data(), bytes.size())) {
    fail(errno);
    return false;
  }
  return true;
}

bool PendingFile::commit() {
  if (done_) return false;
  if (fd_ >= 0) {
    if (!platform::CloseFile(fd_)) fail(errno);
    fd_ = -1;
  }
  if (!failed_ && !platform::RenameOver(temporary_, target_)) fail(errno);
  if (failed_) {
    discard();
    return false;
  }
  done_ = true;
  return true;
}

void PendingFile::discard() {
  const int saved = errno;  // callers report the failure that led here, not the clean-up's
  if (fd_ >= 0) {
    platform::CloseFile(fd_);
    fd_ = -1;
  }
  std::remove(temporary_.c_str());
  done_ = true;
  errno = saved;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         std::string* error) {
  PendingFile file(path);
  const bool written = file.open() && file.write(bytes) && file.commit();
  if (!written) {
    if (error != nullptr) *error = file.error();
    errno = file.errorCode();
  }
  return written;
}

}  // namespace lanternfish
