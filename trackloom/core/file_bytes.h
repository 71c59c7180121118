// The bytes of an input file, read whole: mapped into memory where the system allows it (the pages
// come from the file cache as they are first touched, nothing is zero-filled or copied), read into
// memory otherwise. The bytes stay valid while the object or any holder of its `owner()` lives, so
// that slices of the file (the cels cut from a track or packet file) can outlive it without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace trackloom {

class FileBytes {
 public:
  FileBytes() = default;
  // Bytes built in memory (the tests' tracks, for one).
  FileBytes(std::vector<uint8_t> bytes);  // NOLINT(google-explicit-constructor): a byte container

  // What reading a file came to: `opened` is false when it cannot be opened; `complete` is false
  // as well when reading it failed part way (a directory, for one), the bytes then being what was
  // read.
  struct ReadResult {
    bool opened = false;
    bool complete = false;
    int errorCode = 0;  // the errno value of the open or read that failed; 0 when complete
  };
  // Replaces the bytes with those of the file at `path`.
  ReadResult read(const std::string& path);

  std::span<const uint8_t> span() const { return bytes_; }
  operator std::span<const uint8_t>() const { return bytes_; }  // NOLINT: reads as its bytes
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  const uint8_t* begin() const { return bytes_.data(); }
  const uint8_t* end() const { return bytes_.data() + bytes_.size(); }

  // Keeps the bytes (mapping or memory) alive for as long as it is held.
  const std::shared_ptr<const void>& owner() const { return owner_; }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const uint8_t> bytes_;
};

// Reads the first `limit` bytes of the file at `path` (fewer where it is shorter) into `buffer`,
// which is reused from one file to the next; false when it cannot be opened or a read fails.
bool ReadFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& buffer);

}  // namespace trackloom
