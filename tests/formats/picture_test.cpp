#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/cel.h"
#include "formats/imag.h"
#include "formats/picture.h"
#include "support/cel_builder.h"

namespace lanternfish {
namespace {

TEST(ColourHelpers, Rgb555ToColourPlacesChannelsWithoutReplication) {
  const struct {
    uint16_t colour;
    ColourWord expected;
  } cases[] = {
      {0x7FFF, 0x00F8F8F8}, {0xFFFF, 0x00F8F8F8}, {0x8000, 0x00000000}, {0x7C00, 0x000000F8},
      {0x03E0, 0x0000F800}, {0x001F, 0x00F80000}, {0x0421, 0x00080808}, {0x7398, 0x00C0E0E0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rgb555ToColour(c.colour), c.expected) << std::hex << c.colour;
  }
}

TEST(ColourHelpers, BigEndianReadsAndSwap) {
  const uint8_t bytes[] = {0x12, 0x34, 0x00, 0x00, 0x00, 0x50};
  EXPECT_EQ(ReadBE16(bytes), 0x1234);
  EXPECT_EQ(ReadBE32(bytes + 2), 80u);
  EXPECT_EQ(SwapBytes32(0x50000000u), 80u);
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

TEST(ColourHelpers, FindChunkWordLooksOnlyAtAlignedUnitsBelowTheLength) {
  //                          0    1    2    3    4    5    6    7    8    9   10   11
  const std::string data = "xxPLUTxxPLUTPLUT";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  EXPECT_EQ(FindChunkWord(bytes, 8, "PLUT"), -1);  // offset 2 is not aligned
  EXPECT_EQ(FindChunkWord(bytes, 16, "PLUT"), 2);  // the first aligned one wins
  EXPECT_EQ(FindChunkWord(bytes, 15, "PLUT"), 2);  // unit 3 lies past 15 / 4
  EXPECT_EQ(FindChunkWord(bytes.subspan(8), 3, "PLUT"), -1);
  EXPECT_EQ(FindChunkWord(bytes.subspan(8), 4, "PLUT"), 0);
}

TEST(ColourHelpers, DisplayPixelExchangesRedAndBlueOfPicturesOnly) {
  EXPECT_EQ(DisplayPixel(0x00112233u, PixelOrder::Picture), 0x00332211u);
  EXPECT_EQ(DisplayPixel(kUnwrittenPixel, PixelOrder::Picture), kUnwrittenPixel);
  EXPECT_EQ(DisplayPixel(0xAB112233u, PixelOrder::Display), 0x00112233u);
}

// The length limit is shared by both picture loaders and applied before reading.
TEST(FileImageTest, LengthLimitAndUnopenableFiles) {
  support::FixtureFolder folder;
  const std::string atLimit = folder.write("at_limit", {'C', 'C', 'B', ' '});
  std::filesystem::resize_file(atLimit, 100000000);
  const std::string overLimit = folder.write("over_limit", {'C', 'C', 'B', ' '});
  std::filesystem::resize_file(overLimit, 100000001);

  CelState cel;
  CurrentPicture picture;
  EXPECT_EQ(LoadCel(cel, picture, overLimit), CelResult::TooLong);
  EXPECT_EQ(LoadImag(picture, overLimit), ImagResult::TooLong);
  // Accepted by length; a block of zeros has no pixel chunk.
  EXPECT_EQ(LoadCel(cel, picture, atLimit), CelResult::NoPixelData);

  EXPECT_EQ(LoadCel(cel, picture, folder.file("missing")), CelResult::CannotOpen);
  EXPECT_EQ(LoadImag(picture, folder.file("missing")), ImagResult::CannotOpen);
  EXPECT_EQ(LoadCel(cel, picture, folder.path().string()), CelResult::CannotOpen);
}

}  // namespace
}  // namespace lanternfish
