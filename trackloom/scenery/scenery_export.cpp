// "Scenery.obj": per block its grid (corrected by the road flags) as vertices and lines, after the
// section every block's ten strips as textured faces, then "Scenery.mtl".
#include <algorithm>
#include <utility>
#include <vector>

#include "core/run.h"
#include "scenery/block_writers.h"
#include "textures/bmp_export.h"
#include "textures/cel_cut.h"

namespace trackloom {

namespace {

constexpr int kPointsPerBlock = kGridRows * kGridColumns;  // 55
constexpr int kCoordinatesPerBlock = 100;

// Columns (first, second) of the ten strips of a block; strips 5 to 9 run the other way.
constexpr int kStripColumns[kStripsPerBlock][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5},
                                                   {6, 0}, {7, 6}, {8, 7}, {9, 8}, {10, 9}};

// In row 0 (or 4) of a block that doesn't start the section, the road's turn-off flags shift the
// points of the inner columns by one.
void ShiftRow(TrackBlock& block, int row) {
  auto& points = block.grid[row];
  points[7] = points[6];
  points[6] = points[0];
  points[0] = points[1];
}

// Block number 0 with an empty row 4 takes the first row of the following block, and the walk
// continues at that block. The following block is where a PC block ends, or the next "TRKD" word
// of a 3DO track; without one the row is left as it is.
void SubstituteRow4(Run& run, ByteReader& track, TrackBlock& block) {
  const TrackLayout layout = run.layout();
  ByteReader next = track;
  if (layout.isThreeDO() && !SeekNextBlockTag(next)) {
    track.seek(track.size());
    return;
  }
  const size_t following = next.pos();
  next.seek(following + kBlockRow0);
  for (int c = 0; c < kGridColumns; ++c) {
    block.grid[4][c].x = next.s32();
    block.grid[4][c].y = next.s32();
    block.grid[4][c].z = next.s32();
  }
  track.seek(following);
}

void WriteLetterLines(OutputFile& out, int p) {
  out.text("# 'Letter lines' connections\n");
  for (int c = 10; c >= 6; --c) out.line(p + c, p + c + 11);
  for (int c = 0; c <= 5; ++c) out.line(p + c, p + c + 11);
  out.text("\n");
}

}  // namespace

BlockWalk::BlockWalk(OutputHealth& health, bool threeDOTrack)
    : scenery(health, "Scenery.obj", OutputFile::Mode::Append),
      fence(health, "Fence.obj", OutputFile::Mode::Append),
      threeDO(threeDOTrack),
      nearStripCoordinates(CoordinateSetText(threeDOTrack ? kCoordinatesQ : kCoordinatesP)),
      farStripCoordinates(CoordinateSetText(threeDOTrack ? kCoordinatesP : kCoordinatesQ)),
      fenceCoordinates(CoordinateSetText(threeDOTrack ? kThreeDOFenceCoordinates : kCoordinatesQ)) {
}

std::string CoordinateSetText(CoordinateSet set) {
  std::string text;
  char number[kFixedTextMax];
  for (int i = 0; i < 10; ++i) {
    const int row = i / 2;  // two lines per row of the band
    const double u = 0.25 * row;
    // Lines 1 and 2 hold the two edges at u = 0; afterwards the edges swap places each pair.
    const bool firstEdge = i == 0 || (i > 1 && i % 2 == 1);
    const double v = firstEdge == set.firstEdgeAtOne ? 1.0 : 0.0;
    text += "vt";
    for (const double value : {u, v, static_cast<double>(set.w)}) {
      text += ' ';
      text.append(number, FormatFixed(number, value));
    }
    text += '\n';
  }
  return text;
}

void WriteGridVertex(OutputFile& out, const BlockPoint& point, double yLift) {
  const float x = static_cast<float>(point.x) / 1000000.0f;
  const float y = static_cast<float>(point.y) / 1000000.0f;
  const float z = static_cast<float>(point.z) / -1000000.0f;
  out.vertex(x, static_cast<double>(y) + yLift, z);
}

void WriteFace(OutputFile& out, const int (&vertices)[4], const int (&coordinates)[4]) {
  out.face(vertices, coordinates);
}

int32_t RoadFlag3(const RoadModel& road, int64_t n) {
  if (n < 0 || n >= kRoadCapacity) return 0;
  return road.RoadFlagTable[3][static_cast<size_t>(n)];
}

void CorrectGrid(const RoadModel& road, int32_t h, int32_t blocksRead, TrackBlock& block) {
  const int64_t firstRecord = 4 * int64_t{h};
  const int32_t lastFlag = RoadFlag3(road, firstRecord + 3);
  if (lastFlag == 9) {
    for (auto& row : block.grid) {
      row[9] = row[4];
      row[10] = row[7];
    }
  }
  if (lastFlag == 7) {
    for (auto& row : block.grid) {
      row[4] = row[9];
      row[5] = row[2];
    }
  }
  const int32_t firstFlag = RoadFlag3(road, firstRecord);
  if (firstFlag == 0 && blocksRead != 0) ShiftRow(block, 0);
  if (firstFlag == 2 && blocksRead != 0) ShiftRow(block, 4);
}

