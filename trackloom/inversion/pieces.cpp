// The pieces of the inverted track, built in memory from the bytes the tables hold. Constants and
// computed values are big-endian; values copied from the tables keep the byte order they have
// there.
#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "inversion/inversion.h"

namespace trackloom::inversion {

namespace {

// Entry `index` of a table of fixed-size entries; entries beyond the data read as zero.
void CopyEntry(std::span<const uint8_t> table, size_t entryBytes, size_t index, size_t offset,
               size_t count, uint8_t* out) {
  std::memset(out, 0, count);
  const size_t start = index * entryBytes + offset;
  if (start >= table.size()) return;
  std::memcpy(out, table.data() + start, std::min(count, table.size() - start));
}

// Where the pieces of the objects section lie in the rebuilt file, counted from the three-byte
// table: the table's entries 1 to 600, the descriptor block head and its descriptors, the refnodes.
constexpr size_t kDescriptorBlockAt = kThreeDOLayout.descriptorOffset - kInvertedObjectsStart;
constexpr size_t kDescriptorsAt = kDescriptorBlockAt + kDescriptorHeadSize;
constexpr size_t kRefnodesAt = kThreeDOLayout.placementOffset - kInvertedObjectsStart;
static_assert(kDescriptorsAt + kDescriptorCopyCount * kDescriptorSize == kRefnodesAt,
              "the refnodes follow the descriptors");
static_assert(kRefnodesAt + kRefnodeCapacity * kRefnodeSize <= kInvertedObjectsBytes,
              "the refnodes end before the first block");
constexpr size_t kTripleEntriesBytes = (kTripleCount - 1) * kTripleSize;  // entries 1 to 600

constexpr size_t kStripTextures = TrkdRecord::kStripTextures;
constexpr size_t kFenceByte = TrkdRecord::kFenceByte;
constexpr size_t kRows = TrkdRecord::kRows0To3;
constexpr size_t kRow4Column0 = TrkdRecord::kRow4Column0;
constexpr size_t kReferenceTriple1 =
    TrkdRecord::kReferenceTriples + TrkdRecord::kReferenceTripleSize;

// Bytes of TrkdRecord b; a block index outside 0 to 599 stands for an all-zero record.
void TrkdBytes(std::span<const uint8_t> trkd, long long b, size_t offset, size_t count,
               uint8_t* out) {
  if (b < 0 || b >= static_cast<long long>(kMaxTrackBlocks)) {
    std::memset(out, 0, count);
    return;
  }
  CopyEntry(trkd, TrkdRecord::kSize, static_cast<size_t>(b), offset, count, out);
}

// Room for `count` more bytes at the end of `out`, zero-filled: the images below are built in
// place rather than in a buffer of their own and copied.
uint8_t* Extend(std::vector<uint8_t>& out, size_t count) {
  const size_t at = out.size();
  out.resize(at + count);
  return out.data() + at;
}

// Bytes 12 to 611 of a 3DO block record for block b, written into the file of block i. Up to
// block 100 the first point is the block's own first grid point; after it, the last row's first
// point of the block before.
void AppendBlockImage(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, long long b,
                      size_t i) {
  uint8_t* const image = Extend(out, kBlockImageBytes);
  TrkdBytes(trkd, b, kFenceByte, 1, image + 1);
  TrkdBytes(trkd, b, kStripTextures, 10, image + 2);
  if (i <= 100) {
    TrkdBytes(trkd, b, kRows, kGridPointSize, image + 12);
  } else {
    TrkdBytes(trkd, b - 1, kRow4Column0, kGridPointSize, image + 12);
  }
  for (size_t row = 0; row < 4; ++row) {
    TrkdBytes(trkd, b, kRows + row * kGridRowSize, kGridRowSize, image + 36 + row * 144);
  }
}

void AppendRowImage(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, long long b) {
  uint8_t* const image = Extend(out, kRowImageBytes);
  TrkdBytes(trkd, b, kStripTextures, 10, image + 2);
  TrkdBytes(trkd, b, kRows, kGridRowSize, image + 24);
}

void AppendCelHeader(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, long long i,
                     uint32_t celSize) {
  uint8_t* const header = Extend(out, kCelHeaderBytes);
  TrkdBytes(trkd, i + 12, kRows, kGridPointSize, header);
  TrkdBytes(trkd, i + 20, kRows + 6 * kGridPointSize, kGridPointSize, header + 12);
  TrkdBytes(trkd, i + 22, kRows, kGridPointSize, header + 24);
  PutBe32(header + 48, 0x004E1000);
  PutBe32(header + 52, 0x002DE000);
  std::memset(header + 56, 0x11, 16);
  PutBe32(header + 72, 0x01000100);
  PutBe32(header + 76, celSize);
}

// The cel copied in whole words and one word more: the copy stops with the word whose read met
// the end of the file. A cel whose length is a multiple of 4 repeats its last word there; a
// shorter last word is completed with zeros, and an empty cel gives one zero word.
void AppendCelData(std::vector<uint8_t>& out, std::span<const uint8_t> cel) {
  const size_t words = cel.size() / 4 + 1;
  const size_t start = out.size();
  out.insert(out.end(), cel.begin(), cel.end());
  if (cel.size() % 4 == 0 && !cel.empty()) {
    out.insert(out.end(), cel.end() - 4, cel.end());
  }
  out.resize(start + words * 4, 0);
}

}  // namespace

void SwapRecordPosition(std::span<uint8_t> record) {
  constexpr size_t kPositionEnd = road_record::kPosX + road_record::kPositionBytes;
  if (record.size() < kPositionEnd) return;
  for (size_t field = road_record::kPosX; field < kPositionEnd; field += 4) {
    std::reverse(record.begin() + static_cast<std::ptrdiff_t>(field),
                 record.begin() + static_cast<std::ptrdiff_t>(field + 4));
  }
}

std::optional<size_t> SwappedRecordIndex(int32_t roadEnd) {
  if (roadEnd < 3) return std::nullopt;
  return static_cast<size_t>(roadEnd - 3);
}

std::vector<uint8_t> BuildVirtualRoadPiece(std::span<const uint8_t> roadRecords) {
  std::vector<uint8_t> piece;
  piece.reserve(kInvertedRoadBytes);
  const size_t records =
      std::min(roadRecords.size() / road_record::kSize, size_t{kRoadCapacity} - 2);
  for (size_t n = 0; n < records; ++n) {
    const auto record = roadRecords.subspan(n * road_record::kSize, road_record::kSize);
    // The terminating record and unused entries have no barrier distance on either side.
    if (record[road_record::kBarrierLeft] != 0 || record[road_record::kBarrierRight] != 0) {
      piece.insert(piece.end(), record.begin(), record.end());
    }
  }
  piece.resize(kInvertedRoadBytes, 0);
  return piece;
}

std::array<uint8_t, kRefnodeSize> RefnodeBytes(const RefnodeEntry& entry) {
  using namespace refnode_record;
  std::array<uint8_t, kRefnodeSize> out{};
  std::copy(entry.roadRecordNumber.begin(), entry.roadRecordNumber.end(),
            out.begin() + kRoadRecordNumber);
  out[kBitmap] = static_cast<uint8_t>(entry.bitmap);
  out[kAngle] = static_cast<uint8_t>(entry.angle);
  std::copy(entry.word.begin(), entry.word.end(), out.begin() + kWord);
  std::copy(entry.offsetX.begin(), entry.offsetX.end(), out.begin() + kOffsetX);
  std::copy(entry.offsetY.begin(), entry.offsetY.end(), out.begin() + kOffsetY);
  std::copy(entry.offsetZ.begin(), entry.offsetZ.end(), out.begin() + kOffsetZ);
  return out;
}

std::vector<uint8_t> BuildObjectsPiece(const InversionTables& tables) {
  std::vector<uint8_t> piece(kInvertedObjectsBytes, 0);
  CopyEntry(tables.triples, kTripleSize, 1, 0, kTripleEntriesBytes, piece.data());
  // The head of the descriptor block: the count word, then what the 3DO tracks hold there.
  uint8_t* head = piece.data() + kDescriptorBlockAt;
  PutBe32(head, kDescriptorCopyCount);
  PutBe32(head + 4, kRefnodeCapacity);
  std::memcpy(head + 8, "OBJS", 4);
  PutBe32(head + 12, 17036);

  // DescriptorCopies keep the sizes first and the kind after; the track orders them the 3DO way.
  for (size_t k = 0; k < kDescriptorCopyCount; ++k) {
    uint8_t copy[kDescriptorSize];
    CopyEntry(tables.descriptorCopies, kDescriptorSize, k, 0, kDescriptorSize, copy);
    const uint8_t descriptor[kDescriptorSize] = {
        copy[3], copy[2],  copy[4],  copy[5],  0,        copy[0], copy[6],  copy[8],
        copy[9], copy[10], copy[11], copy[12], copy[13], copy[1], copy[14], 0};
    std::memcpy(piece.data() + kDescriptorsAt + k * kDescriptorSize, descriptor, kDescriptorSize);
  }
  CopyEntry(tables.refnodes, 1, 0, 0, kRefnodeCapacity * kRefnodeSize, piece.data() + kRefnodesAt);
  return piece;
}

std::string BuildReferencePoints(std::span<const uint8_t> trkd) {
  std::string text;
  text.reserve(kMaxTrackBlocks * 40);
  char number[kFixedTextMax];
  // The reference triples are held byte-reversed against the file: read as little-endian.
  ByteReader reader(trkd);
  for (size_t i = 0; i < kMaxTrackBlocks; ++i) {
    float value[3];
    reader.seek(i * TrkdRecord::kSize + kReferenceTriple1);
    for (float& axis : value) axis = static_cast<float>(reader.s32()) / 1000000.0f;
    value[2] = -value[2];
    // "v %f %f %f\n"
    text += 'v';
    for (const float axis : value) {
      text += ' ';
      text.append(number, FormatFixed(number, static_cast<double>(axis)));
    }
    text += '\n';
  }
  return text;
}

int32_t BlockSlot(uint32_t celSize) {
  if (celSize == 0) return 0x3000;
  // A slot leaves 3616 bytes for the cel data, and 2048 more per step. The cel data is the cel
  // in whole words plus one word, so a cel of exactly 3616 + 2048k bytes needs the next step.
  const long long celData = 4 * (static_cast<long long>(celSize) / 4 + 1);
  const long long shortfall = celData - 3616;
  const long long k = shortfall <= 0 ? 0 : (shortfall + 2047) / 2048;
  return static_cast<int32_t>(0x3000 + 0x800 * k);
}

int32_t BlockLength(uint32_t celSize) {
  return static_cast<int32_t>(static_cast<uint32_t>(celSize + 8672u));
}

void AppendBlock(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, size_t i,
                 std::optional<std::span<const uint8_t>> cel) {
  const size_t start = out.size();
  const uint32_t celSize = cel ? static_cast<uint32_t>(cel->size()) : 0;
  const auto block = static_cast<long long>(i);

  ByteWriter writer(out);
  writer.tag("TRKD");
  writer.be32(static_cast<uint32_t>(BlockLength(celSize)));
  writer.be32(static_cast<uint32_t>(i));

  for (long long b = block; b <= block + 12; ++b) AppendBlockImage(out, trkd, b, i);
  for (long long b = block + 1; b >= block - 3; --b) AppendRowImage(out, trkd, b);
  if (cel) {
    AppendCelHeader(out, trkd, block, celSize);
    AppendCelData(out, *cel);
  }
  // Every block fills its slot, so the block offsets of the header area land on the blocks.
  const size_t slot = static_cast<size_t>(BlockSlot(celSize));
  const size_t written = out.size() - start;
  if (written < slot) writer.zeros(slot - written);
}

std::vector<uint8_t> BuildHeaderArea(std::span<const uint32_t> celSizes) {
  auto celSize = [&](size_t i) { return i < celSizes.size() ? celSizes[i] : 0u; };
  std::vector<uint8_t> area;
  area.reserve(kInvertedHeaderBytes);
  ByteWriter writer(area);

  uint32_t slotSum = 0;
  for (size_t i = 0; i < kMaxTrackBlocks; ++i) {
    slotSum += static_cast<uint32_t>(BlockSlot(celSize(i)));
  }

  writer.be32(14);
  writer.be32(0x208);
  writer.be32(0x60000);
  writer.zeros(6 * 4);
  writer.be32(slotSum);
  writer.be32(1);
  writer.be32(0);

  // Running totals of block lengths, restarted whenever they pass the limit of their stretch.
  int64_t total = 0;
  int64_t limit = 0x1CEA0;
  for (size_t k = 0; k + 1 < kMaxTrackBlocks; ++k) {
    if (k >= 249 && k <= 279) limit = 0x1C000;
    if (k == 282 || k == 283) limit = 0x11000;
    if (k >= 285 && k <= 399) limit = 0x18000;
    total += BlockLength(celSize(k));
    if (total > limit) total = 0;
    writer.be32(static_cast<uint32_t>(total));
  }

  uint32_t offset = kThreeDOLayout.firstBlockOffset;
  for (size_t m = 0; m < kMaxTrackBlocks; ++m) {
    writer.be32(offset);
    offset += static_cast<uint32_t>(BlockSlot(celSize(m)));
  }
  writer.be32(0xFF);
  for (int w = 0; w < 32; ++w) writer.be32(0xFFFFFFFF);
  writer.zeros(16 * 4);
  writer.be32(0x3F);
  return area;
}

}  // namespace trackloom::inversion
