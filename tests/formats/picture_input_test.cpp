// PNG and BMP pictures read as the source of cels, and the PNG files the viewer writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/picture.h"
#include "formats/picture_input.h"
#include "formats/png_writer.h"

namespace lanternfish {
namespace {

using Bytes = std::vector<uint8_t>;

void Le16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(Bytes& out, uint32_t v) {
  Le16(out, v);
  Le16(out, v >> 16);
}

// A BMP file: 14-byte file header, a 40-byte info header (plus bit-field masks when given), the
// palette, then the rows as given (already padded, in file order).
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
          const std::vector<uint32_t>& masks, const std::vector<uint32_t>& palette,
          const Bytes& rows) {
  Bytes out = {'B', 'M'};
  const auto offset = static_cast<uint32_t>(14 + 40 + masks.size() * 4 + palette.size() * 4);
  Le32(out, offset + static_cast<uint32_t>(rows.size()));
  Le32(out, 0);
  Le32(out, offset);
  Le32(out, 40);  // +0 header size
  Le32(out, static_cast<uint32_t>(width));
  Le32(out, static_cast<uint32_t>(height));
  Le16(out, 1);  // +12 planes
  Le16(out, bits);
  Le32(out, compression);  // +16
  Le32(out, static_cast<uint32_t>(rows.size()));
  Le32(out, 2835);
  Le32(out, 2835);
  Le32(out, static_cast<uint32_t>(palette.size()));  // +32 colours used
  Le32(out, 0);
  for (uint32_t m : masks) Le32(out, m);
  for (uint32_t c : palette) Le32(out, c);  // blue, green, red, 0 as a little-endian word
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint32_t> Rgba(const InputPicture& picture) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    out.push_back((uint32_t{picture.rgba[i]} << 24) | (uint32_t{picture.rgba[i + 1]} << 16) |
                  (uint32_t{picture.rgba[i + 2]} << 8) | picture.rgba[i + 3]);
  }
  return out;
}

TEST(PictureInput, ReadsUncompressedBmpOfEveryDepth) {
  struct Case {
    const char* name;
    Bytes file;
    int32_t width, height;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA, top row first
  };
  const Case cases[] = {
      // Bottom-up rows of 3 pixels padded to 12 bytes: the file's first row is the picture's last.
      {"24 bits",
       Bmp(3, 2, 24, 0, {}, {},
           {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}),
       3,
       2,
       {0x030201FF, 0x060504FF, 0x090807FF, 0xFF0000FF, 0x00FF00FF, 0x0000FFFF}},
      // The viewer's own files: fourth byte 0xFF for a pixel no decoder wrote.
      {"32 bits with markers",
       Bmp(2, 1, 32, 0, {}, {}, {10, 20, 30, 0, 40, 50, 60, 0xFF}),
       2,
       1,
       {0x1E140AFF, 0x3C322800}},
      {"32 bits opaque alpha",
       Bmp(2, 1, 32, 0, {}, {}, {10, 20, 30, 0xFF, 40, 50, 60, 0xFF}),
       2,
       1,
       {0x1E140AFF, 0x3C3228FF}},
      // A negative height stores the rows top-down.
      {"8 bits top-down",
       Bmp(2, -2, 8, 0, {}, {0x00112233, 0x00445566}, {1, 0, 0, 0, 0, 1, 0, 0}),
       2,
       2,
       {0x445566FF, 0x112233FF, 0x112233FF, 0x445566FF}},
      {"1 bit",
       Bmp(9, 1, 1, 0, {}, {0, 0x00FFFFFF}, {0xA0, 0x80, 0, 0}),
       9,
       1,
       {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0x000000FF, 0x000000FF,
        0x000000FF, 0xFFFFFFFF}},
      {"16 bits 5-5-5", Bmp(1, 1, 16, 0, {}, {}, {0x1F, 0x7C, 0, 0}), 1, 1, {0xFF00FFFF}},
      {"32 bits with an alpha mask",
       Bmp(1, 1, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}, {}, {0x40, 1, 2, 3}),
       1,
       1,
       {0x010203FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputPicture picture;
    std::string error;
    ASSERT_TRUE(ReadInputPicture(c.file, 1000, picture, error)) << error;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(Rgba(picture), c.rgba);
  }
}

CurrentPicture TestPicture(bool transparent) {
  CurrentPicture picture;
  picture.width = 3;
  picture.height = 2;
  picture.pixels = {Rgb555ToColour(0x7C00), Rgb555ToColour(0x03E0),
                    Rgb555ToColour(0x001F), Rgb555ToColour(0x1234),
                    Rgb555ToColour(0x7FFF), transparent ? kUnwrittenPixel : Rgb555ToColour(0)};
  return picture;
}

TEST(PngWriter, StoresThePicturesPixelsWithAlphaOnlyForTransparentOnes) {
#if !LANTERNFISH_PNG
  GTEST_SKIP() << "built without PNG support: the browser build leaves PNG to the browser";
#endif
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    const Bytes png = EncodePng(TestPicture(transparent));
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], transparent ? 6 : 2);  // IHDR colour type: RGB with or without alpha
    InputPicture back;
    std::string error;
    ASSERT_TRUE(ReadInputPicture(png, 100, back, error)) << error;
    EXPECT_EQ(Rgba(back), (std::vector<uint32_t>{0xF80000FF, 0x00F800FF, 0x0000F8FF, 0x2088A0FF,
                                                 0xF8F8F8FF, transparent ? 0u : 0x000000FFu}));
  }

  // A cel drawn without BGND: its black pixels are skipped as well, whatever else is black-ish.
  CurrentPicture cel = TestPicture(false);
  cel.pixels[3] = Rgb555ToColour(0x0001);
  cel.blackIsTransparent = true;
  InputPicture celBack;
  std::string celError;
  ASSERT_TRUE(ReadInputPicture(EncodePng(cel), 100, celBack, celError)) << celError;
  EXPECT_EQ(Rgba(celBack), (std::vector<uint32_t>{0xF80000FF, 0x00F800FF, 0x0000F8FF, 0x000008FF,
                                                  0xF8F8F8FF, 0u}));

  // A stream frame is stored in display order: blue in its low byte; black is no transparency.
  CurrentPicture frame;
  frame.width = 1;
  frame.height = 1;
  frame.pixels = {0x00123456};
  frame.order = PixelOrder::Display;
  frame.blackIsTransparent = true;
  InputPicture back;
  std::string error;
  ASSERT_TRUE(ReadInputPicture(EncodePng(frame), 100, back, error)) << error;
  EXPECT_EQ(Rgba(back), std::vector<uint32_t>{0x123456FF});

  // A picture of no pixels has no PNG form; one whose pixels are missing is black.
  CurrentPicture empty;
  EXPECT_TRUE(EncodePng(empty).empty());
  empty.width = 2;
  empty.height = 1;
  ASSERT_TRUE(ReadInputPicture(EncodePng(empty), 100, back, error)) << error;
  EXPECT_EQ(Rgba(back), (std::vector<uint32_t>{0x000000FF, 0x000000FF}));
}

