/*
 * Checks how the block walk reads track blocks into the run's tables: fence byte decoding, the
 * TRKD record layout per edition, ThreeDO's choice between two row-4 candidates, and its search
 * for the next block. It also checks how the walk ends: at the 600-block limit, at a cut file, at
 * another tag or at the end of the file. Damage is reported on standard error, which the walk
 * tests capture and search for the track name and byte offset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "block_run.h"
#include "scenery/block_writers.h"

namespace trackloom {
namespace {

using support::TrackBlockRecipe;
using support::TrackEdition;
using support::TrackImage;

TEST(FenceByte, DecodesSideBitsAndTexture) {
  struct Case {
    uint8_t byte;
    uint8_t bit7, bit6;
    int32_t texture;
  };
  // Each byte is paired with its expected side bits and texture; 0xC5, for example, sets both bits
  // with texture 5, and 0xC0 sets both with texture 0.
  const Case cases[] = {
      {0x90, 1, 0, 48}, {0x50, 0, 1, 48}, {0xC5, 1, 1, 5},
      {0x10, 0, 0, 48}, {0x3F, 0, 0, 63}, {0xC0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    TrackBlock block;
    DecodeFenceByte(c.byte, block);
    EXPECT_EQ(block.fenceBit7, c.bit7) << int{c.byte};
    EXPECT_EQ(block.fenceBit6, c.bit6) << int{c.byte};
    EXPECT_EQ(block.fenceTexture, c.texture) << int{c.byte};
  }
}

// The bytes of the block at `offset` of the track from `from`, `size` of them.
std::vector<uint8_t> Slice(const TrackImage& track, size_t offset, size_t from, size_t size) {
  const auto begin = track.bytes().begin() + static_cast<std::ptrdiff_t>(offset + from);
  return {begin, begin + static_cast<std::ptrdiff_t>(size)};
}
std::vector<uint8_t> Slice(const TrkdRecord& record, size_t from, size_t size) {
  const auto begin = record.bytes.begin() + static_cast<std::ptrdiff_t>(from);
  return {begin, begin + static_cast<std::ptrdiff_t>(size)};
}

class EveryEdition : public ::testing::TestWithParam<TrackEdition> {};

TEST_P(EveryEdition, CopiesBlocksIntoTheTablesAsStored) {
  const TrackEdition edition = GetParam();
  const bool threeDO = edition == TrackEdition::ThreeDO;
  TrackImage track(edition);
  auto blocks = StraightBlocks(2);
  blocks[0].number = 0x01020304;
  blocks[0].fenceByte = 0xC5;
  blocks[0].strips = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The end values have distinct bytes, so a reversed byte order is visible.
  blocks[0].triples = {{{0x11223344, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 0xA0B0C0D0}}};
  blocks[0].secondCandidate = {1, 2, 3};
  blocks[1].number = 1;
  blocks[1].strips = {20, 0, 0, 0, 0, 0, 0, 0, 0, 29};
  if (threeDO) blocks[0].tail = support::ThreeDOTrackCel(true, 6, true, 0x21);
  const auto offsets = support::PutTrackBlocks(track, blocks);

  BlockRun walk(track);
  walk.neutralFlags();
  walk.convert();

  const BlockTables& tables = walk.run->Blocks;
  ASSERT_EQ(tables.BlocksRead, 2);
  const TrkdRecord& record = tables.TrkdTable[0];
  const size_t at = offsets[0];
  // Record layout against offsets inside the block in the file: bytes 0-3 from 8, 4-13 from 14, 16
  // the fence byte, 24 + 132r for rows 0 to 3 from 48, 192, 336 and 480, 564-683 from 648 on PC or
  // 660 on ThreeDO, and 684 onward the four reference triples.
  EXPECT_EQ(Slice(record, 0, 4), Slice(track, at, 8, 4));
  EXPECT_EQ(Slice(record, 4, 10), Slice(track, at, 14, 10));
  EXPECT_EQ(record.bytes[16], 0xC5);
  for (size_t row = 0; row < 4; ++row) {
    const size_t rowAt[] = {48, 192, 336, 480};
    EXPECT_EQ(Slice(record, 24 + 132 * row, 132), Slice(track, at, rowAt[row], 132)) << row;
  }
  // On ThreeDO the 12 bytes at 624 are the first row-4 candidate, stored at 552, and they push the
  // following 120 bytes 12 further into the block; PC editions leave 552 to 563 zero.
  EXPECT_EQ(Slice(record, 564, 120), Slice(track, at, threeDO ? 660 : 648, 120));
  if (threeDO) {
    EXPECT_EQ(Slice(record, 552, 12), Slice(track, at, 624, 12));
  } else {
    EXPECT_EQ(Slice(record, 552, 12), std::vector<uint8_t>(12, 0));
  }
  // Reference triples: every value's bytes reversed against the file.
  const size_t tripleAt[] = {24, 180, 324, 468};
  for (size_t t = 0; t < 4; ++t) {
    for (size_t i = 0; i < 3; ++i) {
      auto stored = Slice(track, at, tripleAt[t] + 4 * i, 4);
      std::reverse(stored.begin(), stored.end());
      // Triples sit at 24 and then 12 bytes before rows 1 to 3 (180, 324, 468); each 4-byte value,
      // such as 0x11223344, lands at 684 + 12t + 4i with its bytes in the opposite order.
      EXPECT_EQ(Slice(record, 684 + 12 * t + 4 * i, 4), stored) << t << " " << i;
    }
  }
  // Unnamed bytes stay 0.
  EXPECT_EQ(Slice(record, 14, 2), std::vector<uint8_t>(2, 0));
  EXPECT_EQ(Slice(record, 17, 7), std::vector<uint8_t>(7, 0));

  // StripTextureTable is indexed [strip][block]: strips 0 and 9 of blocks 0 and 1.
  EXPECT_EQ(tables.StripTextureTable[0][0], 1);
  EXPECT_EQ(tables.StripTextureTable[9][0], 10);
  EXPECT_EQ(tables.StripTextureTable[0][1], 20);
  EXPECT_EQ(tables.StripTextureTable[9][1], 29);
  EXPECT_EQ(tables.FenceTextureTable[0], 0);  // sorted by the material writer
  // After that sort, index 0 holds 0 and block 0's fence texture 5 sits at index 999.
  EXPECT_EQ(tables.FenceTextureTable[999], 5);

  // CurrentBlock holds the last block in native order; its fence fields are those of block 0.
  const TrackBlock& last = walk.run->CurrentBlock();
  EXPECT_EQ(last.blockNumber, 1u);
  EXPECT_EQ(last.fenceBit7, 1);
  EXPECT_EQ(last.fenceTexture, 5);
  EXPECT_EQ(last.grid[2][3].x, blocks[1].grid[2][3].x);
  EXPECT_EQ(last.grid[4][10].z, blocks[1].grid[4][10].z);
  EXPECT_EQ(last.grid[4][0].y, blocks[1].grid[4][0].y);
}

// Names each instance after its edition; the empty string is returned only for a value outside the
// three cases.
INSTANTIATE_TEST_SUITE_P(Editions, EveryEdition,
                         ::testing::Values(TrackEdition::Original, TrackEdition::Special,
                                           TrackEdition::ThreeDO),
                         [](const auto& param) {
                           switch (param.param) {
                             case TrackEdition::Original:
                               return "Original";
                             case TrackEdition::Special:
                               return "Special";
                             case TrackEdition::ThreeDO:
                               return "ThreeDO";
                           }
                           return "";
                         });

TEST(ThreeDOBlocks, RowFourCandidateMustLieBeyondRowThree) {
  struct Case {
    uint32_t number;
    int32_t dx, dy, dz;
    bool second;
  };
  // Point (4, 0) is row 3's point 0 plus the deltas. Here block 100 keeps the first candidate
  // while block 101 with the same deltas takes the second, and a dx of 10 keeps the first. For
  // block 7 a dy or dz of 9, or a negative dy, takes the second, while a negative dx keeps the
  // first.
  const Case cases[] = {
      {100, 5, 10, 10, false}, {101, 5, 10, 10, true}, {101, 10, 10, 10, false},
      {7, 50, 9, 10, true},    {7, 50, 10, 9, true},   {7, -50, 10, 10, false},
      {7, 0, -20, 30, true},
  };
  for (const Case& c : cases) {
    TrackImage track(TrackEdition::ThreeDO);
    auto blocks = StraightBlocks(1);
    blocks[0].number = c.number;
    const support::GridPoint row3 = blocks[0].grid[3][0];
    blocks[0].grid[4][0] = {row3.x + c.dx, row3.y + c.dy, row3.z + c.dz};
    // A second candidate unlike any grid point, so the chosen one can be recognised.
    blocks[0].secondCandidate = {-7, -8, -9};
    const auto offsets = support::PutTrackBlocks(track, blocks);
    BlockRun walk(track);
    walk.convert();
    const BlockPoint got = walk.run->CurrentBlock().grid[4][0];
    const support::GridPoint want = c.second ? blocks[0].secondCandidate : blocks[0].grid[4][0];
    EXPECT_EQ(got.x, want.x) << c.number << " " << c.dx << " " << c.dy << " " << c.dz;
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    // The table keeps the first candidate either way.
    EXPECT_EQ(Slice(walk.run->Blocks.TrkdTable[0], 552, 12), Slice(track, offsets[0], 624, 12));
  }
}

TEST(ThreeDOBlocks, NextBlockIsTheNextTagOnTheWordGrid) {
  TrackImage track(TrackEdition::ThreeDO);
  auto blocks = StraightBlocks(3);
  // Block 0: a cel with its OFST chunk, then junk holding "TRKD" off the 4-byte grid.
  blocks[0].tail = support::ThreeDOTrackCel(true, 5, true, 0x21);
  // The junk puts TRKD two bytes in, off the 4-byte grid, so the walk has to pass over it and find
  // block 1 at its own tag.
  const std::vector<uint8_t> junk = {0x55, 0x55, 'T', 'R', 'K', 'D', 0x66, 0x66};
  blocks[0].tail.insert(blocks[0].tail.end(), junk.begin(), junk.end());
  // Block 1: a cel without PLUT; block 2: nothing after it.
  blocks[1].tail = support::ThreeDOTrackCel(false, 3, false, 0x31);
  blocks[1].strips[0] = 9;
  blocks[2].strips[0] = 11;
  support::PutTrackBlocks(track, blocks);

  BlockRun walk(track);
  walk.neutralFlags();
  walk.convert();
  const BlockTables& tables = walk.run->Blocks;
  EXPECT_EQ(tables.BlocksRead, 3);
  // Strip 0 textures 9 and 11 show that blocks 1 and 2 were read from their own records.
  EXPECT_EQ(tables.StripTextureTable[0][1], 9);
  EXPECT_EQ(tables.StripTextureTable[0][2], 11);
  EXPECT_EQ(walk.run->CurrentBlock().blockNumber, 2u);
  EXPECT_EQ(LinesStartingWith(walk.lines("Scenery.obj"), "o ").size(), 3u);
}

TEST(BlockWalk, StopsAfterSixHundredBlocks) {
  for (const int count : {600, 601}) {
    TrackImage track(TrackEdition::Original);
    auto blocks = StraightBlocks(count);
    blocks[599].strips[3] = 42;
    const auto offsets = support::PutTrackBlocks(track, blocks);
    // A NEXT tag right after the last block, 1364 bytes from its start, ends the 600-block track;
    // with 601 blocks the tag follows block 600, which is never read.
    track.putTag(offsets.back() + 1364, "NEXT");
    BlockRun walk(track);
    walk.neutralFlags();
    ::testing::internal::CaptureStderr();
    walk.convert();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(walk.run->Blocks.BlocksRead, 600) << count;
    // Block 599, the 600th, is the last one read.
    EXPECT_EQ(walk.run->Blocks.StripTextureTable[3][599], 42);
    EXPECT_EQ(LinesStartingWith(walk.lines("Scenery.obj"), "o ").size(), 600u);
    if (count == 600) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find("AL1.TRK"), std::string::npos) << errors;
      // With 601 blocks the message names the track and the offset where the unread block 600
      // starts.
      EXPECT_NE(errors.find(std::to_string(offsets[600])), std::string::npos) << errors;
    }
  }
}

TEST(BlockWalk, ExportsABlockCutShortAndStops) {
  for (const TrackEdition edition : {TrackEdition::Original, TrackEdition::ThreeDO}) {
    TrackImage track(edition);
    auto blocks = StraightBlocks(2);
    blocks[1].strips[0] = 7;
    const auto offsets = support::PutTrackBlocks(track, blocks);
    track.resize(offsets[1] + 500);  // inside row 3 of the second block
    BlockRun walk(track);
    walk.neutralFlags();
    ::testing::internal::CaptureStderr();
    walk.convert();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The cut block still counts and gets its object, with its first strip texture 7 read.
    EXPECT_EQ(walk.run->Blocks.BlocksRead, 2);
    EXPECT_EQ(walk.run->Blocks.StripTextureTable[0][1], 7);
    // The missing bytes read as zeros.
    EXPECT_EQ(walk.run->CurrentBlock().grid[4][10].x, 0);
    EXPECT_EQ(LinesStartingWith(walk.lines("Scenery.obj"), "o ").size(), 2u);
    EXPECT_NE(errors.find("AL1.TRK"), std::string::npos);
    // The message gives the file's new end, offsets[1] + 500.
    EXPECT_NE(errors.find(std::to_string(offsets[1] + 500)), std::string::npos) << errors;
  }
}

TEST(BlockWalk, TrackCutAnywhereGivesTheBlocksBeforeTheCut) {
  for (const TrackEdition edition : {TrackEdition::Special, TrackEdition::ThreeDO}) {
    TrackImage whole(edition);
    auto blocks = StraightBlocks(2);
    blocks[0].fenceByte = 0xC3;
    blocks[0].number = 0;  // with an empty row 4: the following block's first row is wanted
    blocks[0].grid[4][0] = {0, 0, 0};
    blocks[0].grid[4][1].x = 0;
    if (edition == TrackEdition::ThreeDO) {
      blocks[0].tail = support::ThreeDOTrackCel(true, 3, true, 0x21);
    }
    const auto offsets = support::PutTrackBlocks(whole, blocks);
    const size_t end = whole.size();
    // Cuts every 11 bytes from the first block's tag to the end, each on a fresh copy of the whole
    // image.
    for (size_t cut = offsets[0]; cut < end; cut += 11) {
      TrackImage track = whole;
      track.resize(cut);
      BlockRun walk(track);
      ::testing::internal::CaptureStderr();
      walk.convert();
      const std::string errors = ::testing::internal::GetCapturedStderr();
      // A block counts once its 4-byte tag is complete: a cut at offsets[0] + 3 reads none, and a
      // cut at offsets[1] + 4 reads two.
      const int32_t expected = cut < offsets[0] + 4 ? 0 : cut < offsets[1] + 4 ? 1 : 2;
      EXPECT_EQ(walk.run->Blocks.BlocksRead, expected) << cut;
      // Only a cut through the bytes a block uses (all but the PC blocks' last 596) is damage.
      const size_t used = edition == TrackEdition::ThreeDO ? 780 : 768;
      const bool damaged = (cut >= offsets[0] + 4 && cut < offsets[0] + used) ||
                           (cut >= offsets[1] + 4 && cut < offsets[1] + used);
      EXPECT_EQ(errors.find("track block at offset") != std::string::npos, damaged)
          << cut << errors;
    }
  }
}

TEST(BlockWalk, EndsQuietlyAtAnotherTagOrTheEndOfTheFile) {
  struct Case {
    TrackEdition edition;
    bool trailingTag;
  };
  for (const Case c : {Case{TrackEdition::Special, true}, Case{TrackEdition::Special, false},
                       Case{TrackEdition::ThreeDO, false}}) {
    TrackImage track(c.edition);
    const auto offsets = support::PutTrackBlocks(track, StraightBlocks(2));
    // A different tag directly after the last block.
    if (c.trailingTag) track.putTag(offsets[1] + 1364, "OBJS");
    BlockRun walk(track);
    walk.neutralFlags();
    ::testing::internal::CaptureStderr();
    walk.convert();
    // Neither ending writes anything to standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(walk.run->Blocks.BlocksRead, 2);
  }
}

TEST(BlockWalk, TrackWithoutBlocksStillGetsItsHeaders) {
  TrackImage track(TrackEdition::Original);
  track.resize(1000);  // the block section lies beyond the end
  BlockRun walk(track);
  walk.convert();
  EXPECT_EQ(walk.run->Blocks.BlocksRead, 0);
  // The first 35 characters are the three header lines, the third of them empty.
  EXPECT_EQ(walk.text("Scenery.obj").substr(0, 35), "# Scenery data\nmtllib Scenery.mtl\n\n");
  // With no blocks, each fence file holds only its header line.
  EXPECT_EQ(walk.text("Fence.obj"), "# Fence data\n");
  EXPECT_EQ(walk.text("Fence.mtl"), "# Fence mtl data\n");
}

}  // namespace
}  // namespace trackloom
