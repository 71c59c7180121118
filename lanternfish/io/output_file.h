// Every file the viewer and its command line write goes through here: the bytes go to a temporary
// name beside the target and replace it only once complete and closed, so a full disk, a write
// error or a killed process never leaves a truncated file under the final name, and a file from an
// earlier run keeps its contents until the new one is whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lanternfish {

// A file being written under a temporary name in the target's directory. commit() renames it over
// the target; a PendingFile destroyed without a successful commit removes its temporary file.
class PendingFile {
 public:
  explicit PendingFile(std::string target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // False when the temporary file could not be created (error() says why).
  bool open();
  // The temporary file's name, for writers that open it themselves (such as a muxer); they must
  // close it before commit().
  const std::string& temporaryPath() const { return temporary_; }
  // Writes straight to the file, unbuffered: callers hand over whole files or large blocks.
  bool write(std::span<const uint8_t> bytes);
  // Closes the stream (if open), checks every write succeeded and renames the file over the
  // target. False, with error() set and the temporary file removed, when any step failed.
  bool commit();
  // Removes the temporary file and leaves the target as it was.
  void discard();
  // The reason of the first failure, as strerror gives it ("No space left on device").
  const std::string& error() const { return error_; }
  // The errno value of the first failure; 0 while nothing failed.
  int errorCode() const { return errorCode_; }

 private:
  void fail(int code);

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool failed_ = false;
  bool done_ = false;
  int errorCode_ = 0;
  std::string error_;
};

// Writes bytes to path through a PendingFile. On failure, error (when given) receives the reason
// and errno holds its code, so callers that report strerror(errno) name the real cause.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         std::string* error = nullptr);

}  // namespace lanternfish
