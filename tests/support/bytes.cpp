/*
 * Writes 16- and 32-bit numbers into byte vectors in either byte order, and appends four-byte tags
 * and whole byte pieces. Every Append helper calls Put16 or Put32 at the vector's current end, so
 * growth and byte order are handled in one place. The Le and Be wrappers only fix the order flag.
 */
#include "support/bytes.h"

namespace support {

void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  Append16(out, value, false);
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  Append32(out, value, false);
}

void AppendBe16(std::vector<uint8_t>& out, uint16_t value) {
  Append16(out, value, true);
}

void AppendBe32(std::vector<uint8_t>& out, uint32_t value) {
  Append32(out, value, true);
}

void Append16(std::vector<uint8_t>& out, uint16_t value, bool bigEndian) {
  Put16(out, out.size(), value, bigEndian);
}

void Append32(std::vector<uint8_t>& out, uint32_t value, bool bigEndian) {
  Put32(out, out.size(), value, bigEndian);
}

void AppendTag(std::vector<uint8_t>& out, const char* fourCharacters) {
  out.insert(out.end(), fourCharacters, fourCharacters + 4);
}

void AppendBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& piece) {
  out.insert(out.end(), piece.begin(), piece.end());
}

void Put16(std::vector<uint8_t>& out, size_t offset, uint16_t value, bool bigEndian) {
  if (out.size() < offset + 2) out.resize(offset + 2);
  for (size_t i = 0; i < 2; ++i) {
    // Big-endian writes the high byte first. For 0x1234, i=0 shifts by 8 and stores 0x12, then i=1
    // shifts by 0 and stores 0x34. Little-endian reverses the two shifts.
    const size_t shift = bigEndian ? 8 - 8 * i : 8 * i;
    out[offset + i] = static_cast<uint8_t>(value >> shift);
  }
}

void Put32(std::vector<uint8_t>& out, size_t offset, uint32_t value, bool bigEndian) {
  if (out.size() < offset + 4) out.resize(offset + 4);
  for (size_t i = 0; i < 4; ++i) {
    // For 0x11223344, big-endian shifts by 24, 16, 8, 0 and stores 11 22 33 44; little-endian
    // stores 44 33 22 11.
    const size_t shift = bigEndian ? 24 - 8 * i : 8 * i;
    out[offset + i] = static_cast<uint8_t>(value >> shift);
  }
}

std::vector<uint8_t> TagBytes(const char (&tag)[5]) {
  return {tag, tag + 4};
}

}  // namespace support
