// The walk over the "TRKD" blocks: each block is copied into TrkdTable as stored, decoded into
// CurrentBlock, and handed to the fence and scenery writers before the next one is read.
#include <string>

#include "core/run.h"
#include "core/warning.h"
#include "scenery/block_writers.h"
#include "textures/cel_cut.h"

namespace trackloom {

namespace {

BlockPoint DecodePoint(std::span<const uint8_t> stored, bool bigEndian) {
  ByteReader reader(stored, bigEndian);
  BlockPoint point;
  point.x = reader.s32();
  point.y = reader.s32();
  point.z = reader.s32();
  return point;
}

// Copies `size` bytes as stored into the record at `at` and returns where they went.
std::span<const uint8_t> CopyStored(ByteReader& reader, TrkdRecord& record, size_t at,
                                    size_t size) {
  const std::span<uint8_t> stored(record.bytes.data() + at, size);
  reader.bytes(stored);
  return stored;
}

// Reference triple t: three 32-bit values, each with its bytes reversed against the file.
void CopyReferenceTriple(ByteReader& reader, TrkdRecord& record, size_t t) {
  for (size_t i = 0; i < 3; ++i) {
    uint8_t b[4];
    reader.bytes(b);
    uint8_t* out = record.bytes.data() + TrkdRecord::kReferenceTriples +
                   TrkdRecord::kReferenceTripleSize * t + 4 * i;
    for (size_t j = 0; j < 4; ++j) out[j] = b[3 - j];
  }
}

void CopyRow(ByteReader& reader, TrkdRecord& record, TrackBlock& block, int row) {
  const std::span<const uint8_t> stored =
      CopyStored(reader, record, TrkdRecord::kRows0To3 + kGridRowSize * row, kGridRowSize);
  for (int c = 0; c < kGridColumns; ++c) {
    block.grid[row][c] =
        DecodePoint(stored.subspan(kGridPointSize * c, kGridPointSize), reader.bigEndian());
  }
}

BlockPoint ReadPoint(ByteReader& reader) {
  uint8_t b[kGridPointSize];
  reader.bytes(b);
  return DecodePoint(b, reader.bigEndian());
}

// A 3DO block's first row-4 candidate is taken only when point (4, 0) lies at least 10 units
// beyond point (3, 0) in z and y, and, for block numbers above 100, in x as well.
bool FirstCandidatePlausible(const TrackBlock& block) {
  const BlockPoint& p4 = block.grid[4][0];
  const BlockPoint& p3 = block.grid[3][0];
  const auto diff = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  if (block.blockNumber > 100 && diff(p4.x, p3.x) < 10) return false;
  if (diff(p4.z, p3.z) < 10) return false;
  if (diff(p4.y, p3.y) < 10) return false;
  return true;
}

// Reads the block at the reader's position (its tag already checked) into TrkdTable entry h and
// CurrentBlock. Returns whether its fence byte was non-zero.
bool ReadBlock(ByteReader& reader, bool threeDO, BlockTables& tables, TrackBlock& block,
               int32_t h) {
  const size_t blockStart = reader.pos();
  const size_t position = static_cast<size_t>(h);
  TrkdRecord& record = tables.TrkdTable[position];
  record = TrkdRecord{};
  reader.skip(8);  // tag and an unused word
  block.blockNumber =
      ByteReader(CopyStored(reader, record, TrkdRecord::kBlockNumber, 4), reader.bigEndian()).u32();
  reader.skip(1);
  const uint8_t fenceByte = CopyStored(reader, record, TrkdRecord::kFenceByte, 1)[0];
  if (fenceByte != 0) {
    DecodeFenceByte(fenceByte, block);
    tables.FenceTextureTable[position] = static_cast<uint16_t>(block.fenceTexture);
  }
  const std::span<const uint8_t> strips =
      CopyStored(reader, record, TrkdRecord::kStripTextures, kStripsPerBlock);
  for (int k = 0; k < kStripsPerBlock; ++k) {
    block.stripTexture[k] = strips[k];
    tables.StripTextureTable[k][position] = strips[k];
  }
  CopyReferenceTriple(reader, record, 0);
  reader.skip(12);
  for (int row = 0; row < 4; ++row) {
    CopyRow(reader, record, block, row);
    if (row < 3) CopyReferenceTriple(reader, record, static_cast<size_t>(row) + 1);
  }
  if (threeDO) {
    reader.skip(12);
    const std::span<const uint8_t> first =
        CopyStored(reader, record, TrkdRecord::kRow4Column0, kGridPointSize);
    block.grid[4][0] = DecodePoint(first, true);
    reader.skip(24);
    if (!FirstCandidatePlausible(block)) {
      ByteReader second = reader;
      second.seek(reader.pos() - kGridPointSize);
      block.grid[4][0] = ReadPoint(second);
    }
  } else {
    reader.skip(24);
    block.grid[4][0] = ReadPoint(reader);
  }
  const std::span<const uint8_t> row4 =
      CopyStored(reader, record, TrkdRecord::kRow4Columns1To10, kGridRowSize - kGridPointSize);
  for (int c = 1; c < kGridColumns; ++c) {
    block.grid[4][c] =
        DecodePoint(row4.subspan(kGridPointSize * (c - 1), kGridPointSize), reader.bigEndian());
  }
  if (!threeDO) reader.seek(blockStart + kPcBlockSize);  // the unused rest of a PC block
  return fenceByte != 0;
}

}  // namespace

bool SeekNextBlockTag(ByteReader& reader) {
  while (reader.remaining() >= 4) {
    if (reader.atTag("TRKD")) return true;
    reader.skip(4);
  }
  reader.seek(reader.size());
  return false;
}

void ReadTrackBlocks(Run& run) {
  const TrackLayout layout = run.layout();
  const bool threeDO = layout.isThreeDO();
  BlockTables& tables = run.Blocks;
  tables.BlocksRead = 0;

  BlockWalk walk(run.Outputs, threeDO);
  walk.scenery.text("# Scenery data\n");
  walk.scenery.text("mtllib Scenery.mtl\n\n");
  walk.fence.text("# Fence data\n");

  PrintBanner(layout, "scenery");
  ByteReader reader(run.TrackFile, layout.bigEndian);
  reader.seek(layout.firstBlockOffset);

  while (reader.atTag("TRKD")) {
    const int32_t h = tables.BlocksRead;
    if (h == kMaxTrackBlocks) {
      WarnAt(run.TrackName, reader.pos(), "more than 600 track blocks, the rest is not read");
      break;
    }
    const size_t blockStart = reader.pos();
    TrackBlock& block = run.CurrentBlock();
    const bool hasFence = ReadBlock(reader, threeDO, tables, block, h);
    const bool cutShort = !reader.ok();

    WriteBlockFences(walk, run.Road, block, h, hasFence, tables.FenceTextureTable);
    WriteSceneryBlock(walk, run, reader, h);
    ++tables.BlocksRead;

    if (cutShort) {
      WarnAt(run.TrackName, reader.size(),
             "track block at offset %zu is cut short at the end of the file", blockStart);
      break;
    }
    if (threeDO) SeekNextBlockTag(reader);
    if (reader.atEnd()) break;
  }

  WriteFenceMaterials(run, threeDO);
  WriteSceneryTail(walk, run);
  walk.scenery.close();
  walk.fence.close();

  CutAllPacketCels(run);
  CutTrackCels(run);
}

}  // namespace trackloom
