/*
 * Encodes cel recipes into the chunk layout of a cel file: a "CCB " control block, an optional
 * "PLUT" palette and a "PDAT" pixel chunk. BuildCel fills the block words and places the preamble
 * words, then calls CelPixelData. That function emits each row either through PackRow's packet
 * encoder or unpacked and padded to whole words. BitWriter gathers MSB-first bit fields for depths
 * below 16, while 16-bit values go straight to bytes, big-endian.
 */
#include "support/cel_builder.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace support {

namespace {

constexpr uint32_t kPackedFlag = 0x200;
constexpr uint32_t kPreambleInBlockFlag = 0x400000;

uint8_t Header(uint32_t type, size_t count) {
  // The header byte holds the packet type in its top two bits and count-1 in its low six, so
  // counts run from 1 to 64; a repeat (type 3) of 5 gives 0xC4.
  return static_cast<uint8_t>((type << 6) | static_cast<uint32_t>(count - 1));
}

void PutValue(BitWriter& bits, std::vector<uint8_t>& bytes, int bitsPerPixel, int32_t value) {
  // 16-bit values go to the byte vector, byte-aligned; lower depths go into the bit stream.
  // PackRow reads only one of the two, chosen by depth.
  if (bitsPerPixel == 16) {
    PutBE16(bytes, static_cast<uint16_t>(value));
  } else {
    bits.put(static_cast<uint32_t>(value), bitsPerPixel);
  }
}

}  // namespace

// Depths 1, 2, 4, 6, 8 and 16 map to codes 1 to 6; any other depth gives 0.
int DepthCodeOf(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 4:
      return 3;
    case 6:
      return 4;
    case 8:
      return 5;
    case 16:
      return 6;
    default:
      return 0;
  }
}

void BitWriter::put(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    // used_ starts at 8, so the first bit opens a byte, and a new byte opens whenever the last one
    // is full.
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    // Bits fill each byte from the high end; putting 0b101 in 3 bits to an empty writer gives
    // 0xA0.
    if ((value >> i) & 1u) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> used_));
    ++used_;
  }
}

void BitWriter::alignToByte() {
  // Marking the last byte full makes the next put start a fresh byte, and the unused low bits stay
  // zero.
  used_ = 8;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
  AppendBe32(out, value);
}

void PutBE16(std::vector<uint8_t>& out, uint16_t value) {
  AppendBe16(out, value);
}

void PutText(std::vector<uint8_t>& out, const char* fourCharacters) {
  AppendTag(out, fourCharacters);
}

std::vector<uint8_t> PackRow(int bitsPerPixel, const std::vector<int32_t>& row) {
  const bool wide = bitsPerPixel == 16;
  // The offset field at the start of the row is two bytes wide from 8 bits per pixel up, and one
  // byte below that.
  const size_t fieldBytes = bitsPerPixel >= 8 ? 2 : 1;
  // Packets go after the offset field; 16-bit packets are byte-aligned, the others bit fields.
  BitWriter bits;
  std::vector<uint8_t> bytes;
  auto header = [&](uint8_t value) {
    if (wide) {
      bytes.push_back(value);
    } else {
      bits.put(value, 8);
    }
  };
  size_t x = 0;
  while (x < row.size()) {
    size_t run = 1;
    while (x + run < row.size() && row[x + run] == row[x] && run < 64) ++run;
    // A transparent run becomes a skip packet, unless every remaining pixel is transparent.
    if (row[x] == kTransparent) {
      bool restTransparent = true;
      for (size_t k = x; k < row.size(); ++k)
        restTransparent = restTransparent && row[k] == kTransparent;
      if (restTransparent) break;  // the end packet below leaves the rest unwritten
      header(Header(2, run));
      x += run;
    } else if (run >= 3) {
      header(Header(3, run));
      PutValue(bits, bytes, bitsPerPixel, row[x]);
      x += run;
    } else {
      size_t literal = 0;
      // A literal stops at 64 values, at a transparent pixel, or where three equal values begin,
      // so the next pass can emit those as a repeat.
      while (x + literal < row.size() && literal < 64 && row[x + literal] != kTransparent) {
        const size_t at = x + literal;
        if (at + 2 < row.size() && row[at + 1] == row[at] && row[at + 2] == row[at]) break;
        ++literal;
      }
      header(Header(1, literal));
      for (size_t k = 0; k < literal; ++k) PutValue(bits, bytes, bitsPerPixel, row[x + k]);
      x += literal;
    }
  }
  header(0);  // end of row
  const std::vector<uint8_t>& packets = wide ? bytes : bits.bytes();
  size_t total = fieldBytes + packets.size();
  // The total is rounded up to whole 32-bit words, with a minimum of 8 bytes; a 1-byte field plus
  // 5 packet bytes makes 6, which becomes 8.
  total = std::max<size_t>((total + 3) / 4 * 4, 8);
  std::vector<uint8_t> out;
  // The field holds the row length in words, less two: an 8-byte row stores 0 and a 12-byte row
  // stores 1.
  const uint32_t field = static_cast<uint32_t>(total / 4 - 2);
  if (fieldBytes == 2) {
    PutBE16(out, static_cast<uint16_t>(field));
  } else {
    out.push_back(static_cast<uint8_t>(field));
  }
  out.insert(out.end(), packets.begin(), packets.end());
  out.resize(total, 0);
  return out;
}

