/*
 * Checks the IMAG and banner-screen loaders against files written byte by byte or by the support
 * builders. In both forms the pixel words come in row pairs: for each column, the word of the even
 * row and then the word of the odd row. The tests compare the decoded pixels with Rgb555ToColour
 * of the words written. LoadImagImage accepts either form and can report which one it found
 * through an ImagForm out parameter, while LoadBannerScreen reads only the banner header and
 * checks its byte count against the file. Further cases pin where each size check starts counting
 * and the result code of every refused or truncated file.
 */
#include <gtest/gtest.h>

#include <vector>

#include "formats/file_image.h"
#include "formats/imag.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"

namespace lanternfish {
namespace {

// Word i is i x 0x0123 + 7 cut to 16 bits, so neighbouring pixels differ and a swapped pair of
// words shows up in the comparison.
std::vector<uint16_t> Colours(size_t count) {
  std::vector<uint16_t> colours(count);
  for (size_t i = 0; i < count; ++i) colours[i] = static_cast<uint16_t>(i * 0x0123u + 7u);
  return colours;
}

TEST(ImagLoad, RowPairsHoldEvenThenOddRow) {
  // 2 x 2: "IMAG" chunk, then "PDAT" with the words 11 11 22 22 and 33 33 44 44.
  std::vector<uint8_t> file;
  support::PutText(file, "IMAG");
  support::PutBE32(file, 24);
  support::PutBE32(file, 2);  // width
  support::PutBE32(file, 2);  // height
  // The two zero words bring the IMAG chunk to its stated 24 bytes, identifier and size included,
  // and "PDAT" starts at byte 24.
  support::PutBE32(file, 0);
  support::PutBE32(file, 0);
  support::PutText(file, "PDAT");
  support::PutBE32(file, 16);
  for (uint8_t b : {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44}) file.push_back(b);
  CurrentPicture picture;
  ImagForm form = ImagForm::None;
  ASSERT_EQ(LoadImagImage(picture, ImageOf(file), &form), ImagResult::Loaded);
  EXPECT_EQ(form, ImagForm::Imag);
  // Column 0 gives 0x1111 to row 0 and 0x2222 to row 1, and column 1 gives 0x3333 and 0x4444, so
  // in row order the pixels read 1111, 3333, 2222, 4444.
  const std::vector<uint32_t> expected = {Rgb555ToColour(0x1111), Rgb555ToColour(0x3333),
                                          Rgb555ToColour(0x2222), Rgb555ToColour(0x4444)};
  EXPECT_EQ(picture.pixels, expected);
}

// A disc's banner screen: 01 "APPSCRN", pixel bytes, height, width, 8 bytes, then row pairs.
std::vector<uint8_t> BannerScreenHeader(uint32_t pixelBytes, uint16_t height, uint16_t width) {
  std::vector<uint8_t> file = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N'};
  // The counts are big-endian and fill bytes 8 to 15; the pixel data follows at byte 24.
  support::PutBE32(file, pixelBytes);
  support::PutBE16(file, height);
  support::PutBE16(file, width);
  file.resize(24, 0xEE);  // not needed for reading
  return file;
}

TEST(BannerScreen, RowPairsAfterTheHeaderCheckedAgainstTheFile) {
  std::vector<uint8_t> file = BannerScreenHeader(8, 2, 2);
  for (uint8_t b : {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44}) file.push_back(b);
  CurrentPicture picture;
  // 32 bytes: too short for the banner form, which counts the pixel bytes from byte 84.
  EXPECT_EQ(LoadImagImage(picture, ImageOf(file)), ImagResult::BadSize);
  // Set beforehand so the check below shows that a successful banner load clears it.
  picture.blackIsTransparent = true;
  ASSERT_TRUE(LoadBannerScreen(picture, file));
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.height, 2);
  EXPECT_FALSE(picture.blackIsTransparent);
  EXPECT_EQ(picture.pixels,
            (std::vector<uint32_t>{Rgb555ToColour(0x1111), Rgb555ToColour(0x3333),
                                   Rgb555ToColour(0x2222), Rgb555ToColour(0x4444)}));

