/*
 * Checks the helpers the picture formats share: turning 5-5-5 colours into colour words,
 * big-endian reads and byte swaps, searching for aligned chunk words, and putting pixels into
 * display order. The last test reads a whole byte source into a file image and checks the reason
 * given when it cannot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/cel.h"
#include "formats/imag.h"
#include "formats/picture.h"
#include "support/cel_builder.h"
#include "support/faulty_source.h"

namespace lanternfish {
namespace {

// For example, 0x7398 holds red 0x1C, green 0x1C and blue 0x18; each is shifted left by three,
// giving 0xE0, 0xE0 and 0xC0, with red in the low byte. The top bit is dropped, so 0xFFFF matches
// 0x7FFF.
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
  // The four bytes 00 00 00 50 read as 0x50, which is 80.
  EXPECT_EQ(ReadBE32(bytes + 2), 80u);
  EXPECT_EQ(SwapBytes32(0x50000000u), 80u);
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

TEST(ColourHelpers, FindChunkWordLooksOnlyAtAlignedUnitsBelowTheLength) {
  //                          0    1    2    3    4    5    6    7    8    9   10   11
  const std::string data = "xxPLUTxxPLUTPLUT";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  EXPECT_EQ(FindChunkWord(bytes, 8, "PLUT"), -1);  // offset 2 is not aligned
  // The result counts 4-byte units, so 2 means the copy at offset 8; only length / 4 whole units
  // are searched.
  EXPECT_EQ(FindChunkWord(bytes, 16, "PLUT"), 2);  // the first aligned one wins
  EXPECT_EQ(FindChunkWord(bytes, 15, "PLUT"), 2);  // unit 3 lies past 15 / 4
  // A length of 3 holds no whole unit, so nothing is searched.
  EXPECT_EQ(FindChunkWord(bytes.subspan(8), 3, "PLUT"), -1);
  EXPECT_EQ(FindChunkWord(bytes.subspan(8), 4, "PLUT"), 0);
}

TEST(ColourHelpers, DisplayPixelExchangesRedAndBlueOfPicturesOnly) {
  // Picture order swaps bytes 0 and 2, while display order only clears the top byte.
  EXPECT_EQ(DisplayPixel(0x00112233u, PixelOrder::Picture), 0x00332211u);
  EXPECT_EQ(DisplayPixel(kUnwrittenPixel, PixelOrder::Picture), kUnwrittenPixel);
  EXPECT_EQ(DisplayPixel(0xAB112233u, PixelOrder::Display), 0x00112233u);
}

// A source is read whole with its spare zeros, or not at all: too long, or cut short.
TEST(FileImageTest, ReadSourceImageGivesTheFileOrItsReason) {
  const std::vector<uint8_t> bytes(5000, 0x5A);
  const std::unique_ptr<ByteSource> memory = MemorySource(bytes);
  const Result<FileImage> whole = ReadSourceImage(*memory, 5000);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->length, 5000u);
  EXPECT_EQ(whole->bytes.size(), 5000 + kFileImageSpare);
  // Bytes 4998 and 4999 come from the file and the next two are spare zeros.
  EXPECT_EQ(whole->be32(4998), 0x5A5A0000u);  // runs on into the spare zeros
  EXPECT_EQ(ReadSourceImage(*memory, 4999).reason(), "longer than 4999 bytes");
  const support::FaultySource shrunk(std::vector<uint8_t>(1000, 1), 5000,
                                     support::FaultySource::Fault::EndsEarly);
  EXPECT_EQ(ReadSourceImage(shrunk, 5000).reason(), "cut short: 1000 of 5000 bytes");
  const support::FaultySource failing(std::vector<uint8_t>(1000, 1), 5000,
                                      support::FaultySource::Fault::ReadError);
  EXPECT_EQ(ReadSourceImage(failing, 5000).failure().describe(),
            "Input/output error at offset 1000");
}

}  // namespace
}  // namespace lanternfish
