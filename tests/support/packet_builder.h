// Packet files (PREFIX_PKT_000 of a 3DO track), big-endian, built from parts:
//
//   PacketCel(...)        one cel as the packet keeps it: "CCB " (80 bytes), "PLUT" (76 bytes,
//                         optional), "PDAT" with unpacked 8-bit coded pixels. Also a valid CEL
//                         file.
//   PacketBuilder         the file: the five header words, then the scenery cel directory, the
//                         object cel table and the model block, each where the header says:
//     sceneryCel(cel)     directory entry n (n = 0, 1, ... in the order added) points at a group
//                         of four words (0, 0, 16, 0) followed by the cel; entry 0 points at its
//                         cel directly (the cel's third word, 0, is then its group's cel offset);
//     emptySceneryEntry() directory entry n is 0 (the converter then uses entry 0's group);
//     objectCel(cel)      object cel table entry n (16 bytes: offset from the table, 0, 0, 0)
//                         and the cel after the table;
//     modelBlock(bytes)   any bytes (a ModelBlock with its containers and texture areas) placed
//                         at the offset in header word 4; modelBlockOffset() gives it;
//     trailer(bytes)      bytes at the very end of the file.
//   TextureArea           the texture area of a 3DO model at TailBase: 16 head bytes (where
//                         "!ori" and q may go), the ModelCelDirectory (entry t: 0, offset of
//                         record t from the area start), the records, then `tail` bytes (e.g. the
//                         polygon texture list; tailOffset() tells where they start).
//   PacketTextureRecord   one texture record: 0, size (16 + pixel bytes), width, height
//   (half-words),
//                         8 bytes, the pixels, 16 bytes, 32 colours.
//
// Layout of build(): header (20 bytes), then the scenery directory and its groups, then the
// object table and its cels, then the model block, then the trailer; the sections are
// consecutive, so a cel run ends where the next section's first "CCB " begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/bytes.h"

namespace support {

// Pixel words are filled from seed (no word equals a chunk name).
std::vector<uint8_t> PacketCel(uint32_t width, uint32_t height, bool withPlut, uint8_t seed);

std::vector<uint8_t> PacketTextureRecord(uint16_t width, uint16_t height,
                                         const std::vector<uint8_t>& pixels,
                                         const std::vector<uint8_t>& colours);
// A record whose size field is given as is (e.g. below 16), with `pixelBytes` bytes of pixels.
std::vector<uint8_t> PacketTextureRecordSized(uint16_t size, uint16_t width, uint16_t height,
                                              const std::vector<uint8_t>& pixels,
                                              const std::vector<uint8_t>& colours);

struct TextureArea {
  std::vector<uint8_t> head = std::vector<uint8_t>(16, 0);
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> tail;
  uint32_t recordOffset(size_t t) const;
  uint32_t tailOffset() const;
  std::vector<uint8_t> build() const;
};

class PacketBuilder {
 public:
  PacketBuilder& sceneryCel(std::vector<uint8_t> cel);
  PacketBuilder& emptySceneryEntry();
  PacketBuilder& objectCel(std::vector<uint8_t> cel);
  PacketBuilder& modelBlock(std::vector<uint8_t> bytes);
  PacketBuilder& trailer(std::vector<uint8_t> bytes);

  uint32_t sceneryDirectoryOffset() const;
  uint32_t sceneryGroupOffset(
      size_t n) const;  // absolute; the group (or, for 0, the cel) of entry n
  uint32_t objectTableOffset() const;
  uint32_t objectCelOffset(size_t n) const;  // absolute
  uint32_t modelBlockOffset() const;
  std::vector<uint8_t> build() const;

 private:
  size_t sceneryBytes() const;
  size_t objectBytes() const;
  std::vector<std::vector<uint8_t>> scenery_;  // empty vector: an empty entry
  std::vector<std::vector<uint8_t>> objects_;
  std::vector<uint8_t> model_;
  std::vector<uint8_t> trailer_;
};

}  // namespace support
