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
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace trackloom {

// Takes in what is written to one model file, for a reader that needs the file's geometry as data
// rather than as text. Every character of the file reaches it once: as plain text, or as one of the
// pieces the writer knows the meaning of, which come with their text and the numbers it holds.
class ModelTextRecorder {
 public:
  virtual ~ModelTextRecorder() = default;
  // Text of any length: parts of lines, whole lines or several.
  virtual void text(std::string_view piece) = 0;
  // A whole vertex line "v x y z \n"; `position` holds the floats its three numbers read as.
  virtual void vertex(std::string_view line, const std::array<float, 3>& position) = 0;
  // A whole line "l from to \n".
  virtual void segment(std::string_view line, int from, int to) = 0;
  // A whole face line "f v/t v/t ... \n" of `vertices` and their `texCoords` or, where
  // `texCoords` is empty, "f v//n v//n ... \n" (the normal is not recorded). A texture
  // coordinate of 0 names none.
  virtual void face(std::string_view line, std::span<const int> vertices,
                    std::span<const int> texCoords) = 0;
};

// Hands out the recorder of each output file whose text is to be recorded.
class ModelTextRecorders {
 public:
  virtual ~ModelTextRecorders() = default;
  // The recorder for the file at `path`, or null when its text is not wanted; `fresh` when the
  // file is being created anew, so that what was recorded of it before is gone.
  virtual ModelTextRecorder* recorderFor(const std::string& path, bool fresh) = 0;
};

// What the output files of a run share: whether any output was lost (exit code 1 at the end),
// and the text buffers of closed files, handed on to the files opened after them so that a run of
// hundreds of small files needs only as many buffers as it has files open at one time.
struct OutputHealth {
  bool lost = false;
  std::array<std::unique_ptr<char[]>, 8> spareBuffers;
  // Set while the model files' text is to be recorded as it is written; null otherwise.
  ModelTextRecorders* recorders = nullptr;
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
  // The most corners a face line takes; the writers' faces have three or four.
  static constexpr size_t kMostFaceCorners = 8;
  // "f " then "%d/%d " for each corner (a vertex and its texture coordinate, one for each
  // vertex), then "\n"; the corners past kMostFaceCorners are left out.
  void face(std::span<const int> vertices, std::span<const int> texCoords);
  // "f " then "%d//%d " for each corner (a vertex and the face's normal), then "\n".
  void normalFace(std::span<const int> vertices, int normal);

  // Writes what is buffered, then closes; a write or close failure is reported like an open
  // failure.
  void close();

 private:
  // The text of the file collects here and goes to the stream in large pieces: a stream call per
  // number would cost more than formatting it. The stream itself is unbuffered.
  static constexpr size_t kBufferBytes = size_t{1} << 16;
  // The most a single formatted piece (a vertex line, a face line, one conversion) takes.
  static constexpr size_t kPieceMax = 2 + 3 * (kFixedTextMax + 1) + 1;
  static_assert(kPieceMax <= kBufferBytes);
  // "-2147483648//-2147483648 " is the longest corner.
  static_assert(2 + kMostFaceCorners * 25 + 1 <= kPieceMax);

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
  // A face line of texture coordinates or, given `normal`, of that normal at every corner.
  void writeFace(std::span<const int> vertices, std::span<const int> texCoords,
                 std::optional<int> normal);
  // Passes the text from `start` to the end of what is buffered to the recorder.
  void recordSince(const char* start) {
    recorder_->text(std::string_view(start, static_cast<size_t>(next_ - start)));
  }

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
  ModelTextRecorder* recorder_ = nullptr;
  // While a printf is being recorded: the start of its text not yet given to the recorder.
  bool recording_ = false;
  char* recordFrom_ = nullptr;
};

// Writes `value` exactly as C's "%f" does (six decimals, correctly rounded, "-0.000000", "nan",
// "-nan", "inf", "-inf") into `out`, which holds kFixedTextMax characters; returns the end. No
// terminating zero is written.
char* FormatFixed(char* out, double value);

// Write `value` as C's "%d" / "%lld" and "%u" / "%llu" do into `out`, which holds 21 characters;
// return the end. No terminating zero is written.
char* FormatInteger(char* out, int64_t value);
char* FormatUnsigned(char* out, uint64_t value);

// The float nearest the number "%f" prints for a value of `millionths` (with a minus where
// `negative`), the same as strtof of that text; nothing where the rounding needs the text itself:
// the quotient of the division, a double, falls on the midpoint between two floats.
std::optional<float> MillionthsToFloat(uint64_t millionths, bool negative);

// The float nearest the number "%f" printed as `text` ("-12.500000", "inf", "nan"), as strtof reads
// it.
float FixedTextToFloat(std::string_view text);

// Creates or truncates a file (the output reset); reports like OutputFile.
void TruncateFile(OutputHealth& health, const std::string& path, bool binary);

// Creates a directory, ignoring every failure; true when it did not exist and was created.
bool MakeDirectory(const std::string& path);

}  // namespace trackloom
