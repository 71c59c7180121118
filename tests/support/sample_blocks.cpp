// The sample's track blocks: one block per four road nodes round the closed loop of the sample
// road, each row a cross-section through one node, with verges, banks and some fences.
#include <cmath>

#include "support/block_builder.h"
#include "support/road_builder.h"
#include "support/sample.h"

namespace support {

namespace {

// Cross-section in units from the road's centre: columns 1 to 5 run out to the right (the
// outside of the anticlockwise loop), columns 6 to 10 to the left, where the bends' centres lie
// 8 units away.
constexpr double kRightDistance[5] = {1.7, 2.5, 4.0, 7.0, 12.0};
constexpr double kRightHeight[5] = {0.0, 0.2, 0.8, 2.0, 4.0};
constexpr double kLeftDistance[5] = {1.7, 2.5, 3.5, 5.0, 6.5};
constexpr double kLeftHeight[5] = {0.0, 0.2, 0.4, 0.6, 0.8};

GridPoint Offset(const RoadNode& node, double right, double up) {
  // The right-hand side of heading h points along (cos h, sin h) in (east, -z).
  const double a = node.heading * 2 * 3.141592653589793 / 16384;
  return {static_cast<int32_t>(std::lround(node.x + right * std::cos(a) * 1e6)),
          static_cast<int32_t>(std::lround(node.y + up * 1e6)),
          static_cast<int32_t>(std::lround(node.z - right * std::sin(a) * 1e6))};
}

}  // namespace

void AddSampleBlocks(SampleFiles& sample) {
  const std::vector<RoadNode> nodes = SampleRoadNodes();
  const int count = static_cast<int>(nodes.size());
  const int blockCount = count / 4;
  std::vector<TrackBlockRecipe> blocks(static_cast<size_t>(blockCount));
  for (int h = 0; h < blockCount; ++h) {
    TrackBlockRecipe& block = blocks[static_cast<size_t>(h)];
    block.number = static_cast<uint32_t>(h);
    for (int r = 0; r < 5; ++r) {
      // The last block's row 4 closes the loop at the first node.
      const int n = (h == blockCount - 1 && r == 4) ? 0 : (4 * h + r) % count;
      const RoadNode& node = nodes[static_cast<size_t>(n)];
      block.grid[r][0] = Offset(node, 0, 0);
      for (int i = 0; i < 5; ++i) {
        block.grid[r][1 + i] = Offset(node, kRightDistance[i], kRightHeight[i]);
        block.grid[r][6 + i] = Offset(node, -kLeftDistance[i], kLeftHeight[i]);
      }
      if (r < 4) block.triples[r] = {static_cast<uint32_t>(n), 0, 0};
    }
    // A block on a bend turns between its first and last row.
    const int firstNode = 4 * h;
    const int nextNode = (4 * h + 4) % count;
    const bool bend = nodes[static_cast<size_t>(firstNode)].heading !=
                      nodes[static_cast<size_t>(nextNode)].heading;
    // Road, verge, bank, slope and hill textures; the hills differ on the bends.
    block.strips = {1, 2, 3, 4, static_cast<uint8_t>(bend ? 6 : 5),
                    1, 2, 3, 4, static_cast<uint8_t>(bend ? 6 : 5)};
    const uint8_t sides = static_cast<uint8_t>((bend ? 0x80 : 0) | (h % 6 == 2 ? 0x40 : 0));
    if (sides != 0) block.fenceByte = static_cast<uint8_t>(sides | (bend ? 7 : 8));
    if (sample.track.bigEndian()) {
      block.tail = ThreeDOTrackCel(h % 2 == 0, 16, true, static_cast<uint8_t>(0x20 + h % 32));
    }
  }
  PutTrackBlocks(sample.track, blocks);
}

}  // namespace support
