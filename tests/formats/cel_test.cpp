/*
 * Tests for loading and decoding 3DO cels: each case builds a cel file, either with the support
 * builder or by hand through RawCel. It runs LoadCelImage and then DecodeCel on one CelState and
 * one CurrentPicture, and compares every pixel with the colour the format's rules give for its
 * value. A parameterised matrix covers every depth, packing, coding and preamble placement.
 * Hand-written packet bytes pin row strides, offset fields, transparency and colour rules. Reusing
 * a CelState shows what carries over between cels, and cut, random or oddly sized inputs must
 * never fail outside the documented result codes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/file_image.h"
#include "support/cel_builder.h"

namespace lanternfish {
namespace {

using support::CelRecipe;
using support::kTransparent;

std::vector<uint16_t> TestPalette() {
  // Every entry has bit 15 set and differs by index, e.g. entry 1 is 0x8000 | (0x0421 ^ 0x80) =
  // 0x84A1; entry 0 is 0x8000, whose colour bits are all zero, which the transparency test relies
  // on.
  std::vector<uint16_t> palette(32);
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = static_cast<uint16_t>(0x8000u | ((i * 0x0421u) ^ (i << 7)));
  }
  return palette;
}

// The 3DO colour a value stands for, straight from the format's colour table.
uint16_t Expected3doColour(int bits, bool uncoded, const std::vector<uint16_t>& palette,
                           uint32_t v) {
  // Depths up to 4 give values below 16, so they index the 32-entry palette directly.
  if (bits <= 4) return palette[v];
  if (bits == 8 && uncoded) {
    // Each field goes to the top of its 5-bit RGB555 field: 0xFF gives 7 << 12 | 7 << 7 | 3 << 3 =
    // 0x7398, and 0x24 gives 0x1080, as CelColours expects.
    const uint32_t red = (v >> 5) & 7, green = (v >> 2) & 7, blue = v & 3;
    return static_cast<uint16_t>((red << 12) | (green << 7) | (blue << 3));
  }
  if (bits == 16 && uncoded) return static_cast<uint16_t>(v);
  // 6-bit values and coded 8- and 16-bit values use only their low five bits: 62 picks entry 30,
  // 0x45 picks entry 5.
  return palette[v & 31];
}

struct Decoded {
  CelResult load;
  DecodeCelResult decode;
  CurrentPicture picture;
};

// The same CelState and picture go to both calls, so a caller that passes one CelState to several
// files sees state carry from cel to cel. DecodeCel runs only after a Loaded result; otherwise
// decode is set to UnsupportedDepth without decoding.
Decoded LoadAndDecode(CelState& cel, const std::vector<uint8_t>& file) {
  Decoded out{};
  out.load = LoadCelImage(cel, out.picture, ImageOf(file));
  out.decode = out.load == CelResult::Loaded ? DecodeCel(cel, out.picture)
                                             : DecodeCelResult::UnsupportedDepth;
  return out;
}

// Values that exercise every packet type: literal stretches, a run long enough to repeat, a
// transparent gap (a skip) and, on odd rows, a transparent tail (the row's end packet).
std::vector<int32_t> PatternValues(int32_t width, int32_t height, int bits, bool transparent) {
  // Values run from 0 to limit - 1, so every value is legal at the given depth.
  const uint32_t limit = bits == 16 ? 0x10000u : (1u << bits);
  std::vector<int32_t> values;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // A multiplicative hash of x and y, shifted and reduced, scatters values so that literals
      // rarely repeat by chance.
      uint32_t v =
          (static_cast<uint32_t>(x) * 37u + static_cast<uint32_t>(y) * 101u + 5u) * 2654435761u;
      v = (v >> 7) % limit;
      // Columns 4 to 8 share one value per row, so the packer has a run to emit as a repeat
      // packet.
      if (x >= 4 && x < 9) v = (static_cast<uint32_t>(y) * 3u + 1u) % limit;  // a run of five
      int32_t value = static_cast<int32_t>(v);
      // Callers pass the packed flag here, so unpacked cels never hold kTransparent; with width 23
      // the odd-row tail is columns 20 to 22.
      if (transparent && ((x >= 10 && x < 12) || (y % 2 == 1 && x >= width - 3))) {
        value = kTransparent;
      }
      values.push_back(value);
    }
  }
  return values;
}

struct MatrixCase {
  int bits;
  bool packed;
  bool uncoded;
  bool preambleInBlock;
};

// Yields names such as "4bit_packed_coded_inBlock"; gtest accepts only letters, digits and
// underscores here.
std::string CaseName(const testing::TestParamInfo<MatrixCase>& info) {
  const MatrixCase& c = info.param;
  return std::to_string(c.bits) + "bit_" + (c.packed ? "packed" : "unpacked") + "_" +
         (c.uncoded ? "uncoded" : "coded") + "_" + (c.preambleInBlock ? "inBlock" : "inPdat");
}

std::vector<MatrixCase> AllCases() {
  // Six depths times packed, coded and preamble placement give 48 cases.
  std::vector<MatrixCase> cases;
  for (int bits : {1, 2, 4, 6, 8, 16}) {
    for (bool packed : {false, true}) {
      for (bool uncoded : {false, true}) {
        for (bool inBlock : {true, false}) cases.push_back({bits, packed, uncoded, inBlock});
      }
    }
  }
  return cases;
}

class CelMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(CelMatrix, DecodesEveryPixelToItsColour) {
  const MatrixCase c = GetParam();
  CelRecipe recipe;
  recipe.width = 23;  // not a whole number of words at any depth
  recipe.height = 5;
  recipe.bitsPerPixel = c.bits;
  recipe.packed = c.packed;
  recipe.uncoded = c.uncoded;
  recipe.preambleInBlock = c.preambleInBlock;
  recipe.palette = TestPalette();
  // Transparent pixels are asked for only in packed cels, the only form that can leave a pixel
  // out.
  recipe.values = PatternValues(recipe.width, recipe.height, c.bits, c.packed);

  CelState cel;
  const Decoded got = LoadAndDecode(cel, support::BuildCel(recipe));
  ASSERT_EQ(got.load, CelResult::Loaded);
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  EXPECT_EQ(cel.depthCode(), static_cast<uint32_t>(support::DepthCodeOf(c.bits)));
  ASSERT_EQ(got.picture.width, 23);
  ASSERT_EQ(got.picture.height, 5);
  ASSERT_EQ(got.picture.pixels.size(), 23u * 5u);
  for (size_t i = 0; i < recipe.values.size(); ++i) {
    const int32_t v = recipe.values[i];
    // A transparent value must stay kUnwrittenPixel; any other value must come out as the RGB555
    // colour its depth and coding select.
    const ColourWord expected =
        v == kTransparent ? kUnwrittenPixel
                          : Rgb555ToColour(Expected3doColour(c.bits, c.uncoded, recipe.palette,
                                                             static_cast<uint32_t>(v)));
    ASSERT_EQ(got.picture.pixels[i], expected) << "pixel " << i % 23 << "," << i / 23;
  }
}

INSTANTIATE_TEST_SUITE_P(DepthPackingCoding, CelMatrix, testing::ValuesIn(AllCases()), CaseName);

// A hand-made cel around given pixel data, independent of the builder's encoder.
std::vector<uint8_t> RawCel(int32_t width, int32_t height, uint32_t flags, uint32_t preamble0,
                            const std::vector<uint8_t>& pdatPayload, bool withPalette = true,
                            uint32_t preamble1 = 0) {
  CelRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  std::vector<uint8_t> out;
  // The 80-byte block holds an 8-byte chunk header, a zero word, Flags, twelve zero words,
  // Preamble0, Preamble1, width and height, so Flags ends at offset 15, width sits at 72 and
  // height at 76.
  support::PutText(out, "CCB ");
  support::PutBE32(out, 80);
  support::PutBE32(out, 0);
  support::PutBE32(out, flags | 0x400000u);  // preamble words in the block
  for (int i = 0; i < 12; ++i) support::PutBE32(out, 0);
  support::PutBE32(out, preamble0);
  support::PutBE32(out, preamble1);
  support::PutBE32(out, static_cast<uint32_t>(width));
  support::PutBE32(out, static_cast<uint32_t>(height));
  if (withPalette) {
    support::PutText(out, "PLUT");
    // 76 bytes: the 8-byte header, a word holding the count 32, then 32 two-byte entries.
    support::PutBE32(out, 76);
    support::PutBE32(out, 32);
    for (uint16_t colour : TestPalette()) support::PutBE16(out, colour);
  }
  support::PutText(out, "PDAT");
  // Chunk sizes count their own 8-byte header.
  support::PutBE32(out, static_cast<uint32_t>(pdatPayload.size() + 8));
  out.insert(out.end(), pdatPayload.begin(), pdatPayload.end());
  return out;
}

ColourWord PaletteColour(size_t i) {
  return Rgb555ToColour(TestPalette()[i]);
}

TEST(CelPackets, SixBitFieldsRunAcrossByteBoundaries) {
  // 1-byte offset field 0 (an 8-byte row); literal of 2 (0x41), values 3 and 62 as 6-bit fields,
  // then the end packet: 01000001 000011 111110 00000000.
  const std::vector<uint8_t> data = {0x00, 0x41, 0x0F, 0xE0, 0x00, 0, 0, 0,
                                     0x00, 0xC1, 0x14, 0x00, 0,    0, 0, 0};
  // Row 1: repeat of 2 (0xC1) of value 5: 11000001 000101 00000000.
  CelState cel;
  // Flags 0x200 marks the cel packed; Preamble0 4 selects 6 bits per pixel.
  const Decoded got = LoadAndDecode(cel, RawCel(4, 2, 0x200, 4, data));
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  const std::vector<uint32_t> expected = {PaletteColour(3), PaletteColour(30), kUnwrittenPixel,
                                          kUnwrittenPixel,  PaletteColour(5),  PaletteColour(5),
                                          kUnwrittenPixel,  kUnwrittenPixel};
  EXPECT_EQ(got.picture.pixels, expected);
}

TEST(CelPackets, EightBitRowsSkipEndAndFollowTheOffsetField) {
  // At 8 bits the offset field takes two bytes; a field of n gives a row of (n + 2) words, so row
  // 0 spans 12 bytes and row 2 starts at byte 20.
  const std::vector<uint8_t> data = {
      0x00, 0x01, 0x85, 0x40, 0x07, 0x00, 0, 0,  // row 0: field 1 (12 bytes); skip 6, literal 7
      0,    0,    0,    0,                       //   the rest of row 0's 12 bytes
      0x00, 0x00, 0x00, 0,    0,    0,    0, 0,  // row 1: a lone end packet
      0x00, 0x00, 0xC9, 0x02, 0,    0,    0, 0,  // row 2: repeat of 10 past the width of 8
  };
  CelState cel;
  const Decoded got = LoadAndDecode(cel, RawCel(8, 3, 0x200, 5, data));
  // The skip leaves columns 0 to 5 unwritten, the end packet leaves column 7, and the repeat of
  // ten stops at the row's width of 8.
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(got.picture.pixels[static_cast<size_t>(x)],
              x == 6 ? PaletteColour(7) : kUnwrittenPixel)
        << x;
    EXPECT_EQ(got.picture.pixels[8u + static_cast<size_t>(x)], kUnwrittenPixel) << x;
    EXPECT_EQ(got.picture.pixels[16u + static_cast<size_t>(x)], PaletteColour(2)) << x;
  }
}

TEST(CelStrides, UnpackedRowsFillWholeWords) {
  // 4-bit, width 9: 36 bits round up to 8 bytes per row.
  const std::vector<uint8_t> fourBit = {0x12, 0x34, 0x56, 0x78, 0x90, 0xEE, 0xEE, 0xEE,
                                        0xAB, 0xCD, 0xEF, 0x01, 0x20, 0,    0,    0};
  CelState cel;
  // Preamble0 3 selects 4 bits per pixel. Row 1 starts at byte 8, so pixel 9 is the high nibble of
  // 0xAB and pixel 17 the high nibble of 0x20; the 0xEE padding is never read.
  Decoded got = LoadAndDecode(cel, RawCel(9, 2, 0, 3, fourBit));
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  EXPECT_EQ(got.picture.pixels[8], PaletteColour(9));
  EXPECT_EQ(got.picture.pixels[9], PaletteColour(0xA));
  EXPECT_EQ(got.picture.pixels[17], PaletteColour(2));

  // Uncoded 16-bit, width 3: rows of 4 values (8 bytes).
  const std::vector<uint8_t> wide = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF,
                                     0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00};
  // 6 | 0x10 is uncoded 16-bit; the padding value 0x7FFF at the end of row 0 must not show up as a
  // pixel.
  got = LoadAndDecode(cel, RawCel(3, 2, 0, 6 | 0x10, wide));
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  // 0x7C00, 0x03E0 and 0x001F land as 0xF8 in the low, middle and third byte; blue 1 to 3 in row 1
  // give 0x08, 0x10 and 0x18 in the third byte.
  const std::vector<uint32_t> expected = {0x000000F8, 0x0000F800, 0x00F80000,
                                          0x00080000, 0x00100000, 0x00180000};
  EXPECT_EQ(got.picture.pixels, expected);
}

TEST(CelStrides, LeftRightFormHoldsRowPairsInWords) {
  // 3 x 4, uncoded 16-bit, Preamble1 bit 11: two row pairs of three words. Word (pair k, column
  // x) holds row 2k in its high half and row 2k + 1 in its low half.
  const std::vector<uint8_t> pairs = {
      0x7C, 0x00, 0x00, 0x01, 0x03, 0xE0, 0x00, 0x02, 0x00, 0x1F, 0x00, 0x03,  // rows 0 and 1
      0x00, 0x04, 0x00, 0x07, 0x00, 0x05, 0x00, 0x08, 0x00, 0x06, 0x00, 0x09,  // rows 2 and 3
  };
  const uint32_t preamble1 = 0x800 | 2;  // LRFORM, three pixels per row
  CelState cel;
  const Decoded got = LoadAndDecode(cel, RawCel(3, 4, 0, 6 | 0x10, pairs, true, preamble1));
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  const auto blue = [](uint32_t b) { return Rgb555ToColour(static_cast<uint16_t>(b)); };
  const std::vector<uint32_t> expected = {0x000000F8, 0x0000F800, 0x00F80000,  // row 0
                                          blue(1),    blue(2),    blue(3),     // row 1
                                          blue(4),    blue(5),    blue(6),     // row 2
                                          blue(7),    blue(8),    blue(9)};    // row 3
  EXPECT_EQ(got.picture.pixels, expected);

  // The bit means nothing to a packed cel, nor below 16 bits per pixel; data cut inside the
  // second pair leaves the pixels of its missing words unwritten.
  const std::vector<uint8_t> cut(pairs.begin(), pairs.begin() + 18);
  const Decoded short_ = LoadAndDecode(cel, RawCel(3, 4, 0, 6 | 0x10, cut, true, preamble1));
  // 18 bytes hold the first word of pair 1 and half the next, so column 0 of rows 2 and 3 is
  // written while column 1 of row 2 is not.
  EXPECT_EQ(short_.picture.pixels[6], blue(4));
  EXPECT_EQ(short_.picture.pixels[9], blue(7));
  EXPECT_EQ(short_.picture.pixels[7], kUnwrittenPixel);
  // An 8-bit cel with the bit set still reads one byte per pixel in plain rows: pixel 3 takes
  // value 4.
  const Decoded eightBit = LoadAndDecode(cel, RawCel(4, 1, 0, 5 | 0x10, {1, 2, 3, 4}, true, 0x800));
  EXPECT_EQ(eightBit.picture.pixels[3], Rgb555ToColour(Expected3doColour(8, true, {}, 4)));
}

// The cel engine skips a pixel whose colour out of the pixel decoder (after the palette) is 000,
// unless BGND (Flags bit 5) is set; packed cels also skip their transparent packets. The picture
// keeps its words as decoded and notes the rule.
TEST(CelTransparency, ColourZeroIsSkippedWithoutBackgroundFlag) {
  constexpr uint32_t kBgnd = 0x20;
  // Coded 4-bit, palette entry 0 is 0x8000 (colour bits all 0), entry 1 is not: values 0, 1.
  // Uncoded 16-bit: 0x0000 and 0x8000 both have colour 000; 0x0001 does not.
  // Packed 8-bit uncoded: a skip of 1, a literal of 0x00 and 0x01, the rest of the row an end.
  const struct {
    const char* name;
    int32_t width;
    uint32_t flags;
    uint32_t preamble0;
    std::vector<uint8_t> data;
    std::vector<bool> transparent;  // without BGND; with it, only unwritten pixels
    std::vector<bool> unwritten;
  } cases[] = {
      {"coded", 2, 0, 3, {0x01, 0, 0, 0}, {true, false}, {false, false}},
      {"uncoded",
       3,
       0,
       6 | 0x10,
       {0, 0, 0x80, 0, 0, 1, 0, 0},
       {true, true, false},
       {false, false, false}},
      {"packed",
       4,
       0x200,
       5 | 0x10,
       {0, 0, 0x80, 0x41, 0x00, 0x01, 0x00, 0},
       {true, true, false, true},
       {true, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool background : {false, true}) {
      CelState cel;
      const Decoded got = LoadAndDecode(
          cel, RawCel(c.width, 1, c.flags | (background ? kBgnd : 0), c.preamble0, c.data));
      ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
      // The decoder leaves decoded words as they are and records the rule in blackIsTransparent;
      // IsTransparentPixel applies it.
      EXPECT_EQ(got.picture.blackIsTransparent, !background);
      for (size_t x = 0; x < c.transparent.size(); ++x) {
        // In the packed case the skip leaves pixel 0 unwritten, the literal writes 0x00 and 0x01
        // to pixels 1 and 2, and the end packet leaves pixel 3 unwritten.
        const uint32_t word = got.picture.pixels[x];
        EXPECT_EQ(word == kUnwrittenPixel, c.unwritten[x]) << x;
        EXPECT_EQ(IsTransparentPixel(got.picture, word),
                  background ? c.unwritten[x] : c.transparent[x])
            << x << " background " << background;
      }
    }
  }
}

TEST(CelColours, EightAndSixteenBitRules) {
  const struct {
    uint32_t preamble0;
    std::vector<uint8_t> data;  // one unpacked pixel, padded to a word
    ColourWord expected;
  } cases[] = {
      {5 | 0x10, {0xFF, 0, 0, 0}, Rgb555ToColour(0x7398)},  // RRRGGGBB
      {5 | 0x10, {0x24, 0, 0, 0}, Rgb555ToColour(0x1080)},  // red 1, green 1, blue 0
      {5, {0xFF, 0, 0, 0}, PaletteColour(31)},
      {5, {0x45, 0, 0, 0}, PaletteColour(5)},
      {6, {0x80, 0x05, 0, 0}, PaletteColour(5)},
      {6 | 0x10, {0x80, 0x05, 0, 0}, Rgb555ToColour(0x8005)},
      {4, {0xFC, 0, 0, 0}, PaletteColour(31)},  // 6-bit value 63
  };
  for (const auto& c : cases) {
    CelState cel;
    const Decoded got = LoadAndDecode(cel, RawCel(1, 1, 0, c.preamble0, c.data));
    ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
    EXPECT_EQ(got.picture.pixels[0], c.expected) << std::hex << c.preamble0;
  }
}

TEST(CelPreamble, WordsOpenThePixelChunkWhenNotInTheBlock) {
  // Packed: only Preamble0 precedes the rows; unpacked: Preamble0 and Preamble1.
  for (bool packed : {true, false}) {
    CelRecipe recipe;
    recipe.width = 3;
    recipe.height = 1;
    recipe.bitsPerPixel = 8;
    recipe.uncoded = true;
    recipe.packed = packed;
    recipe.preambleInBlock = false;
    recipe.values = {0x11, 0x22, 0x33};
    const std::vector<uint8_t> file = support::BuildCel(recipe);
    CelState cel;
    const Decoded got = LoadAndDecode(cel, file);
    ASSERT_EQ(got.load, CelResult::Loaded);
    // Preamble0 is read from the pixel chunk whichever way the cel is packed; Preamble1 is read
    // there only for unpacked cels.
    EXPECT_EQ(cel.preamble0(), 5u | 0x10u);
    EXPECT_EQ(cel.blockWords[kPreamble1Word], packed ? 0u : 0x00ABC5EFu);
    // pixelData holds only the rows after the preamble words: one word for three unpacked 8-bit
    // values, or the packed row's 8 bytes.
    EXPECT_EQ(cel.pixelData.size(), packed ? 8u : 4u);
    EXPECT_EQ(got.picture.pixels[2], Rgb555ToColour(Expected3doColour(8, true, {}, 0x33)));
  }
}

TEST(CelState_, PaletteAndShortBlockWordsCarryOver) {
  CelRecipe first;
  first.width = 2;
  first.height = 1;
  first.bitsPerPixel = 4;
  first.palette = TestPalette();
  // 31 & 15 keeps the value within the 4-bit range, giving 15.
  first.values = {1, 31 & 15};
  CelState cel;
  ASSERT_EQ(LoadAndDecode(cel, support::BuildCel(first)).decode, DecodeCelResult::Decoded);

  // No "PLUT", and a 24-byte block: Flags from it, Preamble0 kept from the first cel.
  CelRecipe second = first;
  // Decoding the second cel needs the first cel's palette and its 4-bit depth (code 3), which the
  // short block does not hold.
  second.palette.clear();
  second.ccbSize = 24;
  second.values = {7, 8};
  const Decoded got = LoadAndDecode(cel, support::BuildCel(second));
  ASSERT_EQ(got.load, CelResult::Loaded);
  EXPECT_EQ(cel.depthCode(), 3u);
  EXPECT_EQ(got.picture.pixels, (std::vector<uint32_t>{PaletteColour(7), PaletteColour(8)}));
}

TEST(CelState_, LargerBlocksKeepFifteenWords) {
  CelRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.bitsPerPixel = 16;
  recipe.uncoded = true;
  recipe.values = {1, 2, 3, 4};
  // A block longer than the usual 80 bytes must still yield the width and height, and the pixel
  // chunk after it must still be found.
  recipe.ccbSize = 96;
  CelState cel;
  const Decoded got = LoadAndDecode(cel, support::BuildCel(recipe));
  ASSERT_EQ(got.decode, DecodeCelResult::Decoded);
  EXPECT_EQ(got.picture.width, 2);
  EXPECT_EQ(got.picture.pixels[3], Rgb555ToColour(4));
}

std::vector<uint8_t> CelOfSize(uint32_t width, uint32_t height, bool withPdat) {
  // Width and height are overwritten in place at offsets 72 and 76, big-endian; with no palette
  // the pixel chunk header starts at byte 80, and cutting to 80 leaves only the block.
  std::vector<uint8_t> file = RawCel(1, 1, 0, 5, {0, 0, 0, 0}, false);
  for (int i = 0; i < 4; ++i) {
    file[72 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[76 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  if (!withPdat) file.resize(80);
  return file;
}

TEST(CelResults, CodesAndTheirOrder) {
  std::vector<uint8_t> pdatFirst = CelOfSize(1, 1, true);
  std::copy_n("PDAT", 4, pdatFirst.begin());
  const std::vector<uint8_t> pastEnd = [] {
    std::vector<uint8_t> file = CelOfSize(1, 1, true);
    // Byte 87 is the low byte of the pixel chunk's size; the file holds only 4 payload bytes, so a
    // size of 21 reaches 9 bytes past the end and a size of 20 reaches 8.
    file[87] = 4 + 8 + 8 + 1;  // payload may reach 8 bytes into the spare, not 9
    return file;
  }();
  const std::vector<uint8_t> intoSpare = [] {
    std::vector<uint8_t> file = CelOfSize(1, 1, true);
    file[87] = 4 + 8 + 8;
    return file;
  }();
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    CelResult expected;
  } cases[] = {
      {"empty", {}, CelResult::NotACel},
      {"pdat first", pdatFirst, CelResult::NotACel},
      {"no pdat", CelOfSize(1, 1, false), CelResult::NoPixelData},
      {"1000 x 1000", CelOfSize(1000, 1000, true), CelResult::Loaded},
      {"1000 x 1001", CelOfSize(1000, 1001, true), CelResult::BadSize},
      {"size before pdat", CelOfSize(1000, 1001, false), CelResult::BadSize},
      {"negative width", CelOfSize(0xFFFFFFFF, 1, true), CelResult::BadSize},
      {"both negative", CelOfSize(0xFFFFFFFF, 0xFFFFFFFF, true), CelResult::BadSize},
      {"pdat past end", pastEnd, CelResult::BadSize},
      {"pdat into spare", intoSpare, CelResult::Loaded},
  };
  for (const auto& c : cases) {
    CelState cel;
    CurrentPicture picture;
    EXPECT_EQ(LoadCelImage(cel, picture, ImageOf(c.file)), c.expected) << c.name;
  }
}

TEST(CelResults, UnsupportedDepthsAllocateButDoNotDecode) {
  // Depth codes 0 and 7 still load, and the picture is allocated at 3 × 2 with every pixel
  // unwritten.
  for (uint32_t depth : {0u, 7u}) {
    CelState cel;
    const Decoded got = LoadAndDecode(cel, RawCel(3, 2, 0, depth, std::vector<uint8_t>(8, 0x55)));
    EXPECT_EQ(got.load, CelResult::Loaded);
    EXPECT_EQ(got.decode, DecodeCelResult::UnsupportedDepth);
    EXPECT_EQ(got.picture.pixels, std::vector<uint32_t>(6, kUnwrittenPixel));
  }
}

TEST(CelResults, ZeroWidthWithAHugeHeightDecodesAtOnce) {
  for (bool packed : {false, true}) {
    // A zero width makes the area zero whatever the height, so the size check passes and decoding
    // has no pixels to write.
    std::vector<uint8_t> file = CelOfSize(0, 0x7FFFFFFF, true);
    // Byte 14 is the second-lowest byte of Flags, so 0x02 there sets Flags bit 0x200.
    if (packed) file[14] = 0x02;  // PackedFlag
    CelState cel;
    const Decoded got = LoadAndDecode(cel, file);
    EXPECT_EQ(got.load, CelResult::Loaded);
    EXPECT_EQ(got.decode, DecodeCelResult::Decoded);
    EXPECT_TRUE(got.picture.pixels.empty());
  }
}

TEST(CelResults, FailingLoadHasAlreadySetTheSize) {
  CelState cel;
  CurrentPicture picture;
  // 2000 × 600 is 1,200,000 pixels and fails, yet the picture keeps the size read before the
  // check.
  EXPECT_EQ(LoadCelImage(cel, picture, ImageOf(CelOfSize(2000, 600, true))), CelResult::BadSize);
  EXPECT_EQ(picture.width, 2000);
  EXPECT_EQ(picture.height, 600);
}

// Pixel data cut at every length decodes what lies before the cut and leaves the rest unwritten.
TEST(CelDamage, TruncatedPixelDataStopsRowsCleanly) {
  for (int bits : {1, 6, 8, 16}) {
    for (bool packed : {true, false}) {
      CelRecipe recipe;
      recipe.width = 17;
      recipe.height = 4;
      recipe.bitsPerPixel = bits;
      recipe.packed = packed;
      recipe.palette = TestPalette();
      recipe.values = PatternValues(recipe.width, recipe.height, bits, packed);
      const std::vector<uint8_t> full = support::BuildCel(recipe);
      CelState cel;
      const Decoded whole = LoadAndDecode(cel, full);
      ASSERT_EQ(whole.decode, DecodeCelResult::Decoded);
      // The pixel chunk is last in the file, so its payload starts at the file size minus the
      // payload length, and its size field sits in the 4 bytes before that.
      const size_t payloadStart = full.size() - support::CelPixelData(recipe).size();
      for (size_t cut = payloadStart; cut < full.size(); ++cut) {
        std::vector<uint8_t> file(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
        // The size is rewritten to the 8-byte header plus the payload bytes left, so the loader
        // sees a short but well-formed chunk.
        const uint32_t pdatSize = static_cast<uint32_t>(cut - (payloadStart - 8));
        for (int i = 0; i < 4; ++i) {
          file[payloadStart - 4 + static_cast<size_t>(i)] =
              static_cast<uint8_t>(pdatSize >> (24 - 8 * i));
        }
        // The same CelState is reused for every cut, so leftover state from an earlier load must
        // not change the result either.
        const Decoded part = LoadAndDecode(cel, file);
        ASSERT_EQ(part.decode, DecodeCelResult::Decoded);
        for (size_t i = 0; i < part.picture.pixels.size(); ++i) {
          const uint32_t p = part.picture.pixels[i];
          ASSERT_TRUE(p == kUnwrittenPixel || p == whole.picture.pixels[i])
              << bits << (packed ? " packed" : " unpacked") << " cut " << cut << " pixel " << i;
        }
      }
    }
  }
}

TEST(CelDamage, RandomBytesAfterAValidBlockNeverFail) {
  // A fixed seed makes the 3000 rounds repeat exactly on every run.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    CelRecipe recipe;
    recipe.width = 1 + static_cast<int32_t>(random() % 40);
    recipe.height = 1 + static_cast<int32_t>(random() % 40);
    recipe.bitsPerPixel = std::vector<int>{1, 2, 4, 6, 8, 16}[random() % 6];
    recipe.packed = (random() & 1) != 0;
    recipe.values.assign(static_cast<size_t>(recipe.width * recipe.height), 0);
    std::vector<uint8_t> file = support::BuildCel(recipe);
    // The file keeps only its first 80 bytes, and a pixel chunk of 0 to 199 random bytes follows,
    // so the block stays valid and the pixel data is arbitrary.
    file.resize(80);
    support::PutText(file, "PDAT");
    const size_t payload = random() % 200;
    support::PutBE32(file, static_cast<uint32_t>(payload + 8));
    for (size_t i = 0; i < payload; ++i) file.push_back(static_cast<uint8_t>(random()));
    CelState cel;
    const Decoded got = LoadAndDecode(cel, file);
    ASSERT_EQ(got.load, CelResult::Loaded);
    // Random packets may stop early or run past the width, but the picture always has exactly
    // width times height pixels.
    ASSERT_EQ(got.picture.pixels.size(), static_cast<size_t>(recipe.width * recipe.height));
  }
}

TEST(CelDamage, OddChunkSizesReadNothingOutsideTheFile) {
  // Size fields below the 8-byte header and sizes far beyond the file must give Loaded or BadSize,
  // never a read past the buffer.
  for (uint32_t ccbSize : {0u, 4u, 8u, 12u, 0xFFFFFFFFu, 0x80000000u}) {
    std::vector<uint8_t> file = RawCel(1, 1, 0, 5, {0, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
      file[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(ccbSize >> (24 - 8 * i));
    CelState cel;
    CurrentPicture picture;
    const CelResult result = LoadCelImage(cel, picture, ImageOf(file));
    EXPECT_TRUE(result == CelResult::Loaded || result == CelResult::BadSize) << ccbSize;
  }
  for (uint32_t pdatSize : {0u, 4u, 7u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> file = RawCel(1, 1, 0, 5, {0, 0, 0, 0});
    // The 4 payload bytes end the file, so the pixel chunk's size field starts 8 bytes from the
    // end.
    const size_t size = file.size() - 8;
    for (int i = 0; i < 4; ++i)
      file[size + static_cast<size_t>(i)] = static_cast<uint8_t>(pdatSize >> (24 - 8 * i));
    CelState cel;
    const Decoded got = LoadAndDecode(cel, file);
    // Sizes 0, 4 and 7 are smaller than the chunk's own header; when the loader accepts one,
    // decoding must still finish.
    if (got.load == CelResult::Loaded) {
      EXPECT_EQ(got.decode, DecodeCelResult::Decoded);
    }
  }
}

}  // namespace
}  // namespace lanternfish

namespace lanternfish {
namespace {

// The fixtures above rely on the builder's packets; pin them once byte for byte.
TEST(CelBuilder, PackedRowUsesAllFourPacketTypes) {
  constexpr int32_t t = support::kTransparent;
  // Ten 8-bit values take 10 packet bytes plus 2 of padding to reach 12, which the offset field 1
  // encodes as (1 + 2) words; each packet byte holds the type in its top two bits and the count
  // minus one in its low six.
  const std::vector<uint8_t> expected = {0x00, 0x01,        // offset field: 12-byte row
                                         0x41, 0x01, 0x02,  // literal of 2
                                         0xC3, 0x05,        // repeat of 4
                                         0x81,              // skip of 2
                                         0x40, 0x09,        // literal of 1
                                         0x00,              // end: the rest stays transparent
                                         0x00};             // padding to a whole word
  EXPECT_EQ(support::PackRow(8, {1, 2, 5, 5, 5, 5, t, t, 9, t}), expected);
}

}  // namespace
}  // namespace lanternfish