  // An odd height: whole row pairs, or two bytes a pixel; bytes after the pixels are allowed.
  support::ImagRecipe recipe{3, 3, Colours(9)};
  std::vector<uint8_t> odd = support::BuildBannerScreen(recipe);
  odd.push_back(0);
  ASSERT_TRUE(LoadBannerScreen(picture, odd));
  CurrentPicture viaBanner;
  std::vector<uint8_t> padded = odd;
  // With 84 + 24 bytes, the pixel count that LoadImagImage measures from byte 84 is met, and both
  // loaders must then give the same pixels.
  padded.resize(84 + 24, 0);
  ASSERT_EQ(LoadImagImage(viaBanner, ImageOf(padded)), ImagResult::Loaded);
  EXPECT_EQ(picture.pixels, viaBanner.pixels);
  // 18 bytes is two bytes per pixel of the 3 x 3 picture, fewer than the 24 bytes of two whole row
  // pairs, so the last pair holds only the words of (0, 2), (0, 3) and (1, 2).
  std::vector<uint8_t> counted = BannerScreenHeader(18, 3, 3);
  counted.insert(counted.end(), odd.begin() + 24, odd.begin() + 24 + 18);
  ASSERT_TRUE(LoadBannerScreen(picture, counted));
  EXPECT_EQ(picture.pixels[6], Rgb555ToColour(Colours(9)[6]));  // row 2 from the last pair

  // Takes the vector by value, so the lambda returns a shortened copy and leaves `file` whole.
  const auto cut = [](std::vector<uint8_t> bytes, size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
  };
  std::vector<uint8_t> wrongSignature = file;
  wrongSignature[7] = 'X';
  // A header count of 12 for 2 x 2 matches neither two bytes a pixel nor whole row pairs, both of
  // which are 8. Cutting 17 bytes leaves 15, short of the 16 header bytes that hold the counts.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } refused[] = {
      {"pixel bytes past the end", cut(file, 1)},
      {"pixel bytes not the size", BannerScreenHeader(12, 2, 2)},
      {"no pixels", BannerScreenHeader(0, 0, 2)},
      {"other signature", wrongSignature},
      {"header cut", cut(file, 9 + 8)},
  };
  for (const auto& c : refused) {
    CurrentPicture untouched;
    EXPECT_FALSE(LoadBannerScreen(untouched, c.file)) << c.name;
    // A refused banner must leave the picture's width at 0.
    EXPECT_EQ(untouched.width, 0) << c.name;
  }
}

TEST(ImagLoad, BothFormsRoundTripAtOddAndEvenHeights) {
  for (bool banner : {false, true}) {
    // Heights 1 and 7 leave the last row pair half filled, while height 4 fills exactly two pairs.
    for (int32_t height : {1, 4, 7}) {
      support::ImagRecipe recipe;
      recipe.width = 5;
      recipe.height = height;
      recipe.colours = Colours(static_cast<size_t>(5 * height));
      recipe.leadingBytes = 12;
      const auto file = banner ? support::BuildBanner(recipe) : support::BuildImag(recipe);
      CurrentPicture picture;
      ImagForm form = ImagForm::None;
      // A banner's size check counts from byte 84, so small banners need some slack.
      std::vector<uint8_t> padded = file;
      if (banner)
        padded.resize(std::max<size_t>(file.size(), 84 + 5 * static_cast<size_t>(height) * 2), 0);
      ASSERT_EQ(LoadImagImage(picture, ImageOf(padded), &form), ImagResult::Loaded);
      EXPECT_EQ(form, banner ? ImagForm::Banner : ImagForm::Imag);
      ASSERT_EQ(picture.width, 5);
      ASSERT_EQ(picture.height, height);
      for (size_t i = 0; i < recipe.colours.size(); ++i) {
        ASSERT_EQ(picture.pixels[i], Rgb555ToColour(recipe.colours[i])) << banner << " " << i;
      }
    }
  }
}

TEST(ImagLoad, OddLastRowBeyondTheFileReadsZero) {
  // 8 x 3: the size check asks for 48 bytes from "PDAT"; of the second row pair only its first
  // two words are then in the file.
  support::ImagRecipe recipe;
  recipe.width = 8;
  recipe.height = 3;
  recipe.colours = Colours(24);
  for (uint16_t& c : recipe.colours) c |= 0x0421;  // no zero colours
  std::vector<uint8_t> file = support::BuildImag(recipe);
  // "PDAT" stands at byte 24, so cutting 48 bytes after it leaves 40 pixel bytes: 32 for the first
  // row pair and 8 for the words of (0, 2), (0, 3), (1, 2) and (1, 3).
  const size_t pdat = 24;
  file.resize(pdat + 48);
  CurrentPicture picture;
  ASSERT_EQ(LoadImagImage(picture, ImageOf(file)), ImagResult::Loaded);
  for (size_t x = 0; x < 8; ++x) {
    // Only x 0 and x 1 of row 2 lie in the file, and the rest of that row reads as 0.
    EXPECT_EQ(picture.pixels[16 + x], x < 2 ? Rgb555ToColour(recipe.colours[16 + x]) : 0u) << x;
  }
  // The last pixel of row 1 ends the first pair and is still read from the file.
  EXPECT_EQ(picture.pixels[15], Rgb555ToColour(recipe.colours[15]));
}

