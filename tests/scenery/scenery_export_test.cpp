/*
 * Checks the text the block walk writes to Scenery.obj, Scenery.mtl, Fence.obj and Fence.mtl from
 * small synthetic tracks, and two helpers that output relies on: MaterialNumbers and CorrectGrid.
 * Each walk test builds blocks with StraightBlocks, runs a BlockRun in a scratch directory, and
 * compares whole lines. It finds those lines after a marker line with After, or by prefix with
 * LinesStartingWith. OBJ indices in the expected lines are 1-based, so grid point (r, c) of block
 * b is vertex 55b + 11r + c + 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "block_run.h"
#include "scenery/block_writers.h"

namespace trackloom {
namespace {

using support::TrackBlockRecipe;
using support::TrackEdition;
using support::TrackImage;
using Lines = std::vector<std::string>;

// The lines that follow the first line equal to `marker`, `count` of them.
Lines After(const Lines& all, const std::string& marker, size_t count, size_t skip = 0) {
  // A missing marker gives an empty list, which any non-empty expectation then fails.
  auto it = std::find(all.begin(), all.end(), marker);
  if (it == all.end()) return {};
  ++it;
  // Skip and count are both clamped to the lines left, so a marker near the end yields a shorter
  // list instead of running past end(); a marker on the last line returns nothing, whatever the
  // count.
  it += static_cast<std::ptrdiff_t>(std::min<size_t>(skip, static_cast<size_t>(all.end() - it)));
  const size_t left = static_cast<size_t>(all.end() - it);
  return Lines(it, it + static_cast<std::ptrdiff_t>(std::min(count, left)));
}

TEST(SceneryBlock, WritesVerticesGridLinesAndLetterLines) {
  TrackImage track(TrackEdition::Original);
  auto blocks = StraightBlocks(1);
  // The block number becomes the object name Scenery12.
  blocks[0].number = 12;
  support::PutTrackBlocks(track, blocks);
  BlockRun walk(track);
  walk.neutralFlags();
  walk.convert();
  const Lines lines = walk.lines("Scenery.obj");
  ASSERT_GE(lines.size(), 100u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
            (Lines{"# Scenery data", "mtllib Scenery.mtl", "", "o Scenery12",
                   "v 5.000000 0.000000 -0.000000 "}));
  const Lines vertices = LinesStartingWith(lines, "v ");
  // Five rows of 11 points are written row by row, so vertices[11r + c] is point (r, c).
  ASSERT_EQ(vertices.size(), 55u);
  EXPECT_EQ(vertices[6], "v -1.500000 0.000000 -0.000000 ");    // (0, 6)
  EXPECT_EQ(vertices[11], "v 5.000000 0.001000 -4.000000 ");    // (1, 0)
  EXPECT_EQ(vertices[54], "v -5.500000 0.004000 -16.000000 ");  // (4, 10)
  EXPECT_EQ(lines[4 + 55], "");
  // Row 0's grid lines join columns 0 to 5 in order, then column 0 to column 6 and on to column
  // 10. The letter lines then join each row 0 point to the point 11 vertices on in row 1, columns
  // 10 down to 6 first and then 0 to 5.
  EXPECT_EQ(Lines(lines.begin() + 60, lines.begin() + 85), (Lines{"l 1 2 ",
                                                                  "l 2 3 ",
                                                                  "l 3 4 ",
                                                                  "l 4 5 ",
                                                                  "l 5 6 ",
                                                                  "l 1 7 ",
                                                                  "l 7 8 ",
                                                                  "l 8 9 ",
                                                                  "l 9 10 ",
                                                                  "l 10 11 ",
                                                                  "",
                                                                  "",
                                                                  "# 'Letter lines' connections",
                                                                  "l 11 22 ",
                                                                  "l 10 21 ",
                                                                  "l 9 20 ",
                                                                  "l 8 19 ",
                                                                  "l 7 18 ",
                                                                  "l 1 12 ",
                                                                  "l 2 13 ",
                                                                  "l 3 14 ",
                                                                  "l 4 15 ",
                                                                  "l 5 16 ",
                                                                  "l 6 17 ",
                                                                  ""}));
  // Three more groups up to row 3 -> row 4, then rows 1 to 4 each with their two blank lines.
  EXPECT_EQ(LinesStartingWith(lines, "# 'Letter lines' connections").size(), 5u);
  // In the last letter group, row 3 to row 4, the order again starts at column 10 (vertex 44 to
  // 55) and then goes to column 9.
  EXPECT_EQ(After(lines, "l 44 55 ", 1), Lines{"l 43 54 "});  // group of rows 3 and 4
  // The final grid line of row 4 (columns 9 and 10) is followed by two blanks and the header of
  // the lines to the next block.
  EXPECT_EQ(After(lines, "l 54 55 ", 3), (Lines{"", "", "# 'Letter lines' connections 0 to 1"}));
  // The fixed lines to a second block that a one-block track doesn't have.
  EXPECT_EQ(After(lines, "# 'Letter lines' connections 0 to 1", 11),
            (Lines{"l 55 66", "l 54 65", "l 53 64", "l 52 63", "l 51 62", "l 45 56", "l 46 57",
                   "l 47 58", "l 48 59", "l 49 60", "l 50 61"}));
}

// The two fixed sets of texture coordinates a strip writes before its faces.
const Lines kSetP = {"vt 0.000000 1.000000 0.000000", "vt 0.000000 0.000000 0.000000",
                     "vt 0.250000 0.000000 0.000000", "vt 0.250000 1.000000 0.000000",
                     "vt 0.500000 0.000000 0.000000", "vt 0.500000 1.000000 0.000000",
                     "vt 0.750000 0.000000 0.000000", "vt 0.750000 1.000000 0.000000",
                     "vt 1.000000 0.000000 0.000000", "vt 1.000000 1.000000 0.000000"};
// Set Q is set P with every second coordinate flipped between 0 and 1.
const Lines kSetQ = {"vt 0.000000 0.000000 0.000000", "vt 0.000000 1.000000 0.000000",
                     "vt 0.250000 1.000000 0.000000", "vt 0.250000 0.000000 0.000000",
                     "vt 0.500000 1.000000 0.000000", "vt 0.500000 0.000000 0.000000",
                     "vt 0.750000 1.000000 0.000000", "vt 0.750000 0.000000 0.000000",
                     "vt 1.000000 1.000000 0.000000", "vt 1.000000 0.000000 0.000000"};

TEST(SceneryTail, StripsGetCoordinatesMaterialsAndFaces) {
  struct Case {
    TrackEdition edition;
    const Lines& nearSide;  // strips 0 to 4
    const Lines& farSide;   // strips 5 to 9
  };
  // The PC original puts set P on strips 0 to 4 and set Q on strips 5 to 9; ThreeDO swaps them.
  const Case cases[] = {
      {TrackEdition::Original, kSetP, kSetQ},
      {TrackEdition::ThreeDO, kSetQ, kSetP},
  };
  for (const Case& c : cases) {
    TrackImage track(c.edition);
    auto blocks = StraightBlocks(2);
    // Textures 1 to 20 are all distinct and non-zero, so each usemtl line marks exactly one strip:
    // strip s of block b uses material 10b + s + 1.
    blocks[0].strips = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    blocks[1].strips = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    support::PutTrackBlocks(track, blocks);
    BlockRun walk(track);
    walk.neutralFlags();
    walk.convert();
    const Lines lines = walk.lines("Scenery.obj");

    Lines firstStrip = {"", ""};
    firstStrip.insert(firstStrip.end(), c.nearSide.begin(), c.nearSide.end());
    firstStrip.insert(firstStrip.end(),
                      {"usemtl 1", "f 1/1 2/2 13/3 12/4 ", "f 12/4 13/3 24/5 23/6 ",
                       "f 23/6 24/5 35/7 34/8 ", "f 34/8 35/7 46/9 45/10 ", ""});
    // The first strip follows the last fixed connection line: two blanks, ten coordinates, its
    // material, then four quads down columns 0 and 1 from row 0 to row 4 (vertices 1, 2, 13, 12
    // for rows 0 and 1). Each quad reuses two coordinates of the one before.
    EXPECT_EQ(After(lines, "l 50 61", 18), firstStrip);
    // Strip 5 spans column 6 (vertex 7) and column 0 (vertex 1), matching the l 1 7 grid line. Its
    // coordinates start at 51 because five strips of ten came before it.
    EXPECT_EQ(After(lines, "usemtl 6", 1), Lines{"f 7/51 1/52 12/53 18/54 "});
    // Strip 9 of block 0 ends the block; block 1 begins after two blank lines.
    EXPECT_EQ(After(lines, "usemtl 10", 1, 3), Lines{"f 44/98 43/97 54/99 55/100 "});
    EXPECT_EQ(After(lines, "f 44/98 43/97 54/99 55/100 ", 3), (Lines{"", "", c.nearSide[0]}));
    // Block 1's first quad is block 0's first quad shifted by 55 vertices and 100 coordinates: 1,
    // 2, 13, 12 become 56, 57, 68, 67.
    EXPECT_EQ(After(lines, "usemtl 11", 1), Lines{"f 56/101 57/102 68/103 67/104 "});
    EXPECT_EQ(After(lines, "usemtl 20", 1, 3), Lines{"f 99/198 98/197 109/199 110/200 "});

    const Lines coordinates = LinesStartingWith(lines, "vt ");
    // Two blocks of ten strips with ten coordinates each, and no other vt lines in the file.
    ASSERT_EQ(coordinates.size(), 200u);
    for (size_t strip = 0; strip < 20; ++strip) {
      const Lines& want = strip % 10 < 5 ? c.nearSide : c.farSide;
      EXPECT_EQ(Lines(coordinates.begin() + static_cast<std::ptrdiff_t>(10 * strip),
                      coordinates.begin() + static_cast<std::ptrdiff_t>(10 * strip + 10)),
                want)
          << strip;
    }
    // Four quads per strip for 20 strips; the file ends on the last quad with no trailing blank
    // line.
    EXPECT_EQ(LinesStartingWith(lines, "f ").size(), 80u);
    EXPECT_EQ(lines.back(), "f 99/198 98/197 109/199 110/200 ");
  }
}

TEST(SceneryMaterials, OneMaterialPerDistinctNonZeroTexture) {
  struct Case {
    TrackEdition edition;
    const char* mtl;
  };
  // Both editions list materials 3, 5, 7 and 12 once each in ascending order; only the folder and
  // file name differ between the PC path and the ThreeDO path.
  const Case cases[] = {
      {TrackEdition::Special,
       "newmtl 3\nmap_Kd SceneryTextures\\ScnTex3.bmp\nnewmtl 5\nmap_Kd "
       "SceneryTextures\\ScnTex5.bmp\nnewmtl 7\nmap_Kd SceneryTextures\\ScnTex7.bmp\n"
       "newmtl 12\nmap_Kd SceneryTextures\\ScnTex12.bmp\n"},
      {TrackEdition::ThreeDO,
       "newmtl 3\nmap_Kd ThreeDOSceneryTextures\\Tex3.bmp\nnewmtl 5\nmap_Kd "
       "ThreeDOSceneryTextures\\Tex5.bmp\nnewmtl 7\nmap_Kd ThreeDOSceneryTextures\\Tex7.bmp\n"
       "newmtl 12\nmap_Kd ThreeDOSceneryTextures\\Tex12.bmp\n"},
  };
  for (const Case& c : cases) {
    TrackImage track(c.edition);
    auto blocks = StraightBlocks(2);
    // Duplicates within and across blocks (3 four times, 7 and 12 twice) must collapse, and 0 must
    // be left out.
    blocks[0].strips = {0, 3, 3, 7, 0, 0, 0, 0, 0, 12};
    blocks[1].strips = {7, 3, 12, 3, 0, 0, 0, 0, 0, 5};
    support::PutTrackBlocks(track, blocks);
    BlockRun walk(track);
    walk.neutralFlags();
    walk.convert();
    EXPECT_EQ(walk.text("Scenery.mtl"), c.mtl);
    // Strips of texture 0 still name material 0.
    EXPECT_EQ(LinesStartingWith(walk.lines("Scenery.obj"), "usemtl 0").size(), 11u);
    // 20 here equals 2 blocks times 10 strips, not the four distinct materials.
    EXPECT_EQ(walk.run->Blocks.SceneryTextureCount, 20);
  }
}

TEST(SceneryMaterials, ListDropsDuplicatesAndTheSmallestValue) {
  // Output is sorted ascending without duplicates; in these inputs the smallest value is 0, so
  // both an all-zero list and an empty list give nothing.
  EXPECT_EQ(MaterialNumbers({0, 0, 9, 3, 9, 0, 3, 48}), (std::vector<int32_t>{3, 9, 48}));
  EXPECT_EQ(MaterialNumbers({0, 0}), std::vector<int32_t>{});
  EXPECT_EQ(MaterialNumbers({}), std::vector<int32_t>{});
}

// For block h the flags sit at records 4h and 4h + 3 of RoadFlagTable[3]. In these cases a last
// flag of 9 copies column 4 into 9 and column 7 into 10 on every row, and a last flag of 7 copies
// 9 into 4 and 2 into 5. A first flag of 0 or 2 rotates columns 0, 6 and 7 of row 0 or row 4
// unless h is 0, and a last flag of 3 changes nothing.
TEST(GridCorrections, RoadFlagsMovePoints) {
  struct Move {
    int row, column, fromColumn;
  };
  struct Case {
    int32_t h;
    int32_t firstFlag;        // road record 4h
    int32_t lastFlag;         // road record 4h + 3
    std::vector<Move> moves;  // every other point keeps its place
  };
  std::vector<Move> flag9, flag7, shiftRow0, shiftRow4;
  for (int r = 0; r < 5; ++r) {
    flag9.push_back({r, 9, 4});
    flag9.push_back({r, 10, 7});
    flag7.push_back({r, 4, 9});
    flag7.push_back({r, 5, 2});
  }
  shiftRow0 = {{0, 7, 6}, {0, 6, 0}, {0, 0, 1}};
  shiftRow4 = {{4, 7, 6}, {4, 6, 0}, {4, 0, 1}};
  std::vector<Move> flag9ThenShift = flag9;
  // Row 0 column 10 took column 7 before the shift moved column 6 there.
  flag9ThenShift.insert(flag9ThenShift.end(), shiftRow0.begin(), shiftRow0.end());
  const Case cases[] = {
      {3, 1, 9, flag9},          {3, 1, 7, flag7},
      {1, 0, 1, shiftRow0},      {0, 0, 1, {}},  // the first block is never shifted
      {2, 2, 1, shiftRow4},      {0, 2, 1, {}},
      {4, 0, 9, flag9ThenShift}, {5, 1, 3, {}},
  };
  auto road = std::make_unique<RoadModel>();
  for (const Case& c : cases) {
    // Every flag goes back to the neutral 1, so the previous case's two flags don't carry into
    // this one.
    road->RoadFlagTable[3].fill(1);
    const size_t firstRecord = 4 * static_cast<size_t>(c.h);
    road->RoadFlagTable[3][firstRecord] = c.firstFlag;
    road->RoadFlagTable[3][firstRecord + 3] = c.lastFlag;
    TrackBlock block;
    for (int r = 0; r < 5; ++r) {
      // Each point's x is 100 × row + column, so after CorrectGrid the x at a spot tells which
      // original point moved there; a Move says (row, column) now holds (row, fromColumn).
      for (int col = 0; col < 11; ++col) block.grid[r][col] = {100 * r + col, r, col};
    }
    CorrectGrid(*road, c.h, c.h, block);
    int want[5][11];
    for (int r = 0; r < 5; ++r) {
      for (int col = 0; col < 11; ++col) want[r][col] = 100 * r + col;
    }
    // Start from the unmoved grid and overwrite only the moved points.
    for (const Move& m : c.moves) want[m.row][m.column] = 100 * m.row + m.fromColumn;
    // Rule 2 reads column 9 after rule 1 has run; with flag 7 rule 1 hasn't, so it's the original.
    for (int r = 0; r < 5; ++r) {
      for (int col = 0; col < 11; ++col) {
        EXPECT_EQ(block.grid[r][col].x, want[r][col])
            << "h " << c.h << " flags " << c.firstFlag << "/" << c.lastFlag << " point " << r << ","
            << col;
      }
    }
  }
}

TEST(GridCorrections, ChangeTheSceneryOnlyNotTheTableOrTheFences) {
  TrackImage track(TrackEdition::Original);
  auto blocks = StraightBlocks(2);
  blocks[1].fenceByte = 0x80;
  const auto offsets = support::PutTrackBlocks(track, blocks);
  BlockRun walk(track);  // every road flag 0: block 1 shifts its row 0
  walk.convert();
  const Lines vertices = LinesStartingWith(walk.lines("Scenery.obj"), "v ");
  ASSERT_EQ(vertices.size(), 110u);
  EXPECT_EQ(vertices[55], "v 4.000000 0.004000 -16.000000 ");   // (0, 0) takes (0, 1)
  EXPECT_EQ(vertices[61], "v 5.000000 0.004000 -16.000000 ");   // (0, 6) takes (0, 0)
  EXPECT_EQ(vertices[62], "v -1.500000 0.004000 -16.000000 ");  // (0, 7) takes (0, 6)
  EXPECT_EQ(vertices[0], "v 5.000000 0.000000 -0.000000 ");     // block 0 unchanged
  // The fence stands on column 7 as read.
  const Lines fence = LinesStartingWith(walk.lines("Fence.obj"), "v ");
  ASSERT_EQ(fence.size(), 10u);
  // Fence byte 0x80 puts block 1's fence on column 7 at x -2.5 even though the shifted scenery
  // column 7 now has -1.5. The top edge sits 0.12 above the ground point (0.124 against 0.004).
  EXPECT_EQ(fence[0], "v -2.500000 0.124000 -16.000000 ");
  EXPECT_EQ(fence[5], "v -2.500000 0.004000 -16.000000 ");
  // The table keeps row 0 as stored.
  const auto& record = walk.run->Blocks.TrkdTable[1].bytes;
  // Record bytes 24 onward hold row 0 as 132 bytes, 11 points of 12 bytes, copied unchanged from
  // 48 bytes into the block in the file.
  EXPECT_TRUE(std::equal(record.begin() + 24, record.begin() + 24 + 132,
                         track.bytes().begin() + static_cast<std::ptrdiff_t>(offsets[1] + 48)));
}

TEST(RowFourSubstitute, BlockZeroWithoutRowFourTakesTheFollowingBlocksFirstRow) {
  struct Case {
    TrackEdition edition;
    std::vector<uint32_t> numbers;
    size_t empty;  // the block whose row 4 is missing
  };
  const Case cases[] = {
      {TrackEdition::Original, {0, 1, 2}, 0},
      {TrackEdition::Special, {5, 0, 7}, 1},  // not first: the walk must not go back
      {TrackEdition::ThreeDO, {0, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    TrackImage track(c.edition);
    auto blocks = StraightBlocks(3);
    for (size_t i = 0; i < 3; ++i) blocks[i].number = c.numbers[i];
    // Row 4 is emptied by zeroing point 0 and point 1's x; the block with the empty row is
    // numbered 0 in every case.
    blocks[c.empty].grid[4][0] = {0, 0, 0};
    blocks[c.empty].grid[4][1].x = 0;
    if (c.edition == TrackEdition::ThreeDO) {
      blocks[c.empty].tail = support::ThreeDOTrackCel(true, 4, true, 0x41);
    }
    support::PutTrackBlocks(track, blocks);
    BlockRun walk(track);
    walk.neutralFlags();
    walk.convert();
    EXPECT_EQ(walk.run->Blocks.BlocksRead, 3) << support::EditionName(c.edition);
    const Lines vertices = LinesStartingWith(walk.lines("Scenery.obj"), "v ");
    ASSERT_EQ(vertices.size(), 165u);
    // Vertex indices of point (4, 0) of the emptied block and of point (0, 0) of the block after
    // it, at 55 vertices per block.
    const size_t row4 = 55 * c.empty + 44;
    const size_t nextRow0 = 55 * (c.empty + 1);
    for (size_t col = 0; col < 11; ++col) {
      EXPECT_EQ(vertices[row4 + col], vertices[nextRow0 + col]) << col;
    }
    // In the written vertices row r of block h lies at y 0.001 × (4h + r) and z -4 × (4h + r), so
    // the copied row shows block 1's row 0 at 0.004, -16 or block 2's at 0.008, -32.
    EXPECT_EQ(vertices[row4], "v 5.000000 " + std::string(c.empty == 0 ? "0.004000 -16.000000 "
                                                                       : "0.008000 -32.000000 "));
  }
}

TEST(Fences, BitsColumnsNumbersAndMaterials) {
  TrackImage track(TrackEdition::Original);
  auto blocks = StraightBlocks(3);
  blocks[0].fenceByte = 0xC0;  // both fences, texture 0
  blocks[1].fenceByte = 0x10;  // no fence, texture 48
  blocks[2].fenceByte = 0x85;  // column 7, texture 5
  support::PutTrackBlocks(track, blocks);
  BlockRun walk(track);
  walk.neutralFlags();
  walk.convert();
  const Lines lines = walk.lines("Fence.obj");
  ASSERT_GE(lines.size(), 30u);
  // Block 0's first fence (bit 7) is at x -2.5: five top points 0.12 above the five ground points
  // of rows 0 to 4, top and bottom edge lines, a blank, ten coordinates, material 0 and four
  // quads. The next line starts its second fence (bit 6) at x 3.0.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 36), (Lines{"# Fence data",
                                                             "v -2.500000 0.120000 -0.000000 ",
                                                             "v -2.500000 0.121000 -4.000000 ",
                                                             "v -2.500000 0.122000 -8.000000 ",
                                                             "v -2.500000 0.123000 -12.000000 ",
                                                             "v -2.500000 0.124000 -16.000000 ",
                                                             "v -2.500000 0.000000 -0.000000 ",
                                                             "v -2.500000 0.001000 -4.000000 ",
                                                             "v -2.500000 0.002000 -8.000000 ",
                                                             "v -2.500000 0.003000 -12.000000 ",
                                                             "v -2.500000 0.004000 -16.000000 ",
                                                             "l 1 2 ",
                                                             "l 2 3 ",
                                                             "l 3 4 ",
                                                             "l 4 5 ",
                                                             "l 6 7 ",
                                                             "l 7 8 ",
                                                             "l 8 9 ",
                                                             "l 9 10 ",
                                                             "",
                                                             "vt 0.000000 0.000000 0.000000",
                                                             "vt 0.000000 1.000000 0.000000",
                                                             "vt 0.250000 1.000000 0.000000",
                                                             "vt 0.250000 0.000000 0.000000",
                                                             "vt 0.500000 1.000000 0.000000",
                                                             "vt 0.500000 0.000000 0.000000",
                                                             "vt 0.750000 1.000000 0.000000",
                                                             "vt 0.750000 0.000000 0.000000",
                                                             "vt 1.000000 1.000000 0.000000",
                                                             "vt 1.000000 0.000000 0.000000",
                                                             "usemtl 0",
                                                             "f 1/1 2/4 7/3 6/2 ",
                                                             "f 2/4 3/6 8/5 7/3 ",
                                                             "f 3/6 4/8 9/7 8/5 ",
                                                             "f 4/8 5/10 10/9 9/7 ",
                                                             "v 3.000000 0.120000 -0.000000 "}));
  // Skipping the second fence's 10 vertices, 8 lines, blank and 10 coordinates (29 lines) reaches
  // its quads, numbered from vertex 11 and coordinate 11. The vertex after them already belongs to
  // block 2 at z -32, since block 1 writes no fence.
  EXPECT_EQ(After(lines, "f 4/8 5/10 10/9 9/7 ", 6, 29),
            (Lines{"usemtl 0", "f 11/11 12/14 17/13 16/12 ", "f 12/14 13/16 18/15 17/13 ",
                   "f 13/16 14/18 19/17 18/15 ", "f 14/18 15/20 20/19 19/17 ",
                   "v -2.500000 0.128000 -32.000000 "}));
  EXPECT_EQ(After(lines, "usemtl 5", 4),
            (Lines{"f 21/21 22/24 27/23 26/22 ", "f 22/24 23/26 28/25 27/23 ",
                   "f 23/26 24/28 29/27 28/25 ", "f 24/28 25/30 30/29 29/27 "}));
  // Three fences of ten points: two for block 0 and one for block 2.
  EXPECT_EQ(LinesStartingWith(lines, "v ").size(), 30u);
  // 0 is left out, but 48 is listed even though block 1 draws no fence.
  EXPECT_EQ(walk.text("Fence.mtl"),
            "# Fence mtl data\nnewmtl 5\nmap_Kd SceneryTextures\\ScnTex5.bmp\n"
            "newmtl 48\nmap_Kd SceneryTextures\\ScnTex48.bmp\n");
}

TEST(Fences, ThreeDOColumnEightAfterRoadFlagOne) {
  struct Case {
    TrackEdition edition;
    int32_t flagOfRecord19;
    const char* secondFenceX;
  };
  const Case cases[] = {
      {TrackEdition::ThreeDO, 1, "v -3.500000 "},
      {TrackEdition::ThreeDO, 2, "v -2.500000 "},
      {TrackEdition::Original, 1, "v -2.500000 "},
  };
  for (const Case& c : cases) {
    TrackImage track(c.edition);
    auto blocks = StraightBlocks(6);
    blocks[0].fenceByte = 0x80;
    blocks[5].fenceByte = 0x83;
    support::PutTrackBlocks(track, blocks);
    BlockRun walk(track);
    // Record 19 is the last of block 4's four records (4 × 4 + 3); the other flags stay 0.
    walk.setFlag(19, c.flagOfRecord19);
    walk.convert();
    const Lines lines = walk.lines("Fence.obj");
    const Lines vertices = LinesStartingWith(lines, "v ");
    ASSERT_EQ(vertices.size(), 20u);
    EXPECT_EQ(vertices[0].substr(0, 12), "v -2.500000 ");
    // Only ThreeDO with flag 1 moves block 5's fence to column 8 at x -3.5; flag 2 and the PC
    // original keep it on column 7 at -2.5.
    EXPECT_EQ(vertices[10].substr(0, 12), c.secondFenceX) << support::EditionName(c.edition);
    if (c.edition == TrackEdition::ThreeDO) {
      // The first blank line follows block 0's edge lines, so the next two lines are its first
      // coordinates; on ThreeDO their third value is 1 instead of 0.
      EXPECT_EQ(After(lines, "", 2),
                (Lines{"vt 0.000000 1.000000 1.000000", "vt 0.000000 0.000000 1.000000"}));
      EXPECT_EQ(walk.text("Fence.mtl"),
                "# Fence mtl data\nnewmtl 3\nmap_Kd ThreeDOSceneryTextures\\Tex3.bmp\n");
    }
  }
}

}  // namespace
}  // namespace trackloom
