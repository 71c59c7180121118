// Output files of the converter, with the OBJ/MTL text conventions in one place: a vertex line is
// "v " and three "%f " numbers, index lists are "%d " numbers. A file that cannot be created or
// written is reported on stderr once, marks the run as incomplete, and swallows further writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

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

  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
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

  OutputHealth& health_;
  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Creates or truncates a file (the output reset); reports like OutputFile.
void TruncateFile(OutputHealth& health, const std::string& path, bool binary);

// Creates a directory, ignoring every failure; true when it did not exist and was created.
bool MakeDirectory(const std::string& path);

}  // namespace trackloom
