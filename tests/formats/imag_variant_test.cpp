// The IMAG layouts besides plain row pairs: per-line colour tables, 16-bit rows in order, 8-bit
// 3-3-2, 32-bit coarse and fine indices; and the files that must still read as plain row pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/imag.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/imag_variant_builder.h"

namespace lanternfish {
namespace {

using support::LineColourWord;

// Colour words built from 8-bit red, green and blue, written out by hand in each test.
constexpr ColourWord Rgb(uint32_t red, uint32_t green, uint32_t blue) {
  return red | (green << 8) | (blue << 16);
}

ImagResult Load(const std::vector<uint8_t>& file, CurrentPicture& picture,
                ImagDetails* details = nullptr) {
  return LoadImagBytes(picture, file, details);
}

// 2 x 2 row pairs with one table entry per row.
support::ImagVariantRecipe TwoLinePicture() {
  support::ImagVariantRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.bytesPerRow = 4;
  // (0, 0) 0x0421 and (0, 1) 0x0421: indices red 1, green 1, blue 1.
  // (1, 0) 0x0000: register 0.  (1, 1) 0x7FFF: register 31 of each table.
  recipe.pixelBytes = {0x04, 0x21, 0x04, 0x21, 0x00, 0x00, 0x7F, 0xFF};
  recipe.lineEntries = {
      // Row 0: words of every other kind lead and are passed over; register 1 is written twice
      // and the later word wins.
      {0xE0123456u, 0xC0000000u, support::kLineNoOperation, LineColourWord(0, 1, 0x99, 0x99, 0x99),
       LineColourWord(0, 0, 0x01, 0x02, 0x03), LineColourWord(0, 1, 0x10, 0x20, 0x30)},
      // Row 1 starts from row 0's tables and changes only red register 1.
      {LineColourWord(3, 1, 0xFF, 0x00, 0x00)},
  };
  return recipe;
}

TEST(ImagLineTables, EachRowUsesItsOwnEntryBuiltOnTheOneBefore) {
  CurrentPicture picture;
  ImagDetails details;
  ASSERT_EQ(Load(support::BuildImagVariant(TwoLinePicture()), picture, &details),
            ImagResult::Loaded);
  EXPECT_EQ(details.layout, ImagLayout::RowPairs);
  EXPECT_EQ(details.lineTableEntries, 2);
  const std::vector<uint32_t> expected = {
      Rgb(0x10, 0x20, 0x30), Rgb(0x01, 0x02, 0x03),  // row 0
      Rgb(0xFF, 0x20, 0x30), Rgb(0xF8, 0xF8, 0xF8),  // row 1: register 31 is still the ramp
  };
  EXPECT_EQ(picture.pixels, expected);
}

TEST(ImagLineTables, OneEntryColoursEveryRowAndEachTableAlone) {
  support::ImagVariantRecipe recipe;
  recipe.width = 1;
  recipe.height = 3;
  recipe.pixelOrder = 0;
  // Red index 2, green index 5, blue index 7 in every row.
  recipe.pixelBytes = support::Rows16Bytes({0x08A7, 0x08A7, 0x08A7});
  recipe.lineEntries = {{LineColourWord(1, 7, 0x11, 0x22, 0x33),
                         LineColourWord(2, 5, 0x44, 0x55, 0x66),
                         LineColourWord(3, 2, 0x77, 0x88, 0x99)}};
  CurrentPicture picture;
  ImagDetails details;
  ASSERT_EQ(Load(support::BuildImagVariant(recipe), picture, &details), ImagResult::Loaded);
  EXPECT_EQ(details.layout, ImagLayout::Rows16);
  EXPECT_EQ(details.lineTableEntries, 1);
  EXPECT_EQ(picture.pixels, std::vector<uint32_t>(3, Rgb(0x77, 0x55, 0x33)));
}

TEST(ImagLineTables, RowsPastTheLastEntryKeepItsTables) {
  support::ImagVariantRecipe recipe = TwoLinePicture();
  recipe.height = 4;
  recipe.pixelBytes.insert(recipe.pixelBytes.end(), {0x04, 0x21, 0x04, 0x21, 0, 0, 0, 0});
  CurrentPicture picture;
  ASSERT_EQ(Load(support::BuildImagVariant(recipe), picture), ImagResult::Loaded);
  EXPECT_EQ(picture.pixels[4], Rgb(0xFF, 0x20, 0x30));
  EXPECT_EQ(picture.pixels[6], Rgb(0xFF, 0x20, 0x30));
}

TEST(ImagVariants, CoarseAndFineIndicesMakeEightBitComponents) {
  // Pixel A: coarse (31, 0, 15), fine (0, 7, 8): red (31 - 31) x 8 + 0 = 0, green (31 - 0) x 8
  // + 7 = 255, blue (46 - 15) x 8 + 0 = 248.
  // Pixel B: coarse (16, 20, 0), fine (3, 12, 31): red (31 - 16) x 8 + 3 = 123, green (46 - 20)
  // x 8 + 4 = 212, blue (46 - 0) x 8 + 23 = 391, beyond 8 bits: 255.
  const uint32_t a = 0x7C0F00E8u;
  const uint32_t b = 0x42800D9Fu;
  support::ImagVariantRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.bitsPerPixel = 32;
  recipe.pixelOrder = 3;
  recipe.bytesPerRow = 12;  // a padding word after each row
  recipe.pixelBytes = support::Words32Bytes({a, b, 0xDEADBEEF, b, a, 0xDEADBEEF});
  CurrentPicture picture;
  ImagDetails details;
  ASSERT_EQ(Load(support::BuildImagVariant(recipe), picture, &details), ImagResult::Loaded);
  EXPECT_EQ(details.layout, ImagLayout::CoarseFine);
  const ColourWord colourA = Rgb(0, 255, 248);
  const ColourWord colourB = Rgb(123, 212, 255);
  EXPECT_EQ(picture.pixels, (std::vector<uint32_t>{colourA, colourB, colourB, colourA}));
}

TEST(ImagVariants, RowsInOrderAndThreeThreeTwo) {
  support::ImagVariantRecipe rows;
  rows.width = 2;
  rows.height = 2;
  rows.pixelOrder = 0;
  rows.pixelBytes = support::Rows16Bytes({0x1111, 0x2222, 0x3333, 0x4444});
  CurrentPicture picture;
  ASSERT_EQ(Load(support::BuildImagVariant(rows), picture), ImagResult::Loaded);
  EXPECT_EQ(picture.pixels,
            (std::vector<uint32_t>{Rgb555ToColour(0x1111), Rgb555ToColour(0x2222),
                                   Rgb555ToColour(0x3333), Rgb555ToColour(0x4444)}));

  support::ImagVariantRecipe small;
  small.width = 3;
  small.height = 1;
  small.bitsPerPixel = 8;
  small.pixelOrder = 0;
  // 0xFF: every bit set, the top of each field; 0x25 = 001 001 01: red and green 0x20, blue
  // 0x40; 0x00 black.
  small.pixelBytes = {0xFF, 0x25, 0x00, 0x00};
  ImagDetails details;
  ASSERT_EQ(Load(support::BuildImagVariant(small), picture, &details), ImagResult::Loaded);
  EXPECT_EQ(details.layout, ImagLayout::Rows332);
  EXPECT_EQ(picture.pixels,
            (std::vector<uint32_t>{Rgb(0xE0, 0xE0, 0xC0), Rgb(0x20, 0x20, 0x40), 0}));
}

TEST(ImagVariants, LongerDataIsReadByTheHeadersHeight) {
  // Four rows of data (and four table entries) for a picture of two rows.
  support::ImagVariantRecipe recipe = TwoLinePicture();
  recipe.pixelBytes.insert(recipe.pixelBytes.end(), 8, 0x55);
  recipe.lineEntries.push_back({LineColourWord(0, 1, 1, 1, 1)});
  recipe.lineEntries.push_back({LineColourWord(0, 1, 2, 2, 2)});
  CurrentPicture picture;
  ImagDetails details;
  ASSERT_EQ(Load(support::BuildImagVariant(recipe), picture, &details), ImagResult::Loaded);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(details.lineTableEntries, 2);
  EXPECT_EQ(picture.pixels[2], Rgb(0xFF, 0x20, 0x30));
}

// Files whose fields or chunks must not make them a variant: each reads as plain row pairs.
TEST(ImagVariants, OnlyFullChunksAndWalkedTablesCount) {
  const std::vector<uint16_t> colours = {0x0421, 0x7C00, 0x03E0, 0x001F};
  const std::vector<uint8_t> pairs = support::RowPairWords(2, 2, colours);
  const auto base = [&pairs] {
    support::ImagVariantRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    recipe.pixelBytes = pairs;
    return recipe;
  };

  support::ImagVariantRecipe shortChunk = base();
  // Byte 20 is 32, and "PDAT" stands where the pixel order would be.
  shortChunk.imagChunkSize = 24;
  shortChunk.bitsPerPixel = 32;
  support::ImagVariantRecipe otherDepth = base();
  otherDepth.bitsPerPixel = 24;
  otherDepth.pixelOrder = 3;
  support::ImagVariantRecipe shortTables = base();
  shortTables.imagChunkSize = 24;
  shortTables.lineEntries = {{LineColourWord(0, 1, 9, 9, 9)}};
  support::ImagVariantRecipe zeroEntries = base();
  zeroEntries.lineEntries = {{LineColourWord(0, 1, 9, 9, 9)}};
  zeroEntries.lineEntryCount = 0;

  // "VDL " that the chunk walk never meets: inside the pixel data, or after filler at the start.
  support::ImagVariantRecipe tablesInPixels = base();
  tablesInPixels.pixelBytes.insert(tablesInPixels.pixelBytes.end(), {'V', 'D', 'L', ' '});
  std::vector<uint8_t> filler = {' ', ' ', ' ', ' ', 0, 0, 0, 4};
  std::vector<uint8_t> afterFiller = support::BuildImagVariant(TwoLinePicture());
  afterFiller.insert(afterFiller.begin(), filler.begin(), filler.end());
  std::vector<uint8_t> brokenWalk = support::BuildImagVariant(TwoLinePicture());
  brokenWalk[7] = 32;  // the "IMAG" chunk's size no longer leads to "VDL "

  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"24-byte IMAG chunk", support::BuildImagVariant(shortChunk)},
      {"24 bits per pixel", support::BuildImagVariant(otherDepth)},
      {"tables after a 24-byte IMAG chunk", support::BuildImagVariant(shortTables)},
      {"table chunk of no entries", support::BuildImagVariant(zeroEntries)},
      {"VDL in the pixels", support::BuildImagVariant(tablesInPixels)},
  };
  for (const auto& c : cases) {
    CurrentPicture picture;
    ImagDetails details;
    ASSERT_EQ(Load(c.file, picture, &details), ImagResult::Loaded) << c.name;
    EXPECT_EQ(details.layout, ImagLayout::RowPairs) << c.name;
    EXPECT_EQ(details.lineTableEntries, 0) << c.name;
    std::vector<uint32_t> expected;
    for (uint16_t colour : colours) expected.push_back(Rgb555ToColour(colour));
    EXPECT_EQ(picture.pixels, expected) << c.name;
  }
  for (const auto& file : {afterFiller, brokenWalk}) {
    CurrentPicture picture;
    ImagDetails details;
    ASSERT_EQ(Load(file, picture, &details), ImagResult::Loaded);
    EXPECT_EQ(details.lineTableEntries, 0);
    EXPECT_EQ(picture.pixels[0], Rgb555ToColour(0x0421));
  }
}

