// Where a file's bytes come from. A loader reads through a ByteSource and never learns whether
// its bytes are a file on disk or a file inside a disc image: every read names its range and gets
// exactly those bytes or a refusal, so nothing taken from a file can lead a read outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/result.h"

namespace lanternfish {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The length in bytes.
  virtual uint64_t size() const = 0;
  // Copies out.size() bytes from offset into out; false (out's contents unspecified) when the
  // range does not lie wholly inside the source or the system failed to read it. Safe to call
  // from several threads at once.
  virtual bool read(uint64_t offset, std::span<uint8_t> out) const = 0;
  // Reads as much of [offset, offset + out.size()) as the source holds: the number of bytes read
  // from offset on, fewer than out.size() where the bytes end early (a file that shrank since it
  // was opened), or the reason the system could not read them. The default reads through read().
  virtual Result<size_t> readUpTo(uint64_t offset, std::span<uint8_t> out) const;
};

// A regular file on disk, read on demand (nothing is read when it opens), or why it cannot be
// opened: "no such file", "is a directory", "permission denied", "not a regular file", or the
// system's words for any other reason.
Result<std::unique_ptr<ByteSource>> OpenFileSource(const std::string& path);

// Bytes held in memory (tests, archives read whole): a copy of the bytes, or bytes shared with
// whoever read them.
std::unique_ptr<ByteSource> MemorySource(std::span<const uint8_t> bytes);
std::unique_ptr<ByteSource> MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes);

// length bytes of base from offset on; the range is clamped to base.
std::unique_ptr<ByteSource> SliceSource(std::shared_ptr<const ByteSource> base, uint64_t offset,
                                        uint64_t length);

}  // namespace lanternfish