std::vector<uint8_t> CelPixelData(const CelRecipe& recipe) {
  const auto width = static_cast<size_t>(recipe.width);
  const auto height = static_cast<size_t>(recipe.height);
  std::vector<uint8_t> out;
  for (size_t y = 0; y < height; ++y) {
    // values must hold at least width x height entries; row y takes entries y*width up to
    // (y+1)*width.
    std::vector<int32_t> row(recipe.values.begin() + static_cast<ptrdiff_t>(y * width),
                             recipe.values.begin() + static_cast<ptrdiff_t>((y + 1) * width));
    if (recipe.packed) {
      const std::vector<uint8_t> packed = PackRow(recipe.bitsPerPixel, row);
      out.insert(out.end(), packed.begin(), packed.end());
      continue;
    }
    std::vector<uint8_t> bytes;
    if (recipe.bitsPerPixel == 16) {
      // Unpacked rows have no transparency, so kTransparent is stored as 0. Rows pad to whole
      // words: width 3 gives 6 bytes, padded to 8.
      for (int32_t v : row) PutBE16(bytes, static_cast<uint16_t>(v == kTransparent ? 0 : v));
      bytes.resize((width + 1) / 2 * 4, 0);
    } else {
      BitWriter bits;
      for (int32_t v : row)
        bits.put(static_cast<uint32_t>(v == kTransparent ? 0 : v), recipe.bitsPerPixel);
      bytes = bits.bytes();
      // The bit count is rounded up to 32; 6 pixels at 4 bits make 24 bits, which pad to 4 bytes.
      bytes.resize((width * static_cast<size_t>(recipe.bitsPerPixel) + 31) / 32 * 4, 0);
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::vector<uint8_t> BuildCel(const CelRecipe& recipe) {
  // An explicit depthCode takes precedence, which allows codes that no listed depth maps to.
  const int depth = recipe.depthCode >= 0 ? recipe.depthCode : DepthCodeOf(recipe.bitsPerPixel);
  const uint32_t flags =
      (recipe.packed ? kPackedFlag : 0) | (recipe.preambleInBlock ? kPreambleInBlockFlag : 0);
  const uint32_t preamble0 = static_cast<uint32_t>(depth) | (recipe.uncoded ? 0x10u : 0u);
  // Stored; bit 11 (left/right form) clear, the rest not consulted.
  const uint32_t preamble1 = 0x00ABC5EFu;

  // The block words in their order: Flags, twelve unconsulted words, Preamble0, Preamble1.
  std::vector<uint32_t> block(15, 0);
  block[0] = flags;
  // Filler words 0x11110001 to 0x1111000C keep every block word distinct.
  for (size_t i = 1; i <= 12; ++i) block[i] = 0x11110000u + static_cast<uint32_t>(i);
  if (recipe.preambleInBlock) {
    block[13] = preamble0;
    block[14] = preamble1;
  }

  std::vector<uint8_t> out;
  PutText(out, "CCB ");
  PutBE32(out, recipe.ccbSize);
  PutBE32(out, 0);  // not read
  // With the default 80 bytes there are 20 words: three header words, the fifteen block words at 3
  // to 17, then width and height. A smaller size drops block words from the end, and a larger one
  // pads with 0x55555555.
  const size_t words = recipe.ccbSize / 4;
  for (size_t index = 3; index + 2 < words; ++index) {
    PutBE32(out, index - 3 < block.size() ? block[index - 3] : 0x55555555u);
  }
  PutBE32(out, static_cast<uint32_t>(recipe.width));
  PutBE32(out, static_cast<uint32_t>(recipe.height));

  if (!recipe.palette.empty()) {
    PutText(out, "PLUT");
    // The length is the 12 header bytes plus 32 two-byte colours; missing colours are stored as 0,
    // and colours past 32 are dropped.
    PutBE32(out, 12 + 64);
    PutBE32(out, 32);
    for (size_t i = 0; i < 32; ++i) PutBE16(out, i < recipe.palette.size() ? recipe.palette[i] : 0);
  }

  std::vector<uint8_t> payload;
  // When the preamble is not in the block, it leads the pixel chunk: both words for an unpacked
  // cel, only the first for a packed one.
  if (!recipe.preambleInBlock) {
    PutBE32(payload, preamble0);
    if (!recipe.packed) PutBE32(payload, preamble1);
  }
  const std::vector<uint8_t> pixels = CelPixelData(recipe);
  payload.insert(payload.end(), pixels.begin(), pixels.end());
  PutText(out, "PDAT");
  // The size includes the chunk's 8-byte tag and length.
  PutBE32(out, static_cast<uint32_t>(payload.size() + 8));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace support
