/*
 * Implements ByteSource three ways: FileSource reads an open descriptor on demand, MemoryBytes
 * reads a shared vector, and Slice reads a window of another source by moving offsets into it.
 * Each checks the requested range with RangeInside before any system read or copy. The base
 * readUpTo clamps the request to size() and falls back on read(), while FileSource and Slice give
 * their own partial reads. OpenFileSource accepts only regular files and fixes the size when the
 * file is opened.
 */
#include "io/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <mutex>
#else
#include <unistd.h>
#endif

namespace lanternfish {

namespace {

// Compares count with what is left instead of computing offset + count, so no sum can wrap; offset
// == size with count 0 is inside.
bool RangeInside(uint64_t offset, uint64_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

// The words a user reads when a file cannot be opened.
std::string OpenFailureReason(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    case EISDIR:
      return "is a directory";
    case EACCES:
    case EPERM:
      return "permission denied";
    default:
      return std::strerror(code);
  }
}

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  // Copying is deleted below, so each descriptor is closed exactly once.
  ~FileSource() override {
#ifdef _WIN32
    _close(fd_);
#else
    ::close(fd_);
#endif
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t size() const override {
    return size_;
  }

  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (!RangeInside(offset, out.size(), size_)) return false;
    // A file that shrank since it was opened ends the read as a failure.
    const Result<size_t> got = readUpTo(offset, out);
    return got && *got == out.size();
  }

  Result<size_t> readUpTo(uint64_t offset, std::span<uint8_t> out) const override {
    // A read at or past the end returns 0 bytes, not a failure.
    if (offset >= size_) return size_t{0};
    out = out.first(static_cast<size_t>(std::min<uint64_t>(out.size(), size_ - offset)));
#ifdef _WIN32
    // The descriptor's position is shared: one read at a time.
    const std::lock_guard lock(mutex_);
    if (_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
      return Fail(std::strerror(errno), offset);
    }
#endif
    size_t done = 0;
    while (done < out.size()) {
      // Each system call reads at most 1 GiB, a count that fits the unsigned parameter of _read.
      const size_t piece = std::min<size_t>(out.size() - done, size_t{1} << 30);
#ifdef _WIN32
      const int got = _read(fd_, out.data() + done, static_cast<unsigned>(piece));
#else
      // pread names its own offset and moves no shared file position, so POSIX reads need no lock;
      // an interrupted call is retried.
      const ssize_t got = ::pread(fd_, out.data() + done, piece, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
#endif
      if (got < 0) return Fail(std::strerror(errno), offset + done);
      if (got == 0) break;  // the file ends here now
      done += static_cast<size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
  uint64_t size_;
#ifdef _WIN32
  // Mutable so that the const read methods can lock it.
  mutable std::mutex mutex_;
#endif
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::shared_ptr<const std::vector<uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_->size(); }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (!RangeInside(offset, out.size(), bytes_->size())) return false;
    // An empty read copies nothing and succeeds at any offset up to the size.
    if (!out.empty()) std::memcpy(out.data(), bytes_->data() + offset, out.size());
    return true;
  }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

class Slice final : public ByteSource {
 public:
  // The window is clamped to the base: with base size 100, offset 90 and length 50 give offset 90
  // and length 10, and offset 150 gives offset 100 and length 0.
  Slice(std::shared_ptr<const ByteSource> base, uint64_t offset, uint64_t length)
      : base_(std::move(base)) {
    const uint64_t total = base_->size();
    offset_ = std::min(offset, total);
    length_ = std::min(length, total - offset_);
  }
  uint64_t size() const override { return length_; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (!RangeInside(offset, out.size(), length_)) return false;
    return base_->read(offset_ + offset, out);
  }
  Result<size_t> readUpTo(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset >= length_) return size_t{0};
    // The base's own readUpTo is used, so a short read in a shrunken file comes through as a short
    // count.
    return base_->readUpTo(
        offset_ + offset,
        out.first(static_cast<size_t>(std::min<uint64_t>(out.size(), length_ - offset))));
  }

 private:
  std::shared_ptr<const ByteSource> base_;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
};

}  // namespace

// For sources without their own partial read: the clamped range is read whole or reported as
// failed.
Result<size_t> ByteSource::readUpTo(uint64_t offset, std::span<uint8_t> out) const {
  const uint64_t length = size();
  if (offset >= length) return size_t{0};
  out = out.first(static_cast<size_t>(std::min<uint64_t>(out.size(), length - offset)));
  if (!read(offset, out))
    return Fail("cannot read " + std::to_string(out.size()) + " bytes", offset);
  return out.size();
}

Result<std::unique_ptr<ByteSource>> OpenFileSource(const std::string& path) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) return Fail(OpenFailureReason(errno));
#ifdef _WIN32
  struct _stat64 info {};  // 64-bit sizes: disc images may pass 2 GB
  const bool ok = _fstat64(fd, &info) == 0;
#else
  struct stat info {};
  const bool ok = fstat(fd, &info) == 0;
#endif
  // errno is saved before close, which can change it.
  const int statError = errno;
  // Directories, devices and pipes are refused, so the size taken from fstat is a file length.
  if (!ok || !S_ISREG(info.st_mode) || info.st_size < 0) {
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
    if (!ok) return Fail(OpenFailureReason(statError));
    return Fail(S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file");
  }
  // The size is recorded now; a file that shrinks later makes reads come back short.
  return std::unique_ptr<ByteSource>(
      std::make_unique<FileSource>(fd, static_cast<uint64_t>(info.st_size)));
}

// Copies the bytes, so the source does not depend on the span's owner.
std::unique_ptr<ByteSource> MemorySource(std::span<const uint8_t> bytes) {
  return std::make_unique<MemoryBytes>(
      std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
}

std::unique_ptr<ByteSource> MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  return std::make_unique<MemoryBytes>(std::move(bytes));
}

std::unique_ptr<ByteSource> SliceSource(std::shared_ptr<const ByteSource> base, uint64_t offset,
                                        uint64_t length) {
  return std::make_unique<Slice>(std::move(base), offset, length);
}

}  // namespace lanternfish
