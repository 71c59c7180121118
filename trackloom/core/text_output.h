// Output files of the converter, with the OBJ/MTL text conventions in one place: a vertex line is
// "v " and three "%f " numbers, index lists are "%d " numbers. A file that cannot be created or
// written is reported on stderr once, marks the run as incomplete, and swallows further writes.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace trackloom {

// What the output files of a run share: whether any output was lost (exit code 1 at the end),
// and the text buffers of closed files, handed on to the files opened after them so that a run of
// hundreds of small files needs only as many buffers as it has files open at one time.
struct OutputHealth {
  bool lost = false;
  std::array<std::unique_ptr<char[]>, 8> spareBuffers;
};

// The longest text FormatFixed writes: 309 integer digits of the largest double, a sign, the point
// and six decimals.
constexpr size_t kFixedTextMax = 320;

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
  void text(std::string_view s);

  // "v %f %f %f \n": callers pass values already computed in the precision their data calls for.
  void vertex(double x, double y, double z);
  // "l %d %d \n"
  void line(int from, int to);
  // "%d/%d ": one corner of a face, its vertex and its texture coordinate.
  void corner(int vertex, int texCoord);

  // Writes what is buffered, then closes; a write or close failure is reported like an open
  // failure.
  void close();

 private:
  // The text of the file collects here and goes to the stream in large pieces: a stream call per
  // number would cost more than formatting it. The stream itself is unbuffered.
  static constexpr size_t kBufferBytes = size_t{1} << 16;
  // The most a single formatted piece (a vertex line, one conversion) takes.
  static constexpr size_t kPieceMax = 2 + 3 * (kFixedTextMax + 1) + 1;
  static_assert(kPieceMax <= kBufferBytes);

  // Where `bytes` (at most kPieceMax) more characters can be written, after sending out what is
  // buffered when they would not fit.
  char* room(size_t bytes) {
    if (bufferEnd_ - next_ < static_cast<std::ptrdiff_t>(bytes)) return makeRoom();
    return next_;
  }
  char* makeRoom();
  void append(const char* from, size_t length);
  void flush();
  void fail(const char* what);
  void formatPlain(const char* format, va_list args);

  OutputHealth& health_;
  std::string path_;
  std::FILE* file_ = nullptr;
  // Allocated on the first buffered write, so that a file written in one piece needs none.
  std::unique_ptr<char[]> buffer_;
  char* bufferStart_ = nullptr;
  char* next_ = nullptr;       // first free character of the buffer
  char* bufferEnd_ = nullptr;  // end of the buffer
  // The buffer when memory for the large one is short: still room for any one piece.
  char fallback_[kPieceMax];
  bool failed_ = false;
};

// Writes `value` exactly as C's "%f" does (six decimals, correctly rounded, "-0.000000", "nan",
// "-nan", "inf", "-inf") into `out`, which holds kFixedTextMax characters; returns the end. No
// terminating zero is written.
char* FormatFixed(char* out, double value);

// Creates or truncates a file (the output reset); reports like OutputFile.
void TruncateFile(OutputHealth& health, const std::string& path, bool binary);

// Creates a directory, ignoring every failure; true when it did not exist and was created.
bool MakeDirectory(const std::string& path);

}  // namespace trackloom
