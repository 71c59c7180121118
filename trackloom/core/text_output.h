// Output files of the converter, with the OBJ/MTL text conventions in one place: a vertex line is
// "v " and three "%f " numbers, index lists are "%d " numbers. A file that cannot be created or
// written is reported on stderr once, marks the run as incomplete, and swallows further writes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "core/platform.h"

namespace trackloom {

// Collects whether any output was lost during the run (exit code 1 at the end).
struct OutputHealth {
  bool lost = false;
};

class OutputFile {
 public:
  enum class Mode { Create, Append, CreateBinary, AppendBinary };

  OutputFile(OutputHealth& health, std::string path, Mode mode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  // True once the file could not be created or a write to it failed.
  bool failed() const { return failed_; }

  void printf(const char* format, ...) TRACKLOOM_PRINTF_LIKE(2, 3);
  void write(std::span<const uint8_t> bytes);
  void text(const char* s);

  // "v %f %f %f \n": callers pass values already computed in the precision their data calls for.
  void vertex(double x, double y, double z);
  // "l %d %d \n"
  void line(int from, int to);

  // Flushes and closes; a write or close failure is reported like an open failure.
  void close();

 private:
  void fail(const char* what);
  void put(const char* begin, size_t length);
  void formatPlain(const char* format, va_list args);

  OutputHealth& health_;
  std::string path_;
  std::FILE* file_ = nullptr;
  // The stream's buffer: stdio ignores the size asked of setvbuf unless it is given the memory,
  // and its default of one disk block would make a system call per 4 KiB of model text.
  std::unique_ptr<char[]> buffer_;
  bool failed_ = false;
};

// The longest text FormatFixed writes: 309 integer digits of the largest double, a sign, the point
// and six decimals.
constexpr size_t kFixedTextMax = 320;

// Writes `value` exactly as C's "%f" does (six decimals, correctly rounded, "-0.000000", "nan",
// "-nan", "inf", "-inf") into `out`, which holds kFixedTextMax characters; returns the end. No
// terminating zero is written.
char* FormatFixed(char* out, double value);

// Creates or truncates a file (the output reset); reports like OutputFile.
void TruncateFile(OutputHealth& health, const std::string& path, bool binary);

// Creates a directory, ignoring every failure; true when it did not exist and was created.
bool MakeDirectory(const std::string& path);

}  // namespace trackloom
