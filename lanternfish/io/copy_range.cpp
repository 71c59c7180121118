#include "io/copy_range.h"

#include <algorithm>
#include <memory>
#include <span>

namespace lanternfish {

namespace {

// Large enough that a copy runs at the disk's pace, small enough to stay out of the way.
constexpr uint64_t kCopyBlockBytes = uint64_t{1} << 20;

std::string CutShort(uint64_t copied, uint64_t length) {
  return "cut short: " + std::to_string(copied) + " of " + std::to_string(length) + " bytes";
}

}  // namespace

Result<void> CopyRange(const ByteSource& source, uint64_t offset, uint64_t length,
                       PendingFile& out) {
  const auto blockBytes = static_cast<size_t>(std::min(length, kCopyBlockBytes));
  const std::unique_ptr<uint8_t[]> block = std::make_unique_for_overwrite<uint8_t[]>(blockBytes);
  for (uint64_t copied = 0; copied < length;) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(length - copied, blockBytes));
    const std::span<uint8_t> piece(block.get(), want);
    const uint64_t at = offset + copied;
    // An offset past what a 64-bit position can name holds no bytes.
    const Result<size_t> got = at < offset ? Result<size_t>(size_t{0}) : source.readUpTo(at, piece);
    if (!got) {
      out.discard();
      return got.failure();
    }
    if (!out.write(piece.first(*got))) return Fail(out.error());
    copied += *got;
    if (*got < want) {
      out.discard();
      return Fail(CutShort(copied, length));
    }
  }
  return {};
}

Result<void> CopyRangeToFile(const ByteSource& source, uint64_t offset, uint64_t length,
                             const std::string& target) {
  PendingFile out(target);
  if (!out.open()) return Fail(out.error());
  if (Result<void> copied = CopyRange(source, offset, length, out); !copied) {
    out.discard();
    return copied;
  }
  if (!out.commit()) return Fail(out.error());
  return {};
}

}  // namespace lanternfish
