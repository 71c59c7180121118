/*
 * Checks the pieces of a reversed track built from a run, and the writer that joins them. A run
 * filled by RunWithRoad or by hand goes through CollectTables, which may swap one road record in
 * the run itself. The collected tables then feed BuildVirtualRoadPiece, BuildObjectsPiece,
 * AppendBlock and BuildReferencePoints, while BuildHeaderArea works from cel sizes alone. Each
 * test compares bytes at fixed offsets with what the helpers predict, reading words big-endian
 * through Be32. The writer tests run InvertedTrackWriter on disk and expect a joined file made of
 * headers, road, objects and blocks laid end to end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

#include "core/run.h"
#include "inversion/inversion.h"
#include "support/road_builder.h"
#include "support/track_image.h"
#include "textures/texture_files.h"

namespace trackloom {
namespace {

using namespace inversion;

// Reads four bytes at offset as one big-endian word, the order the pieces store their words in;
// bytes 0x00 0x00 0x02 0x08 give 0x208. The caller keeps offset + 4 within data, as operator[]
// checks nothing.
uint32_t Be32(const std::vector<uint8_t>& data, size_t offset) {
  return (uint32_t{data[offset]} << 24) | (uint32_t{data[offset + 1]} << 16) |
         (uint32_t{data[offset + 2]} << 8) | uint32_t{data[offset + 3]};
}

// Copies count bytes from offset so a stretch compares with EXPECT_EQ as a vector; offset + count
// must not pass the end of data.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, size_t offset, size_t count) {
  return {data.begin() + static_cast<std::ptrdiff_t>(offset),
          data.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

// Byte i is seed + 7 × i, wrapping at 256, so Pattern(1000, 9) starts 9, 16, 23; since 7 and 256
// share no factor the bytes repeat only every 256 positions, and a misplaced stretch shows.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

// A road record with barriers and a recognisable position.
RoadRecord MakeRecord(int n, uint8_t barrierLeft = 10, uint8_t barrierRight = 12) {
  // Starts from all-zero bytes so only the fields set below are nonzero; bytes 2 and 3 are the two
  // barrier distances that decide whether a record is kept.
  RoadRecord record;
  record.Bytes = {};
  record.Bytes[2] = barrierLeft;
  record.Bytes[3] = barrierRight;
  // Bytes 8 to 19 are the three position fields; n × 16 + b makes every byte differ, so record 7
  // holds 120 to 131 and a reversal inside a field is visible.
  for (size_t b = 8; b < 20; ++b) record.Bytes[b] = static_cast<uint8_t>(n * 16 + b);
  // Byte 35, the last of the 36, carries the low eight bits of the index so a record can be found
  // again in the piece after compaction.
  record.Bytes[35] = static_cast<uint8_t>(n);
  record.RecordNumber = n + 1;
  return record;
}

// A track of `records` road records ending in a terminating record; RoadEnd as the reader sets it.
std::unique_ptr<trackloom::Run> RunWithRoad(int records) {
  auto run = std::make_unique<trackloom::Run>();
  for (int n = 0; n < records; ++n) run->Road.RoadRecords[n] = MakeRecord(n);
  // The last record gets barriers 0 and 0 and ends the road; with records = 9 it sits at index 9,
  // RoadEnd becomes 10 and RoadCount 9.
  run->Road.RoadRecords[records] = MakeRecord(records, 0, 0);
  run->Road.RoadEnd = records + 1;
  run->Road.RoadCount = records;
  return run;
}

TEST(InvertedRoad, SwapsTheLastButOneRecordAndCompactsTheRecords) {
  // The swapped record is RoadEnd − 3, here 10 − 3 = 7, which is why record 7 is saved before
  // CollectTables runs.
  auto run = RunWithRoad(9);  // RoadEnd = 10
  const RoadRecord before = run->Road.RoadRecords[7];
  // CollectTables changes the run: the swap is made in Road.RoadRecords itself, so later reads of
  // the run see it.
  const CollectedTables tables = CollectTables(*run);
  const std::vector<uint8_t> piece = BuildVirtualRoadPiece(tables.roadRecords);

  // 2400 slots of 36 bytes, however many records the track has.
  ASSERT_EQ(piece.size(), 86400u);
  // The swap stays in the road table: PosX, PosY, PosZ of record 7, each reversed on its own.
  const auto& swapped = run->Road.RoadRecords[7].Bytes;
  // Fields start at 8, 12 and 16, and byte b of a field must equal byte 3 − b of the saved record,
  // so 120 to 123 become 123 to 120.
  for (size_t field = 8; field < 20; field += 4) {
    for (size_t b = 0; b < 4; ++b) EXPECT_EQ(swapped[field + b], before.Bytes[field + 3 - b]);
  }
  // The piece holds the swapped bytes, so the swap is done before the piece is built.
  EXPECT_EQ(Slice(piece, 7 * 36, 36), std::vector<uint8_t>(swapped.begin(), swapped.end()));
  for (int n = 0; n < 9; ++n) EXPECT_EQ(piece[static_cast<size_t>(n) * 36 + 35], n);
  // Nothing from slot 9 on: the barrier-less terminator at index 9 does not appear, though its
  // position bytes are nonzero.
  EXPECT_TRUE(std::all_of(piece.begin() + 9 * 36, piece.end(), [](uint8_t b) { return b == 0; }));

  // A record with no barriers in the middle of the table is skipped, the rest move up.
  run->Road.RoadRecords[3].Bytes[2] = run->Road.RoadRecords[3].Bytes[3] = 0;
  const std::vector<uint8_t> compact = BuildVirtualRoadPiece(CollectTables(*run).roadRecords);
  // Slot 3 now holds record 4: the gap closes and every later record moves one slot up.
  EXPECT_EQ(compact[3 * 36 + 35], 4);
  // A record with only one barrier distance is an ordinary record.
  run->Road.RoadRecords[3].Bytes[3] = 5;
  // With distances 0 and 5 the record counts again and slot 3 is record 3, so a record is skipped
  // only when both distances are zero.
  EXPECT_EQ(BuildVirtualRoadPiece(CollectTables(*run).roadRecords)[3 * 36 + 35], 3);
}

TEST(InvertedRoad, NoSwapBelowThreeAndAFullRoadKeepsRecordsUpTo2397) {
  // RoadEnd 0, 1 and 2 leave no record three places back, so nothing is swapped and the records
  // must stay as MakeRecord built them.
  for (int32_t roadEnd : {0, 1, 2}) {
    EXPECT_FALSE(SwappedRecordIndex(roadEnd).has_value()) << roadEnd;
    auto run = std::make_unique<trackloom::Run>();
    for (int n = 0; n < 3; ++n) run->Road.RoadRecords[n] = MakeRecord(n);
    run->Road.RoadEnd = roadEnd;
    // The tables are discarded; the call is made only for what it does to the run.
    CollectTables(*run);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(run->Road.RoadRecords[n].Bytes, MakeRecord(n).Bytes);
  }
  // The smallest RoadEnd that swaps: 3 − 3 gives record 0.
  EXPECT_EQ(SwappedRecordIndex(3), 0u);

  auto full = std::make_unique<trackloom::Run>();
  for (int n = 0; n < 2400; ++n) full->Road.RoadRecords[n] = MakeRecord(n);
  // RoadEnd 0 means no swap, so only the record limit of the piece is exercised, with all 2400
  // slots filled.
  full->Road.RoadEnd = 0;
  full->Road.RoadCount = 2400;
  const std::vector<uint8_t> piece = BuildVirtualRoadPiece(CollectTables(*full).roadRecords);
  ASSERT_EQ(piece.size(), 86400u);
  // Only records 0 to 2397 are kept, 2398 × 36 = 86328 bytes; record 2397 has byte 35 = 2397 &
  // 0xFF = 93 and left barrier 10.
  EXPECT_EQ(piece[2397 * 36 + 35], 2397 & 0xFF);
  EXPECT_EQ(piece[2397 * 36 + 2], 10);
  // The last 72 bytes, two slots, stay zero although records 2398 and 2399 exist.
  EXPECT_TRUE(
      std::all_of(piece.begin() + 2398 * 36, piece.end(), [](uint8_t b) { return b == 0; }));
}

TEST(InvertedObjects, LaysOutTriplesDescriptorsAndRefnodes) {
  auto run = std::make_unique<trackloom::Run>();
  ObjectTables& objects = run->Objects;
  // Entry k holds its low byte, high byte and the marker 0xAB, so an entry out of place tells
  // which it is.
  for (size_t k = 0; k < objects.TripleTable.size(); ++k) {
    objects.TripleTable[k] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 0xAB};
  }
  // Width, Height, SceneryType, SceneryFlags, rID, rID2, byte 6, 0, A, B, C, kept byte, 0.
  objects.DescriptorCopies[5] = {1, 2, 3, 4, 5, 6, 7, 0, 0x81, 0x82, 0x91, 0x92, 0xA1, 0xA2, 15, 0};
  // Refnode 999, the last of 1000, checks the end of the table; each field gets distinct bytes so
  // their order in the piece can be read off.
  RefnodeEntry& node = objects.RefnodeTable[999];
  node.roadRecordNumber = {0x00, 0x00, 0x00, 0xFA};
  // Bitmap and angle each get one byte in the piece; only the low bytes 0x07 and 0x40 are
  // expected.
  node.bitmap = 0x0107;
  node.angle = 0x0240;
  node.word = {0xDE, 0xAD, 0xBE, 0xEF};
  node.offsetX = {0x11, 0x12};
  node.offsetY = {0x21, 0x22};
  node.offsetZ = {0x31, 0x32};

  const std::vector<uint8_t> piece = BuildObjectsPiece(CollectTables(*run).view());
  // Layout: 600 triples × 3 = 1800 bytes, descriptor and refnode counts at 1800 and 1804, the OBJS
  // mark, a length, a zero word, 64 descriptors of 16 bytes from 1820, 1000 refnodes of 16 bytes
  // from 2844 to 18844, then 304 zero bytes.
  ASSERT_EQ(piece.size(), 19148u);
  // Entries 1 to 600 of the three-byte table; entry 0 is not written.
  EXPECT_EQ(Slice(piece, 0, 3), (std::vector<uint8_t>{1, 0, 0xAB}));
  // Entry 600 is 0x258, giving low byte 0x58 and high byte 2; it ends the triple table at 1800.
  EXPECT_EQ(Slice(piece, 1797, 3), (std::vector<uint8_t>{0x58, 2, 0xAB}));
  EXPECT_EQ(Be32(piece, 1800), 64u);
  EXPECT_EQ(Be32(piece, 1804), 1000u);
  EXPECT_EQ(Slice(piece, 1808, 4), (std::vector<uint8_t>{'O', 'B', 'J', 'S'}));
  // The length runs from the OBJS mark to the end of the refnodes: 18844 − 1808 = 17036, that is
  // 12 header bytes, 64 × 16 and 1000 × 16.
  EXPECT_EQ(Be32(piece, 1812), 17036u);
  EXPECT_EQ(Be32(piece, 1816), 0u);
  // Descriptor 5 is reordered: input byte 3, then 2, 4, 5, a zero, byte 0, byte 6, bytes 8 to 13,
  // byte 1, byte 14 and a zero.
  EXPECT_EQ(
      Slice(piece, 1820 + 5 * 16, 16),
      (std::vector<uint8_t>{4, 3, 5, 6, 0, 1, 7, 0x81, 0x82, 0x91, 0x92, 0xA1, 0xA2, 2, 15, 0}));
  // Refnode 999 sits at 2844 + 999 × 16 = 18828: record number, the low bytes of bitmap and angle,
  // the word and the three offsets, in that order.
  EXPECT_EQ(Slice(piece, 2844 + 999 * 16, 16),
            (std::vector<uint8_t>{0, 0, 0, 0xFA, 0x07, 0x40, 0xDE, 0xAD, 0xBE, 0xEF, 0x11, 0x12,
                                  0x21, 0x22, 0x31, 0x32}));
  EXPECT_TRUE(std::all_of(piece.begin() + 18844, piece.end(), [](uint8_t b) { return b == 0; }));
}

// TrkdTable bytes for 600 blocks, each byte telling its block.
std::vector<uint8_t> PatternedTrkd() {
  // Byte o of block b is b × 5 + o × 3 + 1, wrapping at 256, so a byte taken from the wrong block
  // or offset is caught.
  std::vector<uint8_t> trkd(kMaxTrackBlocks * TrkdRecord::kSize);
  for (size_t b = 0; b < kMaxTrackBlocks; ++b) {
    for (size_t o = 0; o < TrkdRecord::kSize; ++o) {
      trkd[b * TrkdRecord::kSize + o] = static_cast<uint8_t>(b * 5 + o * 3 + 1);
    }
  }
  return trkd;
}

// Gives count bytes of block b from offset, or count zeros when b is below 0 or from 600 on, as
// the expectations need for blocks outside the table.
std::vector<uint8_t> TrkdSlice(const std::vector<uint8_t>& trkd, long long b, size_t offset,
                               size_t count) {
  if (b < 0 || b >= 600) return std::vector<uint8_t>(count, 0);
  return Slice(trkd, static_cast<size_t>(b) * TrkdRecord::kSize + offset, count);
}

// Builds one block into a fresh vector, turning the optional vector into the optional span or
// nullopt that AppendBlock is called with.
std::vector<uint8_t> Block(const std::vector<uint8_t>& trkd, size_t i,
                           std::optional<std::vector<uint8_t>> cel) {
  std::vector<uint8_t> out;
  if (cel) {
    AppendBlock(out, trkd, i, std::span<const uint8_t>(*cel));
  } else {
    AppendBlock(out, trkd, i, std::nullopt);
  }
  return out;
}

TEST(InvertedBlocks, BlockImagesTakeTheirFirstPointByTheFilesBlock) {
  const std::vector<uint8_t> trkd = PatternedTrkd();
  for (size_t i : {size_t{0}, size_t{100}, size_t{101}, size_t{595}}) {
    SCOPED_TRACE(i);
    // With no cel the content is 8672 bytes: TRKD, length and index in 12 bytes, 13 images of 600,
    // 5 of 156 and an 80-byte cel header.
    const std::vector<uint8_t> block = Block(trkd, i, std::nullopt);
    EXPECT_EQ(Slice(block, 0, 4), (std::vector<uint8_t>{'T', 'R', 'K', 'D'}));
    EXPECT_EQ(Be32(block, 4), 8672u);
    EXPECT_EQ(Be32(block, 8), i);
    for (size_t j = 0; j < 13; ++j) {
      const auto b = static_cast<long long>(i + j);
      // Image j, for block i + j, lies at 12 + 600 × j: a zero, trkd byte 16, trkd bytes 4 to 13,
      // a 12-byte first point, then four rows of 12 zero bytes and 132 trkd bytes.
      const size_t image = 12 + 600 * j;
      EXPECT_EQ(block[image], 0);
      EXPECT_EQ(block[image + 1], TrkdSlice(trkd, b, 16, 1)[0]);
      EXPECT_EQ(Slice(block, image + 2, 10), TrkdSlice(trkd, b, 4, 10));
      // The first point's source depends on i, not b: up to file block 100 each image uses bytes
      // 24 to 35 of its own block, from 101 the 12 bytes at 552 of the block before, right after
      // its fourth row (24 + 4 × 132); so i = 100, j = 12 reads block 112 and i = 101, j = 0 reads
      // block 100.
      const auto first = i <= 100 ? TrkdSlice(trkd, b, 24, 12) : TrkdSlice(trkd, b - 1, 552, 12);
      EXPECT_EQ(Slice(block, image + 12, 12), first);
      for (size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(Slice(block, image + 24 + 144 * row, 12), std::vector<uint8_t>(12, 0));
        EXPECT_EQ(Slice(block, image + 36 + 144 * row, 132),
                  TrkdSlice(trkd, b, 24 + 132 * row, 132));
      }
    }
    // The short images cover blocks i + 1 down to i − 3; for i = 0 the last three fall below 0 and
    // read as zeros, and for i = 595 the long images run to block 607.
    const long long rowBlocks[5] = {1, 0, -1, -2, -3};
    for (size_t j = 0; j < 5; ++j) {
      const auto b = static_cast<long long>(i) + rowBlocks[j];
      // Short images follow at 12 + 7800, 156 bytes each: two zeros, trkd bytes 4 to 13, twelve
      // zeros and the first 132-byte row.
      const size_t image = 12 + 7800 + 156 * j;
      EXPECT_EQ(Slice(block, image, 2), std::vector<uint8_t>(2, 0));
      EXPECT_EQ(Slice(block, image + 2, 10), TrkdSlice(trkd, b, 4, 10));
      EXPECT_EQ(Slice(block, image + 12, 12), std::vector<uint8_t>(12, 0));
      EXPECT_EQ(Slice(block, image + 24, 132), TrkdSlice(trkd, b, 24, 132));
    }
  }
}

TEST(InvertedBlocks, CelHeaderAndCelDataFollowTheRowImages) {
  const std::vector<uint8_t> trkd = PatternedTrkd();
  const std::vector<uint8_t> cel = Pattern(1000, 9);
  const std::vector<uint8_t> block = Block(trkd, 7, cel);
  // The cel header starts after 12 + 13 × 600 + 5 × 156 = 8592 bytes.
  const size_t header = 12 + 7800 + 780;
  // The three 12-byte entries come from blocks i + 12, i + 20 and i + 22, here 19, 27 and 29, at
  // offsets 24, 96 and 24.
  EXPECT_EQ(Slice(block, header, 12), TrkdSlice(trkd, 19, 24, 12));
  EXPECT_EQ(Slice(block, header + 12, 12), TrkdSlice(trkd, 27, 24 + 72, 12));
  EXPECT_EQ(Slice(block, header + 24, 12), TrkdSlice(trkd, 29, 24, 12));
  EXPECT_EQ(Slice(block, header + 36, 12), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(Slice(block, header + 48, 8),
            (std::vector<uint8_t>{0x00, 0x4E, 0x10, 0x00, 0x00, 0x2D, 0xE0, 0x00}));
  EXPECT_EQ(Slice(block, header + 56, 16), std::vector<uint8_t>(16, 0x11));
  EXPECT_EQ(Slice(block, header + 72, 4), (std::vector<uint8_t>{1, 0, 1, 0}));
  // The size word holds the cel's own size, 1000, not the length of the cel data after it.
  EXPECT_EQ(Be32(block, header + 76), 1000u);
  EXPECT_EQ(Slice(block, header + 80, 1000), cel);
  // The word read at the end of the file: a whole-word cel repeats its last word.
  EXPECT_EQ(Slice(block, header + 1080, 4), Slice(cel, 996, 4));
  // Past the extra word the block is zero up to its slot.
  EXPECT_TRUE(
      std::all_of(block.begin() + header + 1084, block.end(), [](uint8_t b) { return b == 0; }));

  // The cel header names blocks beyond 599 as all-zero blocks.
  const std::vector<uint8_t> last = Block(trkd, 590, cel);
  // Block 590 would take entries from 602, 610 and 612, all past 599.
  EXPECT_EQ(Slice(last, header, 48), std::vector<uint8_t>(48, 0));

  // A cel that ends inside a word is completed with zeros; an empty cel gives one zero word.
  const std::vector<uint8_t> odd = Pattern(1001, 3);
  const std::vector<uint8_t> withOdd = Block(trkd, 7, odd);
  EXPECT_EQ(Slice(withOdd, header + 80, 1001), odd);
  // 1001 bytes end one byte into a word; three zeros complete it and no word is repeated, so the
  // data is 1004 bytes, as for 1000.
  EXPECT_EQ(Slice(withOdd, header + 1081, 3), std::vector<uint8_t>(3, 0));
  const std::vector<uint8_t> empty = Block(trkd, 7, std::vector<uint8_t>{});
  EXPECT_EQ(Be32(empty, header + 76), 0u);
  // An empty cel still gets one data word, so size word and data word are both zero.
  EXPECT_EQ(Be32(empty, header + 80), 0u);
}

TEST(InvertedBlocks, SlotsLengthsAndBlockSizes) {
  // cel is the cel size or nullopt for no cel file; slot is the bytes the block takes in the
  // track, length the word at offset 4.
  struct Case {
    std::optional<size_t> cel;
    int32_t slot, length;
  };
  // Length is 8672 plus the cel size; the slot must hold 8672 plus the size rounded down to a word
  // plus one word, so 3612 needs 12288 = 0x3000 and 5663 needs 14336 = 0x3800, each filling its
  // slot exactly, and one byte more takes the next slot.
  const Case cases[] = {
      {std::nullopt, 0x3000, 8672},  // no cel file
      {0, 0x3000, 8672},             // an empty cel file
      {1000, 0x3000, 9672},
      {1001, 0x3000, 9673},
      {3612, 0x3000, 12284},
      {3615, 0x3000, 12287},
      // The cel data is one word longer than the cel: 3616 bytes of cel no longer fit.
      {3616, 0x3800, 12288},
      {5000, 0x3800, 13672},
      {5663, 0x3800, 14335},
      {5664, 0x4000, 14336},
  };
  const std::vector<uint8_t> trkd = PatternedTrkd();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cel ? static_cast<long long>(*c.cel) : -1);
    // No cel and an empty cel both count as size 0, so BlockSlot and BlockLength treat them alike.
    const auto size = static_cast<uint32_t>(c.cel.value_or(0));
    EXPECT_EQ(BlockSlot(size), c.slot);
    EXPECT_EQ(BlockLength(size), c.length);
    const auto cel = c.cel ? std::optional(Pattern(*c.cel, 1)) : std::nullopt;
    const std::vector<uint8_t> block = Block(trkd, 3, cel);
    // Header and body fill the block's slot exactly, so the offsets in the header area hold.
    EXPECT_EQ(block.size(), static_cast<size_t>(c.slot));
    EXPECT_EQ(Be32(block, 4), static_cast<uint32_t>(c.length));
  }
}

TEST(InvertedHeaders, TotalsOffsetsAndFixedWords) {
  // Only block 0 has a cel; the rest have length 8672 and slot 0x3000.
  std::vector<uint32_t> celSizes(600, 0);
  celSizes[0] = 5000;  // slot 0x3800, length 13672
  const std::vector<uint8_t> area = BuildHeaderArea(celSizes);
  // 5044 bytes are 1261 big-endian words, read by index through word().
  ASSERT_EQ(area.size(), 5044u);
  auto word = [&](size_t w) { return Be32(area, 4 * w); };

  EXPECT_EQ(word(0), 14u);
  EXPECT_EQ(word(1), 0x208u);
  EXPECT_EQ(word(2), 0x60000u);
  for (size_t w = 3; w <= 8; ++w) EXPECT_EQ(word(w), 0u);
  // Word 9 sums all 600 slots: 0x3800 for block 0 and 599 × 0x3000.
  EXPECT_EQ(word(9), 0x3800u + 599u * 0x3000u);
  EXPECT_EQ(word(10), 1u);
  EXPECT_EQ(word(11), 0u);

  // 13672 + 12 x 8672 = 117736 stays within 118432; the next block passes it and restarts at 0.
  EXPECT_EQ(word(12), 13672u);
  EXPECT_EQ(word(24), 117736u);
  EXPECT_EQ(word(25), 0u);
  // Block 13 passes the limit and is recorded as 0, not its length; block 14 counts on from 0, so
  // word 26 is 8672.
  EXPECT_EQ(word(26), 8672u);

  // Words 611 to 1210 hold each block's offset in the joined track; block 0 starts at 0x1B000 =
  // 110592 = 5044 + 86400 + 19148, right after headers, road piece and objects piece.
  EXPECT_EQ(word(611), 0x1B000u);
  // Each offset adds the slot of the block before, so block 1 starts 0x3800 after block 0.
  EXPECT_EQ(word(612), 0x1B000u + 0x3800u);
  EXPECT_EQ(word(1210), 0x1B000u + 0x3800u + 598u * 0x3000u);
  EXPECT_EQ(word(1211), 0xFFu);
  for (size_t w = 1212; w <= 1243; ++w) EXPECT_EQ(word(w), 0xFFFFFFFFu);
  for (size_t w = 1244; w <= 1259; ++w) EXPECT_EQ(word(w), 0u);
  EXPECT_EQ(word(1260), 0x3Fu);
}

TEST(InvertedHeaders, LimitChangesAlongTheTrack) {
  // Every block 20000 bytes long: the totals restart whenever they pass the stretch's limit.
  const std::vector<uint32_t> celSizes(600, 20000 - 8672);
  const std::vector<uint8_t> area = BuildHeaderArea(celSizes);
  // Totals are words 12 + k, one per block from 0 to 598.
  auto total = [&](size_t k) { return Be32(area, 4 * (12 + k)); };
  // Limit 118432 up to block 248: 5 x 20000 fit, the sixth restarts.
  EXPECT_EQ(total(4), 100000u);
  EXPECT_EQ(total(5), 0u);
  // From block 249 to 279 the limit is 114688; blocks 280 and 281 keep it.
  uint32_t r = 0;
  // Replays the rule the header follows: add the block's length, and once the sum passes the limit
  // record 0 and count on from there.
  for (size_t k = 0; k <= 281; ++k) {
    int64_t limit = 118432;
    if (k >= 249) limit = 0x1C000;
    r += 20000;
    if (r > limit) r = 0;
    ASSERT_EQ(total(k), r) << k;
  }
  // 282 and 283 allow 69632, 284 keeps it, from 285 to 399 98304; after 399 that limit stays.
  for (size_t k = 282; k <= 598; ++k) {
    const int64_t limit = k <= 284 ? 0x11000 : 0x18000;
    r += 20000;
    if (r > limit) r = 0;
    ASSERT_EQ(total(k), r) << k;
  }
}

TEST(InvertedReferencePoints, ReadsTripleOneAsHeldAndNegatesTheThirdValue) {
  // An all-zero table, so every point but block 1's is zero.
  std::vector<uint8_t> trkd(kMaxTrackBlocks * TrkdRecord::kSize, 0);
  // Block 1: triple 1 holds 1500000, -2000000, 3000000 with the bytes reversed against a 3DO file,
  // that is little-endian.
  const int32_t values[3] = {1500000, -2000000, 3000000};
  for (size_t axis = 0; axis < 3; ++axis) {
    const auto v = static_cast<uint32_t>(values[axis]);
    for (size_t b = 0; b < 4; ++b) {
      // Each value is written low byte first at 696 + 4 × axis in block 1.
      trkd[TrkdRecord::kSize + 696 + 4 * axis + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  // One line per block; values are scaled so 1500000 prints as 1.500000, and the third is negated,
  // which turns block 0's zero into -0.000000.
  const std::string text = BuildReferencePoints(trkd);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 600);
  // 63 characters cover the first two lines, 30 and 31 long, and the start of the third.
  EXPECT_EQ(text.substr(0, 63),
            "v 0.000000 0.000000 -0.000000\n"
            "v 1.500000 -2.000000 -3.000000\n"
            "v ");
}

TEST(InvertedTrackWriter, WritesThePiecesAndJoinsThemAtTheTrackOffsets) {
  support::ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  ::mkdir("Inverted_track", 0777);
  ::mkdir("TRDKcels3DO", 0777);
  // Block 0 gets a 1000-byte cel (slot 0x3000), block 2 a 5000-byte one (slot 0x3800); every other
  // block has no cel file.
  const std::vector<uint8_t> cel0 = Pattern(1000, 1);
  const std::vector<uint8_t> cel2 = Pattern(5000, 2);
  ASSERT_TRUE(support::WriteFile("TRDKcels3DO/TRKD0", cel0));
  ASSERT_TRUE(support::WriteFile("TRDKcels3DO/TRKD2", cel2));

  // RoadEnd becomes 41, so record 38 is the swapped one.
  auto run = RunWithRoad(40);
  run->TrackPrefix = "AL1";
  for (size_t b = 0; b < 3; ++b) run->Blocks.TrkdTable[b].bytes.fill(static_cast<uint8_t>(b + 1));
  // Byte 2 of descriptor 0 goes to byte 1 of its piece entry and marks where descriptor 0 lands in
  // the join.
  run->Objects.DescriptorCopies[0][2] = 6;
  InvertedTrackWriter(*run);
  // No output failed, so lost stays false; a failed piece sets it, as the last test shows.
  EXPECT_FALSE(run->Outputs.lost);

  const auto headers = support::ReadFile("Inverted_track/Headers");
  const auto road = support::ReadFile("Inverted_track/VirtualRoad");
  const auto objects = support::ReadFile("Inverted_track/TrafficAndObjects");
  const auto blocks = support::ReadFile("Inverted_track/TRKD");
  const auto joined = support::ReadFile("Inverted_track/AL1_reversed.trk");
  EXPECT_EQ(headers.size(), 5044u);
  EXPECT_EQ(road.size(), 86400u);
  EXPECT_EQ(objects.size(), 19148u);
  // 0x3000 for block 0 (length 9672), 0x3000 for block 1, 0x3800 for block 2 and 597 × 0x3000 for
  // the rest.
  EXPECT_EQ(blocks.size(), 0x3000u + 0x3000u + 0x3800u + 597u * 0x3000u);
  std::vector<uint8_t> expected = headers;
  for (const auto* piece : {&road, &objects, &blocks}) {
    expected.insert(expected.end(), piece->begin(), piece->end());
  }
  // The joined file is exactly the four pieces end to end, in this order.
  EXPECT_EQ(joined, expected);
  const std::string points = scratch.text("refPoints024.obj");
  // The reference points go outside Inverted_track, one line per block.
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 600);
  // Only the pieces and the joined track remain.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("Inverted_track")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AL1_reversed.trk", "Headers", "TRKD",
                                             "TrafficAndObjects", "VirtualRoad"}));

  // The track's sections where a 3DO track keeps them.
  ASSERT_GE(joined.size(), 0x1B000u + 3 * 0x3000u);
  // Sections start at 0 (headers), 5044 (road), 91444 (objects), 93244 (descriptor count), 94288
  // (refnodes) and 0x1B000 (blocks).
  EXPECT_EQ(Be32(joined, 0), 14u);
  EXPECT_EQ(Slice(joined, 5044, 36), Slice(road, 0, 36));
  // Record 38 = RoadEnd - 3 with its position swapped.
  EXPECT_EQ(joined[5044 + 38 * 36 + 8], MakeRecord(38).Bytes[11]);
  EXPECT_EQ(joined[5044 + 37 * 36 + 8], MakeRecord(37).Bytes[8]);
  EXPECT_EQ(Be32(joined, 93244), 64u);
  EXPECT_EQ(joined[93244 + 20 + 1], 6);  // descriptor 0's SceneryType
  EXPECT_EQ(Be32(joined, 94288 + 16 * 999), 0u);
  for (size_t m = 0; m < 4; ++m) {
    // Each offset word in the header area must land on the TRKD mark of block m, tying headers to
    // blocks.
    const uint32_t offset = Be32(joined, 4 * (611 + m));
    SCOPED_TRACE(m);
    EXPECT_EQ(Slice(joined, offset, 4), (std::vector<uint8_t>{'T', 'R', 'K', 'D'}));
    EXPECT_EQ(Be32(joined, offset + 8), m);
  }
  EXPECT_EQ(Be32(joined, 4 * 611), 110592u);
  // 9672 is 8672 plus block 0's 1000-byte cel.
  EXPECT_EQ(Be32(joined, 0x1B000 + 4), 9672u);
  // Block 0's cel follows its cel header; block 1 has none.
  EXPECT_EQ(Slice(joined, 0x1B000 + 12 + 8580 + 80, 1000), cel0);
  // Block 1 starts one 0x3000 slot later with the no-cel length.
  EXPECT_EQ(Be32(joined, 0x1B000 + 0x3000 + 4), 8672u);
}

// A cel the run cut from the track goes into the rebuilt track as the run keeps it, a stretch of
// the track file: not read back from the disk, and still there once the run's track is replaced.
TEST(InvertedTrackWriter, TakesTheCelsCutFromTheTrackFromTheRunEvenOnceTheTrackIsReplaced) {
  support::ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  ::mkdir("Inverted_track", 0777);
  ::mkdir("TRDKcels3DO", 0777);
  const std::vector<uint8_t> track = Pattern(3000, 5);
  ASSERT_TRUE(support::WriteFile("AL1.trk", track));
  auto run = RunWithRoad(5);
  run->TrackPrefix = "AL1";
  // The track must be read in full so subspan(100, 1000) lies within its 3000 bytes.
  ASSERT_TRUE(run->TrackFile.read("AL1.trk").complete);
  WriteTextureFile(*run, "TRDKcels3DO/TRKD0", run->TrackFile,
                   run->TrackFile.span().subspan(100, 1000));
  ASSERT_EQ(support::ReadFile("TRDKcels3DO/TRKD0"), Slice(track, 100, 1000));
  // With the cel file gone and the track replaced by eight 0xEE bytes, neither the disk nor
  // TrackFile can supply the original bytes.
  ASSERT_EQ(::unlink("TRDKcels3DO/TRKD0"), 0);
  ASSERT_EQ(::unlink("AL1.trk"), 0);
  run->TrackFile = std::vector<uint8_t>(8, 0xEE);

  InvertedTrackWriter(*run);
  const auto joined = support::ReadFile("Inverted_track/AL1_reversed.trk");
  ASSERT_GE(joined.size(), 0x1B000u + 12 + 8580 + 80 + 1000);
  // Block 0's length still counts the 1000-byte cel.
  EXPECT_EQ(Be32(joined, 0x1B000 + 4), 9672u);
  EXPECT_EQ(Slice(joined, 0x1B000 + 12 + 8580 + 80, 1000), Slice(track, 100, 1000));
}

TEST(InvertedTrackWriter, APieceThatCannotBeWrittenLeavesTheOthersAndTheJoin) {
  support::ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  ::mkdir("Inverted_track", 0777);
  // A directory where the objects piece and the block piece should go: neither can be created.
  ::mkdir("Inverted_track/TrafficAndObjects", 0777);
  ::mkdir("Inverted_track/TRKD", 0777);
  // No TRDKcels3DO directory here, so no block has a cel and every slot is 0x3000.
  auto run = RunWithRoad(5);
  run->TrackPrefix = "AL1";
  // Stderr is captured to check that both failing paths are named.
  testing::internal::CaptureStderr();
  InvertedTrackWriter(*run);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(run->Outputs.lost);  // exit code 1
  EXPECT_NE(messages.find("Inverted_track/TrafficAndObjects"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Inverted_track/TRKD"), std::string::npos) << messages;

  const auto headers = support::ReadFile("Inverted_track/Headers");
  const auto road = support::ReadFile("Inverted_track/VirtualRoad");
  const auto joined = support::ReadFile("Inverted_track/AL1_reversed.trk");
  EXPECT_EQ(headers.size(), 5044u);
  EXPECT_EQ(road.size(), 86400u);
  // The join still has full size, its objects and block sections not read back from the piece
  // files that were never written.
  ASSERT_EQ(joined.size(), 110592u + 600u * 0x3000u);
  EXPECT_EQ(Slice(joined, 0, 5044), headers);
  EXPECT_EQ(Slice(joined, 5044, 86400), road);
  // The descriptor count at 93244 shows the objects section is there.
  EXPECT_EQ(Be32(joined, 93244), 64u);
  EXPECT_EQ(Slice(joined, 110592, 4), (std::vector<uint8_t>{'T', 'R', 'K', 'D'}));
}

}  // namespace
}  // namespace trackloom
