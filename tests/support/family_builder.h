// Texture family files (PREFIX_001.FAM of a PC track), little-endian, built from parts:
//
//   BundleBuilder   one TextureBundle: 16-byte header (0, BundleLength, DirectoryCount, 0), the
//                   directory of (tag, offset) entries, then its items in the order added. Tagged
//                   items get a directory entry (in the order added); raw() items do not;
//                   padTo(n) starts the next item at bundle offset n; entryAt(tag, offset) lists
//                   an entry that points wherever the test wants (e.g. outside the file).
//   ContainerBuilder a container block (blocks 0, 1, 3): 0, entry count, the entry offsets from
//                   the block start, then its items. entry() items are listed, raw() items are
//                   not (bytes between bundles, e.g. colours that lie before a bundle).
//   FamilyBuilder   the file: 0, BlockCount N, N block offsets, then the blocks in order, so
//                   BlockOffset[0] = 8 + 4 N. Any block may be any bytes: the horizon (block 2)
//                   and the 3D model containers (block 3) are put in with block(k, bytes).
//
// Offsets for callers that need absolute positions (LoadModelTexture takes one):
// FamilyBuilder::blockOffset(k), ContainerBuilder::itemOffset(i), BundleBuilder::itemOffset(i);
// each is valid once every item before it has been added (and, for the directory-dependent
// bundle offsets, once every tagged item has been added).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace support {

// Four characters as the little-endian word the family file compares them with.
uint32_t FamilyTagWord(const char (&tag)[5]);

// 256 red, green, blue triples of 6-bit values: entry k is (k & 63, (k >> 2) & 63, 63 - (k & 63)).
std::vector<uint8_t> GradientPalette();
// What the converter makes of a stored triple list: blue, green, red, each shifted left by 2.
std::vector<uint8_t> ExpandedPalette(const std::vector<uint8_t>& rgb);

// An ImageRecord: 0, width, height (half-words), 8 zero bytes, then the indices (width x height;
// when `indices` is empty, index (x + 3 y) & 255 is used).
std::vector<uint8_t> ImageRecord(uint16_t width, uint16_t height,
                                 std::vector<uint8_t> indices = {});
// Indices (x + 3 y) & 255 of an image.
std::vector<uint8_t> PatternIndices(uint16_t width, uint16_t height);
// A PaletteRecord: 16 header bytes, then the 768 stored bytes.
std::vector<uint8_t> PaletteRecord(const std::vector<uint8_t>& rgb);

class BundleBuilder {
 public:
  BundleBuilder& entry(uint32_t tag, std::vector<uint8_t> bytes);
  BundleBuilder& image(const char (&tag)[5], uint16_t width, uint16_t height,
                       std::vector<uint8_t> indices = {});
  BundleBuilder& palette(const std::vector<uint8_t>& rgb, const char (&tag)[5] = "!pal");
  BundleBuilder& raw(std::vector<uint8_t> bytes);
  BundleBuilder& padTo(uint32_t offset);
  BundleBuilder& entryAt(uint32_t tag, uint32_t offset);

  uint32_t directoryCount() const;
  uint32_t itemOffset(size_t item) const;  // items counted in the order added, raw ones included
  std::vector<uint8_t> build() const;

 private:
  enum class Kind { Data, Pad, EntryOnly };
  struct Item {
    Kind kind = Kind::Data;
    bool tagged = false;
    uint32_t tag = 0;
    uint32_t value = 0;  // Pad: the offset to reach; EntryOnly: the offset listed
    std::vector<uint8_t> bytes;
  };
  std::vector<Item> items_;
};

class ContainerBuilder {
 public:
  ContainerBuilder& entry(std::vector<uint8_t> bytes);
  ContainerBuilder& raw(std::vector<uint8_t> bytes);
  uint32_t itemOffset(size_t item) const;  // from the block start; items in the order added
  std::vector<uint8_t> build() const;

 private:
  struct Item {
    bool listed;
    std::vector<uint8_t> bytes;
  };
  size_t entryCount() const;
  std::vector<Item> items_;
};

class FamilyBuilder {
 public:
  explicit FamilyBuilder(size_t blockCount = 4);
  FamilyBuilder& block(size_t k, std::vector<uint8_t> bytes);
  uint32_t blockOffset(size_t k) const;
  std::vector<uint8_t> build() const;

 private:
  std::vector<std::vector<uint8_t>> blocks_;
};

}  // namespace support
