/*
 * Opens each output with fopen in the mode asked for, behind a 64 KiB full buffer, and writes
 * formatted text, plain strings or raw bytes through it. Every failure, whether on open, write or
 * close, goes through fail, which reports once on stderr with errno's message and sets the shared
 * OutputHealth flag. After a failed open the handle stays null, so every later write returns at
 * once. The destructor calls close, so a file going out of scope still has its buffered data
 * flushed and checked, which is what TruncateFile relies on.
 */
#include "driver/text_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace trackloom {

namespace {
const char* ModeString(OutputFile::Mode mode) {
  switch (mode) {
    case OutputFile::Mode::Create: return "w";
    case OutputFile::Mode::Append: return "a";
    case OutputFile::Mode::CreateBinary: return "wb";
    case OutputFile::Mode::AppendBinary: return "ab";
  }
  // Reached only for a value outside the four enumerators; it falls back to creating a text file.
  return "w";
}
}  // namespace

OutputFile::OutputFile(OutputHealth& health, std::string path, Mode mode)
    : health_(health), path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), ModeString(mode));
  if (file_ == nullptr) {
    fail("cannot create");
    return;
  }
  // setvbuf must come before any other operation on the stream, so it follows the open directly.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

OutputFile::~OutputFile() { close(); }

void OutputFile::fail(const char* what) {
  // Later failures on the same file stay silent; errno must still hold the failing call's code
  // here.
  if (failed_) return;
  failed_ = true;
  health_.lost = true;
  std::fprintf(stderr, "trackloom: %s %s: %s\n", what, path_.c_str(), std::strerror(errno));
}

void OutputFile::printf(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  // A negative count means a write error; an error hidden in the buffer shows up only at close.
  const int n = std::vfprintf(file_, format, args);
  va_end(args);
  if (n < 0) fail("cannot write");
}

void OutputFile::write(std::span<const uint8_t> bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("cannot write");
}

void OutputFile::text(const char* s) {
  if (file_ == nullptr) return;
  if (std::fputs(s, file_) < 0) fail("cannot write");
}

void OutputFile::vertex(double x, double y, double z) { printf("v %f %f %f \n", x, y, z); }

void OutputFile::line(int from, int to) { printf("l %d %d \n", from, to); }

void OutputFile::close() {
  if (file_ == nullptr) return;
  // ferror is read before fclose because the stream is gone afterwards; fclose flushes the buffer
  // and can fail on its own.
  const bool bad = std::ferror(file_) != 0;
  const int closed = std::fclose(file_);
  // Cleared before fail, so the destructor's close returns at once.
  file_ = nullptr;
  if (bad || closed != 0) fail("cannot write");
}

void TruncateFile(OutputHealth& health, const std::string& path, bool binary) {
  // The file is created or emptied here and closed when the local object is destroyed.
  OutputFile file(health, path, binary ? OutputFile::Mode::CreateBinary : OutputFile::Mode::Create);
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

}  // namespace trackloom