void WriteSceneryBlock(BlockWalk& walk, Run& run, ByteReader& track, int32_t h) {
  BlockTables& tables = run.Blocks;
  TrackBlock& block = run.CurrentBlock();
  OutputFile& out = walk.scenery;
  const int n = walk.nextSceneryVertex;

  CorrectGrid(run.Road, h, tables.BlocksRead, block);
  out.printf("o Scenery%d\n", static_cast<int>(block.blockNumber));
  for (int r = 0; r < 4; ++r) {
    for (const BlockPoint& point : block.grid[r]) WriteGridVertex(out, point);
  }
  const BlockPoint& p40 = block.grid[4][0];
  if (block.blockNumber == 0 && p40.x == 0 && p40.y == 0 && p40.z == 0 && block.grid[4][1].x == 0) {
    SubstituteRow4(run, track, block);
  }
  for (const BlockPoint& point : block.grid[4]) WriteGridVertex(out, point);
  out.text("\n");

  for (int k = 0; k < kStripsPerBlock; ++k) {
    if (tables.SceneryTextureCount < kSceneryTextureSlots) {
      tables.SceneryTextureList[static_cast<size_t>(tables.SceneryTextureCount++)] =
          block.stripTexture[k];
    }
  }

  for (int r = 0; r < kGridRows; ++r) {
    const int m = n + 11 * r;
    for (int c = 0; c < 5; ++c) out.line(m + c, m + c + 1);
    out.line(m, m + 6);
    for (int c = 6; c < 10; ++c) out.line(m + c, m + c + 1);
    out.text("\n\n");
    if (r == 0) {
      for (int q = 0; q < 4; ++q) WriteLetterLines(out, n + 11 * q);
    }
  }
  walk.nextSceneryVertex = n + kPointsPerBlock;
}

std::vector<int32_t> MaterialNumbers(std::vector<int32_t> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (!values.empty()) values.erase(values.begin());
  return values;
}

void WriteSceneryMaterial(Run& run, OutputFile& mtl, int32_t v, bool threeDO) {
  mtl.printf("newmtl %d\n", v);
  if (threeDO) {
    mtl.printf("map_Kd ThreeDOSceneryTextures\\Tex%d.bmp\n", v);
    CutSceneryCel(run, v);
  } else {
    mtl.printf("map_Kd SceneryTextures\\ScnTex%d.bmp\n", v);
    ExportSceneryTexture(run, v);
  }
}

void WriteSceneryTail(BlockWalk& walk, Run& run) {
  OutputFile& out = walk.scenery;
  // Row 4 of the first block to row 0 of the second, whatever the number of blocks.
  out.text("# 'Letter lines' connections 0 to 1\n");
  static const int kFixed[11][2] = {{55, 66}, {54, 65}, {53, 64}, {52, 63}, {51, 62}, {45, 56},
                                    {46, 57}, {47, 58}, {48, 59}, {49, 60}, {50, 61}};
  for (const auto& pair : kFixed) out.printf("l %d %d\n", pair[0], pair[1]);

  const BlockTables& tables = run.Blocks;
  for (int h = 0; h < tables.BlocksRead; ++h) {
    const int first = kPointsPerBlock * h + 1;
    for (int k = 0; k < kStripsPerBlock; ++k) {
      out.text(k == 0 ? "\n\n" : "\n");
      out.text(k < 5 ? walk.nearStripCoordinates : walk.farStripCoordinates);
      out.printf("usemtl %d\n", tables.StripTextureTable[k][static_cast<size_t>(h)]);
      const int a = kStripColumns[k][0];
      const int b = kStripColumns[k][1];
      const int t = kCoordinatesPerBlock * h + 10 * k;
      for (int r = 0; r < 4; ++r) {
        const int row = first + 11 * r;
        const int next = row + 11;
        WriteFace(out, {row + a, row + b, next + b, next + a},
                  {t + kFirstEdgeCoordinate[r], t + kSecondEdgeCoordinate[r],
                   t + kSecondEdgeCoordinate[r + 1], t + kFirstEdgeCoordinate[r + 1]});
      }
    }
  }

  // The slots past SceneryTextureCount all hold 0: one of them stands for the rest in the sort.
  const auto filled = tables.SceneryTextureList.begin() + tables.SceneryTextureCount;
  std::vector<int32_t> used(tables.SceneryTextureList.begin(), filled);
  if (filled != tables.SceneryTextureList.end()) used.push_back(0);
  const std::vector<int32_t> materials = MaterialNumbers(std::move(used));
  if (materials.empty()) return;
  OutputFile mtl(run.Outputs, "Scenery.mtl", OutputFile::Mode::Append);
  for (const int32_t v : materials) WriteSceneryMaterial(run, mtl, v, walk.threeDO);
}

}  // namespace trackloom
