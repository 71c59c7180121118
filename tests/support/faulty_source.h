// A byte source that claims more bytes than it yields: a file cut short after it was opened (its
// reads come back short), or one whose reads fail with the system's reason past a place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "io/byte_source.h"

namespace support {

class FaultySource final : public lanternfish::ByteSource {
 public:
  enum class Fault { EndsEarly, ReadError };

  // The bytes, then nothing up to `claimed` bytes: short reads, or "Input/output error".
  FaultySource(std::vector<uint8_t> bytes, uint64_t claimed, Fault fault)
      : bytes_(std::move(bytes)), claimed_(claimed), fault_(fault) {}

  uint64_t size() const override { return claimed_; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    const lanternfish::Result<size_t> got = readUpTo(offset, out);
    return got && *got == out.size();
  }
  lanternfish::Result<size_t> readUpTo(uint64_t offset, std::span<uint8_t> out) const override {
    if (fault_ == Fault::ReadError && offset + out.size() > bytes_.size()) {
      return lanternfish::Fail("Input/output error", bytes_.size());
    }
    const size_t count =
        offset >= bytes_.size()
            ? 0
            : static_cast<size_t>(std::min<uint64_t>(out.size(), bytes_.size() - offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t claimed_;
  Fault fault_;
};

}  // namespace support
