// "Fence.obj": a band of four quadrilaterals standing on one grid column per fence bit, and after
// the section "Fence.mtl" with one material per distinct fence texture.
#include <algorithm>

#include "core/run.h"
#include "scenery/block_writers.h"

namespace trackloom {

namespace {

constexpr double kFenceHeight = 0.12;  // units above the grid points

void WriteFence(BlockWalk& walk, const TrackBlock& block, int column, uint16_t texture) {
  OutputFile& out = walk.fence;
  const int f = walk.fencesWritten;
  const int top = 10 * f + 1;
  const int bottom = 10 * f + 6;
  for (int r = 0; r < kGridRows; ++r) WriteGridVertex(out, block.grid[r][column], kFenceHeight);
  for (int r = 0; r < kGridRows; ++r) WriteGridVertex(out, block.grid[r][column]);
  for (int r = 0; r < 4; ++r) out.line(top + r, top + r + 1);
  for (int r = 0; r < 4; ++r) out.line(bottom + r, bottom + r + 1);
  out.text("\n");
  // The top edge takes the place of a strip's first column, the bottom that of its second.
  out.text(walk.fenceCoordinates);
  out.printf("usemtl %d\n", texture);
  const int t = 10 * f;
  for (int r = 0; r < 4; ++r) {
    WriteFace(out, {top + r, top + r + 1, bottom + r + 1, bottom + r},
              {t + kFirstEdgeCoordinate[r], t + kFirstEdgeCoordinate[r + 1],
               t + kSecondEdgeCoordinate[r + 1], t + kSecondEdgeCoordinate[r]});
  }
  walk.fencesWritten = f + 1;
}

}  // namespace

void DecodeFenceByte(uint8_t fenceByte, TrackBlock& block) {
  block.fenceBit7 = static_cast<uint8_t>((fenceByte >> 7) & 1);
  block.fenceBit6 = static_cast<uint8_t>((fenceByte >> 6) & 1);
  const int32_t texture = fenceByte & 0x3F;
  block.fenceTexture = texture == 16 ? 48 : texture;
}

void WriteBlockFences(BlockWalk& walk, const RoadModel& road, const TrackBlock& block, int32_t h,
                      bool hasFence, const std::vector<uint16_t>& fenceTextures) {
  if (!hasFence) return;
  const uint16_t texture = fenceTextures[static_cast<size_t>(h)];
  if (block.fenceBit7 != 0) {
    // On a 3DO track the column-7 fence moves out to column 8 where the road record before the
    // block carries flag 1.
    const bool outer = walk.threeDO && h > 0 && RoadFlag3(road, 4 * int64_t{h} - 1) == 1;
    WriteFence(walk, block, outer ? 8 : 7, texture);
  }
  if (block.fenceBit6 != 0) WriteFence(walk, block, 2, texture);
}

void WriteFenceMaterials(Run& run, bool threeDO) {
  OutputFile mtl(run.Outputs, "Fence.mtl", OutputFile::Mode::Append);
  mtl.text("# Fence mtl data\n");
  std::vector<uint16_t>& table = run.Blocks.FenceTextureTable;
  std::sort(table.begin(), table.end());
  const std::vector<int32_t> materials =
      MaterialNumbers(std::vector<int32_t>(table.begin(), table.end()));
  for (const int32_t v : materials) WriteSceneryMaterial(run, mtl, v, threeDO);
}

}  // namespace trackloom
