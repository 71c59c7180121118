// The pieces of the inverted track, built in memory from the bytes the tables hold. Constants and
// computed values are big-endian; values copied from the tables keep the byte order they have
// there.
#include <algorithm>
#include <cstdio>
#include <cstring>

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

void PutBE32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

void AppendBE32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  PutBE32(b, value);
  out.insert(out.end(), b, b + 4);
}

void AppendZeros(std::vector<uint8_t>& out, size_t count) {
  out.insert(out.end(), count, 0);
}

// Offsets inside a TrkdRecord.
constexpr size_t kStripTextures = 4;
constexpr size_t kFenceByte = 16;
constexpr size_t kRows = 24;
constexpr size_t kRowBytes = 132;
constexpr size_t kPointBytes = 12;
constexpr size_t kRow4Column0 = 552;
constexpr size_t kReferenceTriple1 = 684 + 12;

// Bytes of TrkdRecord b; a block index outside 0 to 599 stands for an all-zero record.
void TrkdBytes(std::span<const uint8_t> trkd, long long b, size_t offset, size_t count,
               uint8_t* out) {
  if (b < 0 || b >= static_cast<long long>(kBlockCount)) {
    std::memset(out, 0, count);
    return;
  }
  CopyEntry(trkd, kTrkdRecordBytes, static_cast<size_t>(b), offset, count, out);
}

// Bytes 12 to 611 of a 3DO block record for block b, written into the file of block i. Up to
// block 100 the first point is the block's own first grid point; after it, the last row's first
// point of the block before.
void AppendBlockImage(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, long long b,
                      size_t i) {
  uint8_t image[kBlockImageBytes] = {};
  TrkdBytes(trkd, b, kFenceByte, 1, image + 1);
  TrkdBytes(trkd, b, kStripTextures, 10, image + 2);
  if (i <= 100) {
    TrkdBytes(trkd, b, kRows, kPointBytes, image + 12);
  } else {
    TrkdBytes(trkd, b - 1, kRow4Column0, kPointBytes, image + 12);
  }
  for (size_t row = 0; row < 4; ++row) {
    TrkdBytes(trkd, b, kRows + row * kRowBytes, kRowBytes, image + 36 + row * 144);
  }
  out.insert(out.end(), image, image + kBlockImageBytes);
}

void AppendRowImage(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, long long b) {
  uint8_t image[kRowImageBytes] = {};
  TrkdBytes(trkd, b, kStripTextures, 10, image + 2);
  TrkdBytes(trkd, b, kRows, kRowBytes, image + 24);
  out.insert(out.end(), image, image + kRowImageBytes);
}

