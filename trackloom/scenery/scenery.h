// Track blocks: the "TRKD" walk into TrkdTable, the scenery and fence models with their materials.
// ReadTrackBlocks fills these tables once per run; the inversion reads TrkdTable afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trackloom {

struct Run;

constexpr int kMaxTrackBlocks = 600;  // TrkdTable entries; the walk stops there
constexpr int kStripsPerBlock = 10;
constexpr int kStripTextureSlots = 5000;  // per strip, indexed by block position
constexpr int kFenceTextureSlots = 1000;  // indexed by block position
constexpr int kSceneryTextureSlots = 20000;
constexpr int kGridRows = 5;
constexpr int kGridColumns = 11;

struct BlockPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

// The block being processed, numbers in native byte order.
struct TrackBlock {
  uint32_t blockNumber = 0;
  std::array<uint8_t, kStripsPerBlock> stripTexture{};
  uint8_t fenceBit7 = 0;
  uint8_t fenceBit6 = 0;
  int32_t fenceTexture = 0;
  std::array<std::array<BlockPoint, kGridColumns>, kGridRows> grid{};  // [row][column]
};

// One block as the inverted track needs it: 732 bytes, values in the track file's byte order
// except the reference triples, whose 32-bit values have their bytes reversed against the file.
struct TrkdRecord {
  static constexpr size_t kSize = 732;
  static constexpr size_t kBlockNumber = 0;         // 4 bytes
  static constexpr size_t kStripTextures = 4;       // 10 bytes
  static constexpr size_t kFenceByte = 16;          // 1 byte
  static constexpr size_t kRows0To3 = 24;           // 4 rows of 11 points of 12 bytes
  static constexpr size_t kRow4Column0 = 552;       // 12 bytes, 3DO tracks only (first candidate)
  static constexpr size_t kRow4Columns1To10 = 564;  // 120 bytes
  static constexpr size_t kReferenceTriples = 684;  // 4 triples of three reversed 32-bit values
  std::array<uint8_t, kSize> bytes{};
};

struct BlockTables {
  TrackBlock CurrentBlock;
  std::vector<TrkdRecord> TrkdTable = std::vector<TrkdRecord>(kMaxTrackBlocks);
  // StripTextureTable[k][h]: texture of strip k of the h-th block read.
  std::vector<std::vector<uint16_t>> StripTextureTable = std::vector<std::vector<uint16_t>>(
      kStripsPerBlock, std::vector<uint16_t>(kStripTextureSlots, 0));
  std::vector<uint16_t> FenceTextureTable = std::vector<uint16_t>(kFenceTextureSlots, 0);
  std::vector<int32_t> SceneryTextureList = std::vector<int32_t>(kSceneryTextureSlots, 0);
  int32_t SceneryTextureCount = 0;
  int32_t BlocksRead = 0;  // blocks read so far; entries 0 .. BlocksRead-1 of TrkdTable are valid
};

// Walks the track blocks, writes scenery and fences, and cuts all cels at the end.
void ReadTrackBlocks(Run& run);

}  // namespace trackloom