TEST(ImagLoad, ResultCodes) {
  support::ImagRecipe small;
  small.width = 4;
  small.height = 2;
  small.colours = Colours(8);

  // This "IMAG" starts at byte 2, off a four-byte boundary, so it does not count as a chunk.
  std::vector<uint8_t> misaligned = {'x', 'x', 'I', 'M', 'A', 'G', 0, 0};
  std::vector<uint8_t> noPdat = support::BuildImag(small);
  noPdat.resize(24);
  // A banner whose pixels hold an aligned "IMAG" is taken for an IMAG file without "PDAT".
  std::vector<uint8_t> bannerWithImag = support::BuildBanner(small);
  std::copy_n("IMAG", 4, bannerWithImag.begin() + 24);
  bannerWithImag.resize(200, 0);

  support::ImagRecipe banner320;
  banner320.width = 320;
  banner320.height = 240;
  banner320.colours.assign(320 * 240, 0x1234);
  std::vector<uint8_t> bannerExact = support::BuildBanner(banner320);
  // 320 x 240 x 2 = 153600 pixel bytes after byte 84 exactly; one byte fewer gives BadSize.
  bannerExact.resize(84 + 153600);
  std::vector<uint8_t> bannerShort = bannerExact;
  bannerShort.pop_back();

  // Builds a 16-byte IMAG chunk holding only the width and height, then a "PDAT" header of size 8
  // with no pixel bytes, so the file ends at byte 24.
  auto imagOfSize = [](uint32_t width, uint32_t height) {
    std::vector<uint8_t> file;
    support::PutText(file, "IMAG");
    support::PutBE32(file, 16);
    support::PutBE32(file, width);
    support::PutBE32(file, height);
    support::PutText(file, "PDAT");
    support::PutBE32(file, 8);
    return file;
  };
  std::vector<uint8_t> largest = imagOfSize(4096, 4096);
  // Holds exactly the bytes counted from "PDAT" at byte 16, and it loads; one more column gives
  // BadSize.
  largest.resize(16 + 4096 * 4096 * 2, 0);

  // Counting from "PDAT" at byte 16 in a 24-byte file, 3 x 2 needs 12 bytes and fails, 2 x 2 needs
  // 8 and loads, and a zero width needs none however many rows there are.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    ImagResult expected;
  } cases[] = {
      {"empty", {}, ImagResult::NotAnImage},
      {"misaligned IMAG", misaligned, ImagResult::NotAnImage},
      {"IMAG without PDAT", noPdat, ImagResult::NotAnImage},
      {"banner holding IMAG", bannerWithImag, ImagResult::NotAnImage},
      {"banner 320 x 240 exact", bannerExact, ImagResult::Loaded},
      {"banner 320 x 240 short", bannerShort, ImagResult::BadSize},
      {"4096 x 4096", largest, ImagResult::Loaded},
      {"4097 x 4096", imagOfSize(4097, 4096), ImagResult::BadSize},
      {"negative width", imagOfSize(0xFFFFFFFF, 2), ImagResult::BadSize},
      {"both negative", imagOfSize(0xFFFFFFFE, 0xFFFFFFFE), ImagResult::BadSize},
      {"too few bytes", imagOfSize(3, 2), ImagResult::BadSize},
      {"8 bytes short of the pixels", imagOfSize(2, 2), ImagResult::Loaded},
      {"no pixels in many rows", imagOfSize(0, 0x7FFFFFFF), ImagResult::Loaded},
  };
  for (const auto& c : cases) {
    // A fresh picture for each case, so no case sees another's size or pixels.
    CurrentPicture picture;
    EXPECT_EQ(LoadImagImage(picture, ImageOf(c.file)), c.expected) << c.name;
  }
}

TEST(ImagLoad, FailingLoadHasAlreadySetTheSize) {
  std::vector<uint8_t> file;
  support::PutText(file, "IMAG");
  support::PutBE32(file, 16);
  support::PutBE32(file, 300);
  support::PutBE32(file, 200);
  support::PutText(file, "PDAT");
  CurrentPicture picture;
  EXPECT_EQ(LoadImagImage(picture, ImageOf(file)), ImagResult::BadSize);
  // The header's size is already in the picture though the load returned BadSize, so a nonzero
  // size does not mean the load succeeded.
  EXPECT_EQ(picture.width, 300);
  EXPECT_EQ(picture.height, 200);
}

}  // namespace
}  // namespace lanternfish