void AppendCelHeader(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, long long i,
                     uint32_t celSize) {
  uint8_t header[kCelHeaderBytes] = {};
  TrkdBytes(trkd, i + 12, kRows, kPointBytes, header);
  TrkdBytes(trkd, i + 20, kRows + 6 * kPointBytes, kPointBytes, header + 12);
  TrkdBytes(trkd, i + 22, kRows, kPointBytes, header + 24);
  PutBE32(header + 48, 0x004E1000);
  PutBE32(header + 52, 0x002DE000);
  std::memset(header + 56, 0x11, 16);
  PutBE32(header + 72, 0x01000100);
  PutBE32(header + 76, celSize);
  out.insert(out.end(), header, header + kCelHeaderBytes);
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

uint32_t Le32At(std::span<const uint8_t> data, size_t offset) {
  uint8_t b[4];
  CopyEntry(data, 1, offset, 0, 4, b);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

}  // namespace

void SwapRecordPosition(std::span<uint8_t> record) {
  if (record.size() < 20) return;
  for (size_t field = 8; field < 20; field += 4) {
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
  piece.reserve(kRoadPieceBytes);
  const size_t records = std::min(roadRecords.size() / kRoadRecordBytes, kRoadRecordCapacity - 2);
  for (size_t n = 0; n < records; ++n) {
    const auto record = roadRecords.subspan(n * kRoadRecordBytes, kRoadRecordBytes);
    // The terminating record and unused entries have no barrier distance on either side.
    if (record[2] != 0 || record[3] != 0) piece.insert(piece.end(), record.begin(), record.end());
  }
  piece.resize(kRoadPieceBytes, 0);
  return piece;
}

std::array<uint8_t, kRefnodeBytes> RefnodeBytes(const RefnodeEntry& entry) {
  std::array<uint8_t, kRefnodeBytes> out{};
  std::copy(entry.roadRecordNumber.begin(), entry.roadRecordNumber.end(), out.begin());
  out[4] = static_cast<uint8_t>(entry.bitmap);
  out[5] = static_cast<uint8_t>(entry.angle);
  std::copy(entry.word.begin(), entry.word.end(), out.begin() + 6);
  std::copy(entry.offsetX.begin(), entry.offsetX.end(), out.begin() + 10);
  std::copy(entry.offsetY.begin(), entry.offsetY.end(), out.begin() + 12);
  std::copy(entry.offsetZ.begin(), entry.offsetZ.end(), out.begin() + 14);
  return out;
}

std::vector<uint8_t> BuildObjectsPiece(const InversionTables& tables) {
  std::vector<uint8_t> piece(kObjectsPieceBytes, 0);
  CopyEntry(tables.triples, 3, 1, 0, 1800, piece.data());
  PutBE32(piece.data() + 1800, 64);
  PutBE32(piece.data() + 1804, 1000);
  std::memcpy(piece.data() + 1808, "OBJS", 4);
  PutBE32(piece.data() + 1812, 17036);

  // DescriptorCopies keep the sizes first and the kind after; the track orders them the 3DO way.
  for (size_t k = 0; k < kDescriptorCount; ++k) {
    uint8_t copy[kDescriptorBytes];
    CopyEntry(tables.descriptorCopies, kDescriptorBytes, k, 0, kDescriptorBytes, copy);
    const uint8_t descriptor[kDescriptorBytes] = {
        copy[3], copy[2],  copy[4],  copy[5],  0,        copy[0], copy[6],  copy[8],
        copy[9], copy[10], copy[11], copy[12], copy[13], copy[1], copy[14], 0};
    std::memcpy(piece.data() + 1820 + k * kDescriptorBytes, descriptor, kDescriptorBytes);
  }
  CopyEntry(tables.refnodes, 1, 0, 0, kRefnodeCount * kRefnodeBytes, piece.data() + 2844);
  return piece;
}

std::string BuildReferencePoints(std::span<const uint8_t> trkd) {
  std::string text;
  text.reserve(kBlockCount * 40);
  char line[128];
  for (size_t i = 0; i < kBlockCount; ++i) {
    // The reference triples are held byte-reversed against the file: read as little-endian.
    float value[3];
    for (size_t axis = 0; axis < 3; ++axis) {
      const auto raw =
          static_cast<int32_t>(Le32At(trkd, i * kTrkdRecordBytes + kReferenceTriple1 + 4 * axis));
      value[axis] = static_cast<float>(raw) / 1000000.0f;
    }
    const int n = std::snprintf(line, sizeof line, "v %f %f %f\n", static_cast<double>(value[0]),
                                static_cast<double>(value[1]), static_cast<double>(-value[2]));
    text.append(line, static_cast<size_t>(n));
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

  out.insert(out.end(), {'T', 'R', 'K', 'D'});
  AppendBE32(out, static_cast<uint32_t>(BlockLength(celSize)));
  AppendBE32(out, static_cast<uint32_t>(i));

  for (long long b = block; b <= block + 12; ++b) AppendBlockImage(out, trkd, b, i);
  for (long long b = block + 1; b >= block - 3; --b) AppendRowImage(out, trkd, b);
  if (cel) {
    AppendCelHeader(out, trkd, block, celSize);
    AppendCelData(out, *cel);
  }
  // Every block fills its slot, so the block offsets of the header area land on the blocks.
  const size_t slot = static_cast<size_t>(BlockSlot(celSize));
  const size_t written = out.size() - start;
  if (written < slot) AppendZeros(out, slot - written);
}

std::vector<uint8_t> BuildHeaderArea(std::span<const uint32_t> celSizes) {
  auto celSize = [&](size_t i) { return i < celSizes.size() ? celSizes[i] : 0u; };
  std::vector<uint8_t> area;
  area.reserve(kHeaderAreaBytes);

  uint32_t slotSum = 0;
  for (size_t i = 0; i < kBlockCount; ++i) slotSum += static_cast<uint32_t>(BlockSlot(celSize(i)));

  AppendBE32(area, 14);
  AppendBE32(area, 0x208);
  AppendBE32(area, 0x60000);
  AppendZeros(area, 6 * 4);
  AppendBE32(area, slotSum);
  AppendBE32(area, 1);
  AppendBE32(area, 0);

  // Running totals of block lengths, restarted whenever they pass the limit of their stretch.
  int64_t total = 0;
  int64_t limit = 0x1CEA0;
  for (size_t k = 0; k + 1 < kBlockCount; ++k) {
    if (k >= 249 && k <= 279) limit = 0x1C000;
    if (k == 282 || k == 283) limit = 0x11000;
    if (k >= 285 && k <= 399) limit = 0x18000;
    total += BlockLength(celSize(k));
    if (total > limit) total = 0;
    AppendBE32(area, static_cast<uint32_t>(total));
  }

  uint32_t offset = kFirstBlockOffset;
  for (size_t m = 0; m < kBlockCount; ++m) {
    AppendBE32(area, offset);
    offset += static_cast<uint32_t>(BlockSlot(celSize(m)));
  }
  AppendBE32(area, 0xFF);
  for (int w = 0; w < 32; ++w) AppendBE32(area, 0xFFFFFFFF);
  AppendZeros(area, 16 * 4);
  AppendBE32(area, 0x3F);
  return area;
}

}  // namespace trackloom::inversion
