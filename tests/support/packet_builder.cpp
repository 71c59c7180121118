/*
 * Builds big-endian 3DO packet images from parts. PacketCel and the texture-record helpers make
 * byte blocks, TextureArea assembles a model's texture area, and PacketBuilder lays its cels,
 * model block and trailer out back to back. Each offset query recomputes positions from the parts
 * added so far, and build() writes its pointers through those same queries.
 */
#include "support/packet_builder.h"

namespace support {

namespace {

constexpr size_t kHeaderBytes = 20;
constexpr size_t kGroupHeadBytes = 16;
constexpr size_t kObjectEntryBytes = 16;

// Entry 0 points straight at its cel, whose third word (0) then serves as the cel offset: the
// converter uses that entry as the group of texture 0 and of every empty entry.
size_t GroupHeadBytes(size_t n) {
  return n == 0 ? 0 : kGroupHeadBytes;
}

}  // namespace

std::vector<uint8_t> PacketCel(uint32_t width, uint32_t height, bool withPlut, uint8_t seed) {
  std::vector<uint8_t> cel = TagBytes("CCB ");  // 0: control block, 80 bytes
  AppendBe32(cel, 80);
  AppendBe32(cel, 0);
  AppendBe32(cel, 0x00400000);  // 12: Flags: preamble in the block, unpacked
  cel.resize(64, 0);            // 16: twelve words not consulted
  AppendBe32(cel, 0x00000005);  // 64: Preamble0: 8 bits per pixel, palette-coded
  AppendBe32(cel, 0);           // 68: Preamble1
  AppendBe32(cel, width);       // 72
  AppendBe32(cel, height);      // 76
  if (withPlut) {
    AppendBytes(cel, TagBytes("PLUT"));
    AppendBe32(cel, 76);
    AppendBe32(cel, 32);
    // Thirty-two half-words after the 12-byte chunk head fill the PLUT's stated 76 bytes.
    for (uint16_t k = 0; k < 32; ++k) AppendBe16(cel, static_cast<uint16_t>(k * 0x0421 + seed));
  }
  // Rows are padded to whole 32-bit words: width 10 gives 80 bits, rounded up to 96, a stride of
  // 12 bytes.
  const uint32_t stride = (width * 8 + 31) / 32 * 4;
  AppendBytes(cel, TagBytes("PDAT"));
  AppendBe32(cel, 8 + stride * height);
  for (uint32_t i = 0; i < stride * height; ++i) {
    cel.push_back(static_cast<uint8_t>((i + seed) % 31));  // small values: never a chunk name
  }
  return cel;
}

// The size field is stored as given and never checked against the pixel count. After the 16-byte
// head come the pixels, 16 zero bytes and the colours.
std::vector<uint8_t> PacketTextureRecordSized(uint16_t size, uint16_t width, uint16_t height,
                                              const std::vector<uint8_t>& pixels,
                                              const std::vector<uint8_t>& colours) {
  std::vector<uint8_t> record;
  AppendBe16(record, 0);       // 0: not read
  AppendBe16(record, size);    // 2: record size, header included
  AppendBe16(record, width);   // 4
  AppendBe16(record, height);  // 6
  record.resize(16, 0);        // 8: not read
  AppendBytes(record, pixels);
  record.resize(record.size() + 16, 0);  // not read
  AppendBytes(record, colours);
  return record;
}

std::vector<uint8_t> PacketTextureRecord(uint16_t width, uint16_t height,
                                         const std::vector<uint8_t>& pixels,
                                         const std::vector<uint8_t>& colours) {
  // The size counts only the 16-byte head and the pixels, not the trailing 16 bytes or the
  // colours.
  return PacketTextureRecordSized(static_cast<uint16_t>(16 + pixels.size()), width, height, pixels,
                                  colours);
}

// ---- TextureArea -------------------------------------------------------------------------------

uint32_t TextureArea::recordOffset(size_t t) const {
  // Offsets count from the area start: 16 head bytes, then 8 directory bytes per record, then the
  // earlier records. With two records of 100 and 120 bytes, they sit at 32 and 132 and the tail at
  // 252.
  size_t offset = 16 + 8 * records.size();
  for (size_t i = 0; i < t && i < records.size(); ++i) offset += records[i].size();
  return static_cast<uint32_t>(offset);
}

uint32_t TextureArea::tailOffset() const {
  return recordOffset(records.size());
}

std::vector<uint8_t> TextureArea::build() const {
  std::vector<uint8_t> out = head;
  // The head is cut or zero-padded to 16 bytes so the offsets from recordOffset hold.
  out.resize(16, 0);
  for (size_t t = 0; t < records.size(); ++t) {
    AppendBe32(out, 0);
    AppendBe32(out, recordOffset(t));
  }
  for (const std::vector<uint8_t>& record : records) AppendBytes(out, record);
  AppendBytes(out, tail);
  return out;
}

// ---- PacketBuilder -----------------------------------------------------------------------------

PacketBuilder& PacketBuilder::sceneryCel(std::vector<uint8_t> cel) {
  scenery_.push_back(std::move(cel));
  return *this;
}

PacketBuilder& PacketBuilder::emptySceneryEntry() {
  scenery_.emplace_back();
  return *this;
}

PacketBuilder& PacketBuilder::objectCel(std::vector<uint8_t> cel) {
  objects_.push_back(std::move(cel));
  return *this;
}

// Repeated calls to modelBlock or trailer replace the bytes, unlike the cel calls, which append.
PacketBuilder& PacketBuilder::modelBlock(std::vector<uint8_t> bytes) {
  model_ = std::move(bytes);
  return *this;
}

PacketBuilder& PacketBuilder::trailer(std::vector<uint8_t> bytes) {
  trailer_ = std::move(bytes);
  return *this;
}

uint32_t PacketBuilder::sceneryDirectoryOffset() const {
  return static_cast<uint32_t>(kHeaderBytes);
}

uint32_t PacketBuilder::sceneryGroupOffset(size_t n) const {
  // The directory has 8 head bytes plus 4 per entry. Empty entries take no space, entry 0 adds
  // just its cel, and later entries also add a 16-byte head. Cels of 200 and 300 bytes put entry
  // 1's group at 236 and the object table at 552.
  size_t offset = sceneryDirectoryOffset() + 8 + 4 * scenery_.size();
  for (size_t i = 0; i < n && i < scenery_.size(); ++i) {
    if (!scenery_[i].empty()) offset += GroupHeadBytes(i) + scenery_[i].size();
  }
  return static_cast<uint32_t>(offset);
}

size_t PacketBuilder::sceneryBytes() const {
  return sceneryGroupOffset(scenery_.size()) - sceneryDirectoryOffset();
}

uint32_t PacketBuilder::objectTableOffset() const {
  return static_cast<uint32_t>(sceneryDirectoryOffset() + sceneryBytes());
}

uint32_t PacketBuilder::objectCelOffset(size_t n) const {
  size_t offset = objectTableOffset() + 8 + kObjectEntryBytes * objects_.size();
  for (size_t i = 0; i < n && i < objects_.size(); ++i) offset += objects_[i].size();
  return static_cast<uint32_t>(offset);
}

size_t PacketBuilder::objectBytes() const {
  return objectCelOffset(objects_.size()) - objectTableOffset();
}

uint32_t PacketBuilder::modelBlockOffset() const {
  return static_cast<uint32_t>(objectTableOffset() + objectBytes());
}

std::vector<uint8_t> PacketBuilder::build() const {
  // The first two header words stay zero; the words at 8, 12 and 16 hold the three section
  // offsets.
  std::vector<uint8_t> out(kHeaderBytes, 0);
  Put32(out, 8, sceneryDirectoryOffset(), true);
  Put32(out, 12, objectTableOffset(), true);
  Put32(out, 16, modelBlockOffset(), true);

  // Scenery cel directory: two words, then the group offsets relative to the directory.
  const uint32_t directory = sceneryDirectoryOffset();
  AppendBe32(out, 0);
  AppendBe32(out, static_cast<uint32_t>(scenery_.size()));
  for (size_t n = 0; n < scenery_.size(); ++n) {
    // A non-empty entry's offset is never 0, since even entry 0 lies past the directory's own
    // words, so 0 marks only empty entries.
    AppendBe32(out, scenery_[n].empty() ? 0 : sceneryGroupOffset(n) - directory);
  }
  for (size_t n = 0; n < scenery_.size(); ++n) {
    if (scenery_[n].empty()) continue;
    if (GroupHeadBytes(n) != 0) {
      AppendBe32(out, 0);
      AppendBe32(out, 0);
      AppendBe32(out, static_cast<uint32_t>(kGroupHeadBytes));  // the cel's offset from the group
      AppendBe32(out, 0);
    }
    AppendBytes(out, scenery_[n]);
  }

  // Object cel table: an 8-byte head, then 16-byte entries whose first word is the cel's offset.
  const uint32_t table = objectTableOffset();
  AppendBe32(out, 0);
  AppendBe32(out, static_cast<uint32_t>(objects_.size()));
  for (size_t n = 0; n < objects_.size(); ++n) {
    // Object offsets are relative to the table start; the first cel of a two-cel table lies 40
    // bytes past it.
    AppendBe32(out, objectCelOffset(n) - table);
    AppendBe32(out, 0);
    AppendBe32(out, 0);
    AppendBe32(out, 0);
  }
  for (const std::vector<uint8_t>& cel : objects_) AppendBytes(out, cel);

  // The model block and trailer follow with no padding, so modelBlockOffset is where the model
  // bytes begin.
  AppendBytes(out, model_);
  AppendBytes(out, trailer_);
  return out;
}

}  // namespace support