TEST(ImagVariants, ShortDataAndCutFilesFailCleanly) {
  support::ImagVariantRecipe wide;
  wide.width = 3;
  wide.height = 2;
  wide.bitsPerPixel = 32;
  wide.pixelOrder = 3;
  wide.pixelBytes.assign(3 * 2 * 4, 0x42);
  const std::vector<uint8_t> wideFile = support::BuildImagVariant(wide);
  // The size check counts from the "PDAT" identifier, so the last 8 bytes may be missing.
  CurrentPicture picture;
  std::vector<uint8_t> cut = wideFile;
  cut.resize(wideFile.size() - 8);
  EXPECT_EQ(Load(cut, picture), ImagResult::Loaded);
  EXPECT_EQ(picture.pixels[5], 0u);
  cut.pop_back();
  EXPECT_EQ(Load(cut, picture), ImagResult::BadSize);

  // Bytes per row beyond what the file holds: rows taken as unpadded.
  support::ImagVariantRecipe padded = wide;
  padded.bytesPerRow = 0x10000000;
  EXPECT_EQ(Load(support::BuildImagVariant(padded), picture), ImagResult::Loaded);

  // A table count beyond the entries the chunk holds uses those it holds.
  support::ImagVariantRecipe overCount = TwoLinePicture();
  overCount.lineEntries.resize(1);
  overCount.lineEntryCount = 1000;
  ImagDetails details;
  EXPECT_EQ(Load(support::BuildImagVariant(overCount), picture, &details), ImagResult::Loaded);
  EXPECT_EQ(details.lineTableEntries, 1);

  // Every prefix of a picture with tables and of a 32-bit one loads or fails with a code.
  for (const std::vector<uint8_t>& whole :
       {support::BuildImagVariant(TwoLinePicture()), wideFile}) {
    for (size_t length = 0; length <= whole.size(); ++length) {
      const std::vector<uint8_t> prefix(whole.begin(),
                                        whole.begin() + static_cast<ptrdiff_t>(length));
      const ImagResult result = Load(prefix, picture);
      EXPECT_TRUE(result == ImagResult::Loaded || result == ImagResult::BadSize ||
                  result == ImagResult::NotAnImage)
          << length;
    }
  }
}

}  // namespace
}  // namespace lanternfish
