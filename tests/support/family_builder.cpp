/*
 * Builds little-endian containers for a family of picture files: bundles of tagged records with a
 * directory, plain containers of offset-listed entries, and block families with an offset table.
 * Each builder gathers items through chained calls. build() then writes a zero-filled header and
 * offset table, appends the items in order, and fills in each offset from itemOffset or
 * blockOffset, which recompute the running position from the item list. The free helpers make tag
 * words, palettes, index patterns, and the image and palette records passed to BundleBuilder.
 */
#include "support/family_builder.h"

#include <algorithm>

#include "support/bytes.h"
#include "support/track_image.h"

namespace support {

uint32_t FamilyTagWord(const char (&tag)[5]) {
  uint32_t word = 0;
  // The first character goes in the low byte: "ABCD" becomes 0x44434241, which reads back as the
  // tag when written little-endian.
  for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<uint8_t>(tag[i]);
  return word;
}

std::vector<uint8_t> GradientPalette() {
  std::vector<uint8_t> rgb;
  for (int k = 0; k < 256; ++k) {
    // Each component is masked to six bits; k=70 gives 6, 17 and 57.
    rgb.push_back(static_cast<uint8_t>(k & 63));
    rgb.push_back(static_cast<uint8_t>((k >> 2) & 63));
    rgb.push_back(static_cast<uint8_t>(63 - (k & 63)));
  }
  return rgb;
}

std::vector<uint8_t> ExpandedPalette(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> bgr;
  // Each 6-bit component is multiplied by 4 and the order becomes blue, green, red; a trailing
  // partial triple is dropped.
  for (size_t k = 0; k + 2 < rgb.size(); k += 3) {
    bgr.push_back(static_cast<uint8_t>(rgb[k + 2] << 2));
    bgr.push_back(static_cast<uint8_t>(rgb[k + 1] << 2));
    bgr.push_back(static_cast<uint8_t>(rgb[k] << 2));
  }
  return bgr;
}

std::vector<uint8_t> PatternIndices(uint16_t width, uint16_t height) {
  std::vector<uint8_t> indices;
  indices.reserve(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    // Each index is x + 3y truncated to a byte, so each row is the previous row shifted by 3.
    for (uint32_t x = 0; x < width; ++x) indices.push_back(static_cast<uint8_t>(x + 3 * y));
  }
  return indices;
}

// The records are sized first and filled in place: appending to a vector just grown to its
// header size makes GCC 12 warn about the inlined copy in an optimised build.
std::vector<uint8_t> ImageRecord(uint16_t width, uint16_t height, std::vector<uint8_t> indices) {
  // An empty list means the pattern for the given size; a supplied list is not checked against
  // width x height.
  if (indices.empty()) indices = PatternIndices(width, height);
  std::vector<uint8_t> out(16 + indices.size(), 0);             // 0: not read, 8: not read
  Put16(out, 4, width, false);                                  // 4: width
  Put16(out, 6, height, false);                                 // 6: height
  std::copy(indices.begin(), indices.end(), out.begin() + 16);  // 16: indices
  return out;
}

std::vector<uint8_t> PaletteRecord(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(16 + 768, 0);
  // At most 768 bytes (256 colours of three) are copied; a shorter palette leaves the rest zero.
  std::copy_n(rgb.begin(), std::min<size_t>(rgb.size(), 768), out.begin() + 16);
  return out;
}

// ---- BundleBuilder -----------------------------------------------------------------------------

BundleBuilder& BundleBuilder::entry(uint32_t tag, std::vector<uint8_t> bytes) {
  // The fields, in order: kind, whether the item gets a directory slot, tag, the pad target or
  // stored offset, and the bytes.
  items_.push_back({Kind::Data, true, tag, 0, std::move(bytes)});
  return *this;
}

BundleBuilder& BundleBuilder::image(const char (&tag)[5], uint16_t width, uint16_t height,
                                    std::vector<uint8_t> indices) {
  return entry(FamilyTagWord(tag), ImageRecord(width, height, std::move(indices)));
}

BundleBuilder& BundleBuilder::palette(const std::vector<uint8_t>& rgb, const char (&tag)[5]) {
  return entry(FamilyTagWord(tag), PaletteRecord(rgb));
}

BundleBuilder& BundleBuilder::raw(std::vector<uint8_t> bytes) {
  items_.push_back({Kind::Data, false, 0, 0, std::move(bytes)});
  return *this;
}

BundleBuilder& BundleBuilder::padTo(uint32_t offset) {
  items_.push_back({Kind::Pad, false, 0, offset, {}});
  return *this;
}

BundleBuilder& BundleBuilder::entryAt(uint32_t tag, uint32_t offset) {
  items_.push_back({Kind::EntryOnly, true, tag, offset, {}});
  return *this;
}

// Only entry, image, palette and entryAt get slots; raw and padTo do not.
uint32_t BundleBuilder::directoryCount() const {
  uint32_t count = 0;
  for (const Item& item : items_) count += item.tagged ? 1 : 0;
  return count;
}

uint32_t BundleBuilder::itemOffset(size_t item) const {
  // Starts after the 16-byte header and the 8-byte slots, then walks the earlier items. A pad
  // jumps forward to its target but never back, so padding to 10 when already at 40 changes
  // nothing.
  size_t offset = 16 + 8 * size_t{directoryCount()};
  for (size_t i = 0; i < item && i < items_.size(); ++i) {
    if (items_[i].kind == Kind::Pad && offset < items_[i].value) offset = items_[i].value;
    offset += items_[i].bytes.size();
  }
  return static_cast<uint32_t>(offset);
}

std::vector<uint8_t> BundleBuilder::build() const {
  const uint32_t count = directoryCount();
  std::vector<uint8_t> out(16 + 8 * size_t{count}, 0);
  // The directory count goes at offset 8, and the total length at offset 4 once every item has
  // been added.
  Put32(out, 8, count, false);
  size_t slot = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    // Padding must grow the output before later items append, so that their bytes land where
    // itemOffset says.
    if (item.kind == Kind::Pad && out.size() < item.value) out.resize(item.value, 0);
    if (item.tagged) {
      Put32(out, 16 + 8 * slot, item.tag, false);
      // entryAt stores its given offset as is, and it may point anywhere; the other tagged items
      // store where their own bytes start.
      Put32(out, 20 + 8 * slot, item.kind == Kind::EntryOnly ? item.value : itemOffset(i), false);
      ++slot;
    }
    AppendBytes(out, item.bytes);
  }
  Put32(out, 4, static_cast<uint32_t>(out.size()), false);  // BundleLength
  return out;
}