TEST(PictureInput, RefusesDamagedOversizedAndUnknownFilesCleanly) {
#if !LANTERNFISH_PNG
  GTEST_SKIP() << "built without PNG support: the browser build leaves PNG to the browser";
#endif
  const Bytes png = EncodePng(TestPicture(true));
  const Bytes bmp = Bmp(3, 2, 24, 0, {}, {}, Bytes(24, 7));
  InputPicture picture;
  std::string error;
  // Every cut of either file is refused without reading past what is there, or (a PNG cut after
  // its compressed pixels, whose own checksum holds) read whole.
  for (const Bytes* file : {&png, &bmp}) {
    InputPicture whole;
    ASSERT_TRUE(ReadInputPicture(*file, 100, whole, error)) << error;
    for (size_t length = 0; length < file->size(); ++length) {
      const std::vector<uint8_t> cut(file->begin(), file->begin() + static_cast<ptrdiff_t>(length));
      if (ReadInputPicture(cut, 100, picture, error)) {
        EXPECT_EQ(picture.rgba, whole.rgba) << length;
        EXPECT_GE(length, file->size() - 16) << length;  // only the last checksum and "IEND"
      }
    }
  }

  struct Case {
    const char* name;
    Bytes file;
    uint64_t maxPixels;
    const char* message;
  };
  Bytes rle = bmp;
  rle[30] = 1;
  Bytes deep = bmp;
  deep[28] = 12;
  const Case cases[] = {
      {"PNG over the limit", png, 5, "more than the 5 allowed"},
      {"BMP over the limit", bmp, 5, "more than the 5 allowed"},
      {"run-length BMP", rle, 100, "compressed BMP"},
      {"12-bit BMP", deep, 100, "12 bits per pixel"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, 100, "not a PNG or BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReadInputPicture(c.file, c.maxPixels, picture, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A damaged PNG pixel stream is caught by its checksums.
  Bytes damaged = png;
  damaged[damaged.size() - 20] ^= 0x55;
  EXPECT_FALSE(ReadInputPicture(damaged, 100, picture, error));
}

}  // namespace
}  // namespace lanternfish
