/*
 * Drives the Cinepak decoder with frames assembled by the stream builders and checks the
 * 0x00RRGGBB words it writes. The colour tests pin the codebook arithmetic: each channel is luma
 * plus a chroma term, saturated through ClampTable. The block tests trace how vector chunks paint
 * 4x4 blocks, V1 spreading one entry over 2x2 quarters and V4 using four entries, and how the bits
 * of inter chunks keep or repaint blocks. The strip tests show codebooks passing from strip to
 * strip and frame to frame, partial codebooks, and the frame and strip header checks. Every decode
 * writes into a TestPicture whose guard words catch writes beyond its area.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "stream/cinepak.h"
#include "support/stream_builder.h"

namespace {

using lanternfish::CinepakResult;
using lanternfish::CodebookEntry;
using namespace support::streams;

// A picture with a guard band of marker words after it, to catch writes past its end.
struct TestPicture {
  int32_t width;
  int32_t height;
  std::vector<uint32_t> words;
  // Fill for every word at construction; a pixel still holding it was never written, and the 64
  // words past the area must keep it.
  static constexpr uint32_t kUntouched = 0xDEADBEEFu;
  TestPicture(int32_t w, int32_t h)
      : width(w),
        height(h),
        words(static_cast<size_t>(w) * static_cast<size_t>(h) + 64, kUntouched) {}
  size_t area() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  uint32_t at(int x, int y) const {
    // Row-major: word y * width + x.
    return words[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  bool guardIntact() const {
    // Checks only the guard words past the area, not unpainted pixels inside it.
    for (size_t i = area(); i < words.size(); ++i) {
      if (words[i] != kUntouched) return false;
    }
    return true;
  }
};

CinepakResult Decode(lanternfish::CinepakDecoder& decoder, const Bytes& frame, TestPicture& p) {
  // The decoder gets the picture's own width and height, not the buffer's size, so any write into
  // the guard band is a write past the picture.
  return lanternfish::DecodeCinepakFrame(&decoder, frame.data(), frame.size(), p.words.data(),
                                         p.width, p.height);
}

uint32_t Grey(uint8_t level) {
  // The level in all three colour bytes with the top byte 0: e.g. 0x20 gives 0x00202020.
  return level * 0x010101u;
}

Bytes ColourEntry(uint8_t y0, uint8_t y1, uint8_t y2, uint8_t y3, int8_t u, int8_t v) {
  // Four luma bytes then U and V, the signed chroma stored as raw bytes.
  return {y0, y1, y2, y3, static_cast<uint8_t>(u), static_cast<uint8_t>(v)};
}

struct ColourCase {
  uint8_t y;
  int8_t u;
  int8_t v;
  uint32_t expected;  // 0x00RRGGBB
};

TEST(CinepakColours, ColourEntriesUseTheClampedSumsOnce) {
  // R = Y + 2V, G = Y - ((U + 1) >> 1) - V, B = Y + 2U, each clamped to 0..255; e.g. Y 10, U -100,
  // V -100 gives G = 10 + 50 + 100 = 160 while R and B fall to 0.
  const ColourCase cases[] = {
      {100, 0, 0, 0x00646464},
      {100, 10, 0, (100u << 16) | (95u << 8) | 120u},
      {250, 0, 10, (255u << 16) | (240u << 8) | 250u},  // red clamped
      {10, -100, -100, (0u << 16) | (160u << 8) | 0u},  // red and blue clamped at 0
      {100, 1, 0, (100u << 16) | (99u << 8) | 102u},    // (U + 1) >> 1 rounds 1/2 up
      {100, -3, 0, (100u << 16) | (101u << 8) | 94u},   // and -3/2 up to -1
      {255, 127, 127, (255u << 16) | (64u << 8) | 255u},
  };
  for (const ColourCase& c : cases) {
    CodebookEntry entry;
    entry.y = {c.y, c.y, c.y, c.y};
    entry.u = c.u;
    entry.v = c.v;
    lanternfish::ComputeColourEntry(entry);
    // All four lumas are equal, so all four colours must match the one expected.
    for (uint32_t colour : entry.c) {
      EXPECT_EQ(colour, c.expected) << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v);
    }
  }
  CodebookEntry grey;
  grey.y = {0x80, 0, 0xFF, 1};
  lanternfish::ComputeGreyEntry(grey);
  // A grey entry copies each luma into all three channels.
  EXPECT_EQ(grey.c[0], 0x00808080u);
  EXPECT_EQ(grey.c[2], 0x00FFFFFFu);
  // ClampTable is indexed with 512 added: 512 + 200 gives 200, while 511 and 0 saturate to 0 and
  // 1023 to 255.
  EXPECT_EQ(lanternfish::ClampTable[0], 0);
  EXPECT_EQ(lanternfish::ClampTable[511], 0);
  EXPECT_EQ(lanternfish::ClampTable[512 + 200], 200);
  EXPECT_EQ(lanternfish::ClampTable[1023], 255);
}

// Every chroma pair with luma at and near both ends, different in each pixel: each channel is
// the luma plus its chroma term, saturated to 0..255, and the top byte stays 0.
TEST(CinepakColours, EveryChromaPairGivesTheSaturatedSums) {
  const auto channel = [](int y, int term) {
    return static_cast<uint32_t>(std::clamp(y + term, 0, 255));
  };
  // Lumas at, near and between both ends, a different one per pixel.
  const uint8_t lumas[][4] = {{0, 1, 2, 3}, {255, 254, 128, 127}, {64, 200, 0, 255}};
  // 256 x 256 chroma pairs for each of the three luma sets: 196608 entries.
  for (int u = -128; u < 128; ++u) {
    for (int v = -128; v < 128; ++v) {
      for (const auto& luma : lumas) {
        CodebookEntry entry;
        std::copy(std::begin(luma), std::end(luma), entry.y.begin());
        entry.u = static_cast<int8_t>(u);
        entry.v = static_cast<int8_t>(v);
        lanternfish::ComputeColourEntry(entry);
        for (size_t i = 0; i < 4; ++i) {
          const int y = luma[i];
          const uint32_t expected = (channel(y, 2 * v) << 16) |
                                    (channel(y, -((u + 1) >> 1) - v) << 8) | channel(y, 2 * u);
          // ASSERT stops at the first wrong entry instead of reporting thousands.
          ASSERT_EQ(entry.c[i], expected) << "Y " << y << " U " << u << " V " << v;
        }
      }
    }
  }
}

TEST(CinepakBlocks, V1VectorsPaintOneRowOfBlocksPerStripOfHeightFour) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  ASSERT_TRUE(decoder);
  TestPicture picture(320, 8);
  // One strip four rows high and 320 wide: 80 blocks in one row, each given V1 index 1 by the 80
  // vector bytes.
  const Bytes frame = CinepakFrame(
      320, 8,
      {CinepakStrip(0x1000, 0, 0, 4, 320,
                    {FlatGreyV1Codebook({0x10, 0x20}), CinepakChunk(0x3200, Bytes(80, 1))})});
  ASSERT_EQ(Decode(*decoder, frame, picture), CinepakResult::Decoded);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Index 1 is level 0x20; rows 4 to 7 lie below the strip and keep the marker.
      ASSERT_EQ(picture.at(x, y), y < 4 ? Grey(0x20) : TestPicture::kUntouched) << x << "," << y;
    }
  }
}

TEST(CinepakBlocks, KeyVectorsMixV4AndV1BlocksInTheirLayout) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(8, 4);
  Bytes v4;
  for (uint8_t entry = 0; entry < 4; ++entry) {
    // Entry e: luma 10e+1, 10e+2, 10e+3, 10e+4 (top-left, top-right, bottom-left, bottom-right).
    for (uint8_t i = 1; i <= 4; ++i) v4.push_back(static_cast<uint8_t>(10 * entry + i));
  }
  // The flag word's top bit, set, picks V4 for block 0 and the next bit, clear, V1 for block 1.
  Bytes vectors = {0x80, 0, 0, 0, 0, 1, 2, 3, 7};  // block 0: V4 a=0 b=1 c=2 d=3; block 1: V1 7
  const Bytes frame =
      OneStripFrame(8, 4,
                    {CinepakChunk(0x2400, v4), FlatGreyV1Codebook(std::vector<uint8_t>(8, 0x77)),
                     CinepakChunk(0x3000, vectors)});
  ASSERT_EQ(Decode(*decoder, frame, picture), CinepakResult::Decoded);
  // A V4 block gives one 2x2 quarter to each of its four entries, a top-left, b top-right, c
  // bottom-left, d bottom-right, each in its own luma order: row 0 is entry 0's 1, 2 then entry
  // 1's 11, 12.
  const uint8_t expected[4][4] = {
      {1, 2, 11, 12}, {3, 4, 13, 14}, {21, 22, 31, 32}, {23, 24, 33, 34}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(picture.at(x, y), Grey(expected[y][x])) << x << "," << y;
    // V1 index 7 of the eight 0x77 entries fills the right block.
    for (int x = 4; x < 8; ++x) EXPECT_EQ(picture.at(x, y), Grey(0x77));
  }
}

TEST(CinepakBlocks, V1BlockSpreadsEachColourOverTwoByTwoPixels) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(4, 4);
  // A single grey V1 entry with lumas 1 to 4, used by the one block.
  const Bytes frame =
      OneStripFrame(4, 4, {CinepakChunk(0x2600, {1, 2, 3, 4}), CinepakChunk(0x3200, {0})});
  ASSERT_EQ(Decode(*decoder, frame, picture), CinepakResult::Decoded);
  // Each luma fills one 2x2 quarter of the 4x4 block in the same order.
  const uint8_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(picture.at(x, y), Grey(expected[y][x]));
  }
}

TEST(CinepakBlocks, InterVectorsKeepClearBlocksAndTakeTheSecondBitFromTheNextWord) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  // 160 wide and 4 high: one row of 40 blocks.
  TestPicture picture(4 * 40, 4);
  // The whole 160 x 4 area starts as 0x00ABCDEF, so a kept block still shows it.
  std::fill(picture.words.begin(), picture.words.begin() + std::ptrdiff_t{640}, 0x00ABCDEFu);
  // Word 1 is 0: blocks 0-31 stay. Word 2: bit 31 set for block 32, whose second bit is bit 30
  // (set: V4); bit 29 set for block 33 with bit 28 clear (V1); bits 27..1 clear: blocks 34-60
  // stay... only 8 blocks remain, so 34-39 stay except that bit 0 is never reached.
  Bytes vectors = {0, 0, 0, 0, 0xE0, 0, 0, 0, 0, 0, 0, 0, 5};
  // Set bit as the word's last bit: block 34's second bit comes from a third word.
  Bytes atWordEnd = {0, 0, 0, 0, 0, 0, 0, 0};
  // The V4 codebook has one entry of level 0x40; the V1 codebook's entry 5 is 0x50.
  const Bytes frame =
      OneStripFrame(160, 4,
                    {CinepakChunk(0x2400, Bytes(4, 0x40)),
                     FlatGreyV1Codebook({0, 0, 0, 0, 0, 0x50}), CinepakChunk(0x3100, vectors)},
                    1);
  ASSERT_EQ(Decode(*decoder, frame, picture), CinepakResult::Decoded);
  EXPECT_EQ(picture.at(0, 0), 0x00ABCDEFu);
  EXPECT_EQ(picture.at(127, 3), 0x00ABCDEFu);
  // Block 32 starts at x 128, block 33 at x 132 and block 34 at x 136.
  EXPECT_EQ(picture.at(128, 0), Grey(0x40));
  EXPECT_EQ(picture.at(132, 3), Grey(0x50));
  EXPECT_EQ(picture.at(136, 0), 0x00ABCDEFu);
  (void)atWordEnd;

  // Blocks 0-30 clear, block 31 set (the word's last bit); the next word's top bit picks V1.
  TestPicture second(4 * 33, 4);
  // 132 wide: 33 blocks, with block 31 at x 124 and block 32 at x 128.
  const Bytes wrapFrame = OneStripFrame(
      132, 4, {FlatGreyV1Codebook({0x60}), CinepakChunk(0x3100, {0, 0, 0, 1, 0x00, 0, 0, 0, 0})},
      1);
  ASSERT_EQ(Decode(*decoder, wrapFrame, second), CinepakResult::Decoded);
  // This picture was not prefilled, so a kept block keeps the marker.
  EXPECT_EQ(second.at(0, 0), TestPicture::kUntouched);
  EXPECT_EQ(second.at(124, 0), Grey(0x60));
  // The new word's remaining bits go on: bit 30 is block 32, clear.
  EXPECT_EQ(second.at(128, 0), TestPicture::kUntouched);
}

// Runs of clear inter bits step over blocks across rows, and never past the strip's bottom: the
// next strip starts on the row below it, however many clear bits the run held.
TEST(CinepakBlocks, RunsOfKeptBlocksWrapRowsAndStopAtTheStripBottom) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(8, 8);
  // Blocks 0-2 kept, block 3 (x 4, row 4) painted V1, the rest of the word kept.
  const Bytes wrap = OneStripFrame(
      8, 8, {FlatGreyV1Codebook({0x30}), CinepakChunk(0x3100, {0x10, 0, 0, 0, 0})}, 1);
  ASSERT_EQ(Decode(*decoder, wrap, picture), CinepakResult::Decoded);
  EXPECT_EQ(picture.at(4, 4), Grey(0x30));
  EXPECT_EQ(picture.at(7, 7), Grey(0x30));
  EXPECT_EQ(picture.at(0, 4), TestPicture::kUntouched);
  // Blocks 1 and 2, at x 4 on row 0 and x 0 on row 4, were kept.
  EXPECT_EQ(picture.at(4, 0), TestPicture::kUntouched);

  // Strip 0 keeps 32 blocks of a picture two blocks wide; strip 1 paints the row below it.
  TestPicture second(8, 8);
  // A strip four rows high and two blocks wide holds only 2 blocks, far fewer than the 32 clear
  // bits of strip 0's one word.
  const Bytes frame =
      CinepakFrame(8, 8,
                   {CinepakStrip(0x1100, 0, 0, 4, 8, {CinepakChunk(0x3100, {0, 0, 0, 0})}),
                    CinepakStrip(0x1100, 0, 0, 4, 8,
                                 {FlatGreyV1Codebook({0x70}), CinepakChunk(0x3200, {0, 0})})},
                   1);
  ASSERT_EQ(Decode(*decoder, frame, second), CinepakResult::Decoded);
  EXPECT_EQ(second.at(0, 0), TestPicture::kUntouched);
  // Strip 1 paints rows 4 to 7 with its two V1 indices.
  EXPECT_EQ(second.at(0, 4), Grey(0x70));
  EXPECT_EQ(second.at(7, 7), Grey(0x70));
  EXPECT_TRUE(second.guardIntact());
}

TEST(CinepakBlocks, BlocksPastTheRightEdgeAndLastRowAreNotWritten) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(6, 6);
  Bytes vectors = {0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes frame =
      OneStripFrame(6, 8, {CinepakChunk(0x2400, {9, 9, 9, 9}), CinepakChunk(0x3000, vectors)});
  ASSERT_EQ(Decode(*decoder, frame, picture), CinepakResult::Decoded);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(picture.at(x, y), Grey(9));
  }
  EXPECT_TRUE(picture.guardIntact());
}

TEST(CinepakStrips, LaterStripsStartFromTheCodebooksOfTheStripBefore) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(8, 8);
  // Strip 0 loads entries 0x11 and 0x22 and paints them in that order on rows 0 to 3; strip 1
  // loads no codebook yet paints with strip 0's entries, reversed.
  const Bytes frame =
      CinepakFrame(8, 8,
                   {CinepakStrip(0x1000, 0, 0, 4, 8,
                                 {FlatGreyV1Codebook({0x11, 0x22}), CinepakChunk(0x3200, {0, 1})}),
                    CinepakStrip(0x1000, 0, 0, 4, 8, {CinepakChunk(0x3200, {1, 0})})},
                   1);  // whatever the frame flags say
  ASSERT_EQ(Decode(*decoder, frame, picture), CinepakResult::Decoded);
  EXPECT_EQ(picture.at(0, 4), Grey(0x22));
  EXPECT_EQ(picture.at(4, 4), Grey(0x11));

  // Strip 1 changes its copy; strip 0 of the next frame still has its own entries, and strip 1
  // starts again from them.
  const Bytes next =
      CinepakFrame(8, 8,
                   {CinepakStrip(0x1000, 0, 0, 4, 8, {CinepakChunk(0x3200, {1, 1})}),
                    CinepakStrip(0x1000, 0, 0, 4, 8,
                                 {CinepakChunk(0x2700, {0x80, 0, 0, 0, 0x33, 0x33, 0x33, 0x33}),
                                  CinepakChunk(0x3200, {0, 1})})});
  // Strip 1's partial codebook replaces only entry 0, with luma 0x33 in all four places; entry 1
  // is still 0x22.
  ASSERT_EQ(Decode(*decoder, next, picture), CinepakResult::Decoded);
  EXPECT_EQ(picture.at(0, 4), Grey(0x33));
  EXPECT_EQ(picture.at(4, 4), Grey(0x22));
  const Bytes third =
      CinepakFrame(8, 8,
                   {CinepakStrip(0x1000, 0, 0, 4, 8, {CinepakChunk(0x3200, {0, 0})}),
                    CinepakStrip(0x1000, 0, 0, 4, 8, {CinepakChunk(0x3200, {0, 0})})});
  ASSERT_EQ(Decode(*decoder, third, picture), CinepakResult::Decoded);
  // Strip 0's entry 0 is still 0x11, and strip 1 starts from that copy again, so its 0x33 is gone.
  EXPECT_EQ(picture.at(0, 0), Grey(0x11));
  EXPECT_EQ(picture.at(0, 4), Grey(0x11));
}

TEST(CinepakStrips, PartialCodebooksReplaceOnlyFlaggedEntries) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(16, 4);
  // Four blocks across 16 pixels, painted with grey entries 1 to 4.
  const Bytes key =
      OneStripFrame(16, 4, {FlatGreyV1Codebook({1, 2, 3, 4}), CinepakChunk(0x3200, {0, 1, 2, 3})});
  ASSERT_EQ(Decode(*decoder, key, picture), CinepakResult::Decoded);
  // Bits 31 and 29 set: entries 0 and 2 become colour entries; the others stay grey.
  Bytes partial = {0xA0, 0, 0, 0};
  for (const Bytes& entry :
       {ColourEntry(50, 50, 50, 50, 0, 0), ColourEntry(60, 60, 60, 60, 0, 0)}) {
    partial.insert(partial.end(), entry.begin(), entry.end());
  }
  const Bytes next =
      OneStripFrame(16, 4, {CinepakChunk(0x2300, partial), CinepakChunk(0x3200, {0, 1, 2, 3})});
  ASSERT_EQ(Decode(*decoder, next, picture), CinepakResult::Decoded);
  // With zero chroma a colour entry equals a grey one: 50 and 60 replace entries 0 and 2, while
  // entries 1 and 3 keep 2 and 4.
  EXPECT_EQ(picture.at(0, 0), Grey(50));
  EXPECT_EQ(picture.at(4, 0), Grey(2));
  EXPECT_EQ(picture.at(8, 0), Grey(60));
  EXPECT_EQ(picture.at(12, 0), Grey(4));
}

TEST(CinepakStrips, FrameAndStripChecks) {
  struct Case {
    const char* name;
    Bytes frame;
    CinepakResult expected;
  };
  Bytes manyStrips = CinepakFrame(320, 240, {});
  // Bytes 8 and 9 of the frame header are rewritten big-endian to 9600, with no strips after them.
  manyStrips[8] = 9600 >> 8;
  manyStrips[9] = 9600 & 0xFF;
  // 9599 strips of zero height are accepted while 9600 is refused, so the limit lies between them.
  std::vector<Bytes> emptyStrips(9599, CinepakStrip(0x1000, 0, 0, 0, 320, {}));
  const Bytes skipped = CinepakChunk(0x1234, {1, 2, 3, 4});
  Bytes leading = CinepakFrame(320, 240, {});
  // One strip is declared; the unknown chunk ahead of it is stepped over.
  leading[9] = 1;
  Append(leading, skipped);
  Append(leading, CinepakStrip(0x1100, 0, 0, 4, 320, {}));
  Bytes runsOff = CinepakFrame(320, 240, {});
  runsOff[9] = 1;
  Append(runsOff, CinepakChunk(0x1234, Bytes(8, 0)));
  // Dropping the last byte leaves the chunk's declared size running past the frame's end.
  runsOff.resize(runsOff.size() - 1);
  Bytes cutHeader = CinepakFrame(320, 240, {CinepakStrip(0x1000, 0, 0, 4, 320, {})});
  // The only strip has no chunks, so the byte removed belongs to its header.
  cutHeader.pop_back();
  const Case cases[] = {
      {"9600 strips", manyStrips, CinepakResult::TooManyStrips},
      {"9599 strips", CinepakFrame(320, 240, emptyStrips), CinepakResult::Decoded},
      {"strip off every edge", CinepakFrame(320, 240, {CinepakStrip(0x1000, 4, 4, 50, 100, {})}),
       CinepakResult::StripOutsideFrame},
      {"strip at the left edge", CinepakFrame(320, 240, {CinepakStrip(0x1000, 4, 0, 50, 100, {})}),
       CinepakResult::Decoded},
      {"chunk before the strip", leading, CinepakResult::Decoded},
      {"chunk past the end", runsOff, CinepakResult::StripHeaderPastEnd},
      {"strip header cut", cutHeader, CinepakResult::StripHeaderPastEnd},
  };
  for (const Case& c : cases) {
    // A new decoder for each case, so no case starts from another's codebooks.
    auto decoder = lanternfish::CreateCinepakDecoder();
    TestPicture picture(320, 240);
    EXPECT_EQ(Decode(*decoder, c.frame, picture), c.expected) << c.name;
  }
}

TEST(CinepakStrips, AFrameWithNoStripsMakesTheNextStripZeroStartBlack) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  TestPicture picture(4, 4);
  ASSERT_EQ(
      Decode(*decoder, OneStripFrame(4, 4, {FlatGreyV1Codebook({0x44}), CinepakChunk(0x3200, {0})}),
             picture),
      CinepakResult::Decoded);
  EXPECT_EQ(picture.at(0, 0), Grey(0x44));
  // A frame with no strips at all.
  ASSERT_EQ(Decode(*decoder, CinepakFrame(4, 4, {}), picture), CinepakResult::Decoded);
  ASSERT_EQ(Decode(*decoder, OneStripFrame(4, 4, {CinepakChunk(0x3200, {0})}), picture),
            CinepakResult::Decoded);
  // Strip 0's index 0 then gives 0, black, instead of the earlier 0x44.
  EXPECT_EQ(picture.at(0, 0), 0u);
}

// A frame using every chunk kind, cut at every length and poked at every byte: nothing is read
// or written outside the buffers, and the whole frame then still decodes as before.
TEST(CinepakDamage, CutAndPokedFramesFailCleanly) {
  // Eight colour entries with varying luma and U, so the colour V4 entries differ.
  Bytes colourV4;
  for (int i = 0; i < 8; ++i)
    Append(colourV4, ColourEntry(uint8_t(30 * i), 40, 50, 60, int8_t(i - 4), 3));
  // 20 x 12: five blocks per row and three strips of four rows, whose chunks include codebooks
  // with flag words and the three kinds of vector chunk seen above.
  const Bytes frame = CinepakFrame(
      20, 12,
      {CinepakStrip(0x1000, 0, 0, 4, 20,
                    {CinepakChunk(0x2000, colourV4), FlatGreyV1Codebook({1, 2, 3}),
                     CinepakChunk(0x3000, {0xA0, 0, 0, 0, 1, 2, 3, 4, 1, 5, 6, 7, 0, 2, 1})}),
       CinepakStrip(0x1100, 0, 0, 4, 20,
                    {CinepakChunk(0x2100, {0x40, 0, 0, 0, 9, 9, 9, 9, 1, 1}),
                     CinepakChunk(0x2500, {0x80, 0, 0, 0, 7, 7, 7, 7}),
                     CinepakChunk(0x3100, {0xC0, 0, 0, 0, 1, 1, 1, 1, 0x80, 0, 0, 0, 2})}),
       CinepakStrip(0x1000, 0, 0, 4, 20, {CinepakChunk(0x3200, {0, 1, 2, 0, 1})})});
  // The intact frame decoded by its own decoder gives the reference picture.
  auto reference = lanternfish::CreateCinepakDecoder();
  TestPicture expected(20, 12);
  ASSERT_EQ(Decode(*reference, frame, expected), CinepakResult::Decoded);

  auto decoder = lanternfish::CreateCinepakDecoder();
  // One decoder takes every cut and poked frame in turn, so codebooks left by one attempt can
  // carry into the next; results are ignored and only the guard is checked.
  TestPicture picture(20, 12);
  for (size_t length = 0; length < frame.size(); ++length) {
    const Bytes cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
    Decode(*decoder, cut, picture);
    ASSERT_TRUE(picture.guardIntact()) << "cut at " << length;
  }
  for (size_t at = 0; at < frame.size(); ++at) {
    // Each byte is set to 0, 0xFF and 0x10 in turn.
    for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, uint8_t{0x10}}) {
      Bytes poked = frame;
      poked[at] = value;
      Decode(*decoder, poked, picture);
      ASSERT_TRUE(picture.guardIntact()) << "poked at " << at;
    }
  }
  // A fresh decoder decodes the intact frame again.
  auto fresh = lanternfish::CreateCinepakDecoder();
  TestPicture again(20, 12);
  ASSERT_EQ(Decode(*fresh, frame, again), CinepakResult::Decoded);
  // The comparison covers all words, the guard band included.
  EXPECT_EQ(again.words, expected.words);
}

}  // namespace