// ---- ContainerBuilder --------------------------------------------------------------------------

ContainerBuilder& ContainerBuilder::entry(std::vector<uint8_t> bytes) {
  items_.push_back({true, std::move(bytes)});
  return *this;
}

ContainerBuilder& ContainerBuilder::raw(std::vector<uint8_t> bytes) {
  items_.push_back({false, std::move(bytes)});
  return *this;
}

size_t ContainerBuilder::entryCount() const {
  size_t count = 0;
  for (const Item& item : items_) count += item.listed ? 1 : 0;
  return count;
}

uint32_t ContainerBuilder::itemOffset(size_t item) const {
  // Offsets start after an 8-byte header and one 4-byte slot per listed entry; raw items take no
  // slot but still push later offsets forward.
  size_t offset = 8 + 4 * entryCount();
  for (size_t i = 0; i < item && i < items_.size(); ++i) offset += items_[i].bytes.size();
  return static_cast<uint32_t>(offset);
}

std::vector<uint8_t> ContainerBuilder::build() const {
  const size_t count = entryCount();
  std::vector<uint8_t> out(8 + 4 * count, 0);
  Put32(out, 4, static_cast<uint32_t>(count), false);
  size_t slot = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    // slot counts only listed items, so slot n need not belong to item n.
    if (items_[i].listed) Put32(out, 8 + 4 * slot++, itemOffset(i), false);
    AppendBytes(out, items_[i].bytes);
  }
  return out;
}

// ---- FamilyBuilder -----------------------------------------------------------------------------

FamilyBuilder::FamilyBuilder(size_t blockCount) : blocks_(blockCount) {}

// Setting a block past the end fills the gap with empty blocks, which build lists with the same
// offset as the block after them.
FamilyBuilder& FamilyBuilder::block(size_t k, std::vector<uint8_t> bytes) {
  if (blocks_.size() <= k) blocks_.resize(k + 1);
  blocks_[k] = std::move(bytes);
  return *this;
}

uint32_t FamilyBuilder::blockOffset(size_t k) const {
  // Every block, even an empty one, has a 4-byte slot after the 8-byte header; with blocks of 10
  // and 6 bytes, block 0 starts at 16 and block 1 at 26.
  size_t offset = 8 + 4 * blocks_.size();
  for (size_t i = 0; i < k && i < blocks_.size(); ++i) offset += blocks_[i].size();
  return static_cast<uint32_t>(offset);
}

std::vector<uint8_t> FamilyBuilder::build() const {
  std::vector<uint8_t> out(8 + 4 * blocks_.size(), 0);
  // The block count goes at offset 4, and bytes 0 to 3 stay zero.
  Put32(out, 4, static_cast<uint32_t>(blocks_.size()), false);
  for (size_t k = 0; k < blocks_.size(); ++k) {
    Put32(out, 8 + 4 * k, blockOffset(k), false);
    AppendBytes(out, blocks_[k]);
  }
  return out;
}

}  // namespace support
