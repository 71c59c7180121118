#include <gtest/gtest.h>

#include <vector>

#include "formats/bmp_writer.h"
#include "support/cel_builder.h"

namespace lanternfish {
namespace {

std::vector<uint8_t> Header(uint32_t width, uint32_t height) {
  const uint32_t image = width * height * 4;
  std::vector<uint8_t> h = {'B', 'M'};
  auto le32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le32(54 + image);  // file size
  le32(0);           // reserved
  le32(54);          // pixel offset
  le32(40);          // info header size
  le32(width);
  le32(height);
  h.push_back(1);  // planes
  h.push_back(0);
  h.push_back(32);  // bits per pixel
  h.push_back(0);
  le32(0);  // uncompressed
  le32(image);
  le32(0);
  le32(0);
  le32(0);
  le32(0);
  return h;
}

TEST(BmpWriter, GoldenBytesOfPictureAndStreamFrame) {
  CurrentPicture picture;
  picture.width = 2;
  picture.height = 2;
  // Top row: red (cel order, red in the low byte), a transparent pixel. Bottom: green, blue.
  picture.pixels = {0x000000F8, kUnwrittenPixel, 0x0000F800, 0x00F80000};

  std::vector<uint8_t> expected = Header(2, 2);
  // Bottom row first; bytes blue, green, red, marker.
  for (uint8_t b : {0x00, 0xF8, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00,   // green, blue
                    0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0xFF})  // red, transparent
    expected.push_back(b);
  EXPECT_EQ(EncodeBmp(picture), expected);

  // A stream frame is already in display order: the low byte is blue; the top byte is cleared.
  std::vector<uint8_t> frame = Header(2, 2);
  for (uint8_t b : {0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00})
    frame.push_back(b);
  picture.order = PixelOrder::Display;
  EXPECT_EQ(EncodeBmp(picture), frame);

  // The window's bitmap holds display-order words with the marker byte: stored as held.
  Bitmap32 bitmap;
  bitmap.width = 2;
  bitmap.height = 2;
  bitmap.pixels = {0x00F80000, kUnwrittenPixel, 0x0000F800, 0x000000F8};
  EXPECT_EQ(EncodeBmp(bitmap), expected);
}

TEST(BmpWriter, PictureWithoutPixelsIsSavedBlankAtItsSize) {
  CurrentPicture picture;
  picture.width = 3;
  picture.height = 1;
  std::vector<uint8_t> expected = Header(3, 1);
  expected.resize(expected.size() + 12, 0);
  EXPECT_EQ(EncodeBmp(picture), expected);
  picture.width = -4;
  EXPECT_EQ(EncodeBmp(picture), Header(0, 1));

  // A size only a failing loader leaves behind is beyond any picture and is not written.
  support::FixtureFolder folder;
  picture.width = 0x7FFFFFFF;
  picture.height = 0x7FFFFFFF;
  EXPECT_TRUE(EncodeBmp(picture).empty());
  EXPECT_FALSE(WriteBmp(picture, folder.file("huge.bmp")));
  picture.width = 4096;
  picture.height = 4097;
  EXPECT_TRUE(EncodeBmp(picture).empty());
  picture.height = 4096;
  EXPECT_EQ(EncodeBmp(picture).size(), 54u + 4096u * 4096u * 4u);
  picture.width = 0;
  picture.height = 0x7FFFFFFF;
  EXPECT_EQ(EncodeBmp(picture), Header(0, 0x7FFFFFFF));
}

TEST(BmpWriter, WritesReplacesAndReportsFailure) {
  support::FixtureFolder folder;
  CurrentPicture picture;
  picture.width = 1;
  picture.height = 1;
  picture.pixels = {0x00123456};
  const std::string path = folder.write("x.bmp", std::vector<uint8_t>(500, 7));
  ASSERT_TRUE(WriteBmp(picture, path));
  EXPECT_EQ(support::ReadWholeFile(path), EncodeBmp(picture));
  EXPECT_FALSE(WriteBmp(picture, folder.file("no/such/dir.bmp")));
}

}  // namespace
}  // namespace lanternfish
