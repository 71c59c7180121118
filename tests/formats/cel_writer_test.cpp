// Cels written from ordinary pictures are read back by the viewer's own loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/cel_writer.h"
#include "formats/file_image.h"
#include "formats/picture_input.h"

namespace lanternfish {
namespace {

constexpr uint32_t kClear = 0xFFFFFFFFu;  // a transparent pixel of a test picture

// A picture from 0xRRGGBB colours; kClear is alpha 0.
InputPicture PictureOf(int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
  InputPicture picture;
  picture.width = width;
  picture.height = height;
  for (uint32_t c : colours) {
    const bool clear = c == kClear;
    picture.rgba.insert(
        picture.rgba.end(),
        {static_cast<uint8_t>(clear ? 0 : c >> 16), static_cast<uint8_t>(clear ? 0 : c >> 8),
         static_cast<uint8_t>(clear ? 0 : c), static_cast<uint8_t>(clear ? 0 : 0xFF)});
  }
  return picture;
}

// The decoded colour word of a picture pixel: each channel's top five bits.
ColourWord Expected(uint32_t c) {
  if (c == kClear) return kUnwrittenPixel;
  return Rgb555ToColour(
      static_cast<uint16_t>((((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31)));
}

// A colour on the 5-5-5 grid (so cut to 5 bits it stays itself), and one on the 3-3-2 grid that
// 8-bit uncoded cels hold exactly.
uint32_t Grid555(uint32_t r, uint32_t g, uint32_t b) {
  return ((r & 31) << 19) | ((g & 31) << 11) | ((b & 31) << 3);
}
uint32_t Grid332(uint32_t r, uint32_t g, uint32_t b) {
  return Grid555((r & 7) << 2, (g & 7) << 2, (b & 3) << 3);
}

// width x height pixels drawn from `colours`: runs long enough to repeat (longer than one
// packet), single pixels, and with `transparent` a gap inside rows and a transparent tail on odd
// rows.
std::vector<uint32_t> Pattern(int32_t width, int32_t height, const std::vector<uint32_t>& colours,
                              bool transparent) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t c = colours[static_cast<size_t>((x * 7 + y * 3) / 5) % colours.size()];
      if (y % 3 == 1 && x < 70) c = colours[static_cast<size_t>(y) % colours.size()];
      if (transparent && ((x >= 10 && x < 14) || (y % 2 == 1 && x >= width - 9))) c = kClear;
      out.push_back(c);
    }
  }
  return out;
}

struct Decoded {
  CelResult load = CelResult::CannotOpen;
  DecodeCelResult decode = DecodeCelResult::UnsupportedDepth;
  CelState cel;
  CurrentPicture picture;
};

Decoded Decode(const std::vector<uint8_t>& file) {
  Decoded out;
  out.load = LoadCelImage(out.cel, out.picture, ImageOf(file));
  if (out.load == CelResult::Loaded) out.decode = DecodeCel(out.cel, out.picture);
  return out;
}

std::vector<uint8_t> Encode(const InputPicture& picture, const CelFormat& format,
                            CelPixels* values = nullptr) {
  CelPixels cel;
  std::string error;
  std::vector<uint8_t> file;
  EXPECT_TRUE(ChooseCelValues(picture, format, std::nullopt, cel, error)) << error;
  EXPECT_TRUE(EncodeCel(cel, file, error)) << error;
  if (values != nullptr) *values = cel;
  return file;
}

struct FormatCase {
  int bits;
  bool packed;
  bool coded;
  bool leftRightForm = false;
};

std::string Name(const FormatCase& c) {
  return std::to_string(c.bits) + (c.packed ? " packed " : " unpacked ") +
         (c.coded ? "coded" : "uncoded") + (c.leftRightForm ? " left/right form" : "");
}

// Every depth, packed and unpacked, coded and (where the format has it) uncoded, and the
// left/right form.
std::vector<FormatCase> AllFormats() {
  std::vector<FormatCase> cases;
  for (int bits : {1, 2, 4, 6, 8, 16}) {
    for (bool packed : {false, true}) {
      cases.push_back({bits, packed, true});
      if (bits >= 8) cases.push_back({bits, packed, false});
    }
  }
  cases.push_back({16, false, false, true});
  return cases;
}

// Colours the format holds exactly: as many as its palette has entries, the 3-3-2 grid, or any
// 5-5-5 colour.
std::vector<uint32_t> ExactColours(const FormatCase& c) {
  std::vector<uint32_t> colours;
  const int count = c.coded ? CelPaletteCapacity(c.bits) : 200;
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<uint32_t>(i);
    colours.push_back(c.coded || c.bits == 16 ? Grid555(u * 7 + 3, u * 13, 31 - u)
                                              : Grid332(u, u * 3 + 1, u >> 1));
  }
  return colours;
}

TEST(CelWriter, EveryFormatDecodesToThePictureItHolds) {
  for (const FormatCase& c : AllFormats()) {
    SCOPED_TRACE(Name(c));
    // Odd widths leave part of the last word of unpacked rows unused, and end rows inside a byte
    // or a three-byte group of 6-bit values at every place; 77 pixels span two packets.
    for (int32_t width : {77, 3, 2, 1, 6}) {
      // Left/right form: an even height, and an odd one whose last row is left out.
      for (int32_t height : c.leftRightForm ? std::vector<int32_t>{6, 5} : std::vector{5}) {
        SCOPED_TRACE(height);
        const std::vector<uint32_t> colours =
            Pattern(width, height, ExactColours(c), c.packed && width > 20);
        CelPixels values;
        const std::vector<uint8_t> file =
            Encode(PictureOf(width, height, colours), {c.bits, c.packed, c.coded, c.leftRightForm},
                   &values);
        const Decoded decoded = Decode(file);
        ASSERT_EQ(decoded.load, CelResult::Loaded);
        ASSERT_EQ(decoded.decode, DecodeCelResult::Decoded);
        EXPECT_EQ(CelBitsPerPixel(decoded.cel.depthCode()), c.bits);
        EXPECT_EQ(decoded.cel.packed(), c.packed);
        EXPECT_EQ(decoded.cel.uncoded(), !c.coded && c.bits >= 8);
        EXPECT_EQ(decoded.cel.leftRightForm(), c.leftRightForm);
        const int32_t kept = c.leftRightForm ? height & ~1 : height;
        EXPECT_EQ(values.droppedLastRow, kept != height);
        ASSERT_EQ(decoded.picture.width, width);
        ASSERT_EQ(decoded.picture.height, kept);
        ASSERT_EQ(decoded.picture.pixels.size(), static_cast<size_t>(width * kept));
        for (size_t i = 0; i < decoded.picture.pixels.size(); ++i) {
          ASSERT_EQ(decoded.picture.pixels[i], Expected(colours[i])) << "pixel " << i;
        }
      }
    }
  }
}

// A smooth picture of far more colours than any palette: each depth gives its quantized values,
// decoded exactly, and each pixel stays near its colour.
TEST(CelWriter, PicturesOfManyColoursAreQuantizedToTheDepth) {
#if !LANTERNFISH_PNG
  GTEST_SKIP() << "built without PNG support: the browser build leaves PNG to the browser";
#endif
  std::vector<uint32_t> colours;
  const int32_t width = 48;
  const int32_t height = 40;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      colours.push_back((static_cast<uint32_t>(x * 5) << 16) | (static_cast<uint32_t>(y * 6) << 8) |
                        static_cast<uint32_t>(255 - x * 5));
    }
  }
  const InputPicture picture = PictureOf(width, height, colours);
  struct Case {
    FormatCase format;
    int maxChannelError;  // in 8-bit steps
  };
  const Case cases[] = {{{4, true, true}, 48},   {{6, false, true}, 40}, {{8, true, true}, 40},
                        {{8, false, false}, 64}, {{16, true, true}, 40}, {{16, false, false}, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.format));
    CelPixels values;
    const Decoded decoded =
        Decode(Encode(picture, {c.format.bits, c.format.packed, c.format.coded}, &values));
    ASSERT_EQ(decoded.decode, DecodeCelResult::Decoded);
    if (c.format.coded) {
      EXPECT_LE(values.palette.size(), static_cast<size_t>(CelPaletteCapacity(c.format.bits)));
      EXPECT_GT(values.palette.size(), static_cast<size_t>(CelPaletteCapacity(c.format.bits) / 2));
    }
    for (size_t i = 0; i < colours.size(); ++i) {
      const ColourWord got = decoded.picture.pixels[i];
      if (c.format.coded) {
        ASSERT_EQ(got, Rgb555ToColour(values.palette.at(static_cast<size_t>(values.values[i]))));
      }
      const ColourWord want = Expected(colours[i]);
      for (int shift : {0, 8, 16}) {
        const int error = std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                   static_cast<int>((want >> shift) & 0xFF));
        ASSERT_LE(error, c.maxChannelError) << "pixel " << i;
      }
    }
  }
}

size_t PixelDataBytes(const std::vector<uint8_t>& file) {
  const Decoded decoded = Decode(file);
  return decoded.cel.pixelData.size();
}

TEST(CelWriter, PackingShortensRunsAndTransparencyAndKeepsHardRowsValid) {
#if !LANTERNFISH_PNG
  GTEST_SKIP() << "built without PNG support: the browser build leaves PNG to the browser";
#endif
  const std::vector<uint32_t> palette = ExactColours({8, true, true});
  const std::vector<uint32_t> runs = Pattern(120, 6, palette, true);
  std::vector<uint32_t> opaque = runs;
  for (uint32_t& c : opaque) {
    if (c == kClear) c = palette[0];
  }
  for (int bits : {4, 8, 16}) {
    SCOPED_TRACE(bits);
    const size_t packed = PixelDataBytes(Encode(PictureOf(120, 6, runs), {bits, true, true}));
    const size_t unpacked = PixelDataBytes(Encode(PictureOf(120, 6, opaque), {bits, false, true}));
    EXPECT_LT(packed, unpacked);
  }

  // Exact sizes: a row of one colour is two repeat packets (64 + 36 pixels) and a transparent row
  // one end packet; each fills the smallest row of two words.
  std::vector<uint32_t> flat(100, Grid555(1, 2, 3));
  flat.resize(200, kClear);
  EXPECT_EQ(PixelDataBytes(Encode(PictureOf(100, 2, flat), {8, true, false})), 16u);
  EXPECT_EQ(PixelDataBytes(Encode(PictureOf(100, 2, flat), {16, true, false})), 16u);

  // Noise has no runs to pack: literal packets throughout, as long as the values themselves.
  std::vector<uint32_t> noise;
  uint32_t seed = 12345;
  for (int i = 0; i < 150 * 3; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise.push_back(Grid555(seed >> 27, seed >> 22, seed >> 17));
  }
  const std::vector<uint8_t> file = Encode(PictureOf(150, 3, noise), {16, true, false});
  const Decoded decoded = Decode(file);
  for (size_t i = 0; i < noise.size(); ++i)
    ASSERT_EQ(decoded.picture.pixels[i], Expected(noise[i]));
  EXPECT_EQ(decoded.cel.pixelData.size(), 3u * ((2 + 3 + 150 * 2 + 3) / 4 * 4));
}

TEST(CelWriter, RowsLongerThanTheirOffsetFieldSpansAreRefused) {
  // 2000 six-bit values of noise need 1500 bytes; a one-byte offset field spans 1028.
  std::vector<uint32_t> colours;
  const std::vector<uint32_t> palette = ExactColours({6, true, true});
  for (uint32_t i = 0; i < 2000; ++i) colours.push_back(palette[(i * i * 7 + i / 3) % 32]);
  const InputPicture picture = PictureOf(2000, 1, colours);
  CelPixels cel;
  std::string error;
  std::vector<uint8_t> file;
  ASSERT_TRUE(ChooseCelValues(picture, {6, true, true}, std::nullopt, cel, error));
  EXPECT_FALSE(EncodeCel(cel, file, error));
  EXPECT_NE(error.find("1028 bytes"), std::string::npos) << error;
  // Eight bits per pixel have a two-byte field.
  ASSERT_TRUE(ChooseCelValues(picture, {8, true, true}, std::nullopt, cel, error));
  EXPECT_TRUE(EncodeCel(cel, file, error)) << error;
  EXPECT_EQ(Decode(file).picture.pixels[1999], Expected(colours[1999]));
}

TEST(CelWriter, RefusesWhatTheFormatOrTheLoaderCannotHold) {
  const InputPicture small = PictureOf(2, 1, {Grid555(1, 1, 1), kClear});
  const InputPicture opaque = PictureOf(2, 1, {Grid555(1, 1, 1), Grid555(2, 2, 2)});
  InputPicture huge;
  huge.width = 1001;
  huge.height = 1000;
  huge.rgba.assign(1001u * 1000u * 4u, 0xFF);
  struct Case {
    const InputPicture* picture;
    CelFormat format;
    const char* message;
  };
  const Case cases[] = {
      {&opaque, {4, false, false}, "always coded"},
      {&opaque, {3, true, true}, "1, 2, 4, 6, 8 or 16"},
      {&huge, {16, true, false}, "1 to 1000000"},
      {&opaque, {16, true, false, true}, "left/right-form cel is 16 bits"},
      {&opaque, {16, false, true, true}, "left/right-form cel is 16 bits"},
      {&opaque, {8, false, false, true}, "left/right-form cel is 16 bits"},
      {&small, {16, false, false, true}, "the picture has one row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CelPixels cel;
    std::string error;
    EXPECT_FALSE(ChooseCelValues(*c.picture, c.format, std::nullopt, cel, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(CelWriter, TransparentKeyColourAndAlphaLeavePixelsUnwritten) {
  const uint32_t key = 0xFF00FF;
  InputPicture picture =
      PictureOf(5, 1, {key, Grid555(3, 4, 5), Grid555(3, 4, 5), 0x102030, 0xF800F8});
  picture.rgba[3 * 4 + 3] = 0x7F;  // below half opacity
  CelPixels cel;
  std::string error;
  std::vector<uint8_t> file;
  ASSERT_TRUE(ChooseCelValues(picture, {8, true, true}, key, cel, error));
  ASSERT_TRUE(EncodeCel(cel, file, error));
  const Decoded decoded = Decode(file);
  EXPECT_EQ(decoded.picture.pixels,
            (std::vector<uint32_t>{kUnwrittenPixel, Expected(Grid555(3, 4, 5)),
                                   Expected(Grid555(3, 4, 5)), kUnwrittenPixel, kUnwrittenPixel}));
  EXPECT_EQ(cel.palette.size(), 1u);
}

// Black stays black where the cel is drawn with BGND (no transparent pixels); otherwise colour 000
// marks the transparent pixels of unpacked cels and every visible black becomes the nearest other
// colour: 0x0001 at 5-5-5, RRRGGGBB 000.001.00 (green 4 of 31) at 3-3-2.
TEST(CelWriter, PureBlackAndTransparencyFollowTheBackgroundFlag) {
  const uint32_t grey = Grid332(2, 2, 1);  // held exactly at every depth
  const InputPicture opaque = PictureOf(3, 1, {0x000000, grey, 0x000000});
  const InputPicture holed = PictureOf(3, 1, {0x000000, grey, kClear});
  const ColourWord black = Rgb555ToColour(0);
  const ColourWord almostBlack = Rgb555ToColour(0x0001);
  const struct {
    const InputPicture* picture;
    CelFormat format;
    bool background;
    std::vector<ColourWord> pixels;
  } cases[] = {
      {&opaque, {16, false, false}, true, {black, Expected(grey), black}},
      {&opaque, {4, false, true}, true, {black, Expected(grey), black}},
      {&holed, {16, false, false}, false, {almostBlack, Expected(grey), black}},
      {&holed, {16, false, false, true}, false, {}},  // one row: refused in left/right form
      {&holed, {16, true, false}, false, {almostBlack, Expected(grey), kUnwrittenPixel}},
      {&holed, {8, false, false}, false, {Rgb555ToColour(0x0080), Expected(grey), black}},
      {&holed, {4, false, true}, false, {almostBlack, Expected(grey), black}},
      {&holed, {1, false, true}, false, {almostBlack, almostBlack, black}},
      {&holed, {2, true, true}, false, {almostBlack, Expected(grey), kUnwrittenPixel}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        Name({c.format.bitsPerPixel, c.format.packed, c.format.coded, c.format.leftRightForm}));
    CelPixels cel;
    std::string error;
    std::vector<uint8_t> file;
    if (c.pixels.empty()) {
      EXPECT_FALSE(ChooseCelValues(*c.picture, c.format, std::nullopt, cel, error));
      continue;
    }
    ASSERT_TRUE(ChooseCelValues(*c.picture, c.format, std::nullopt, cel, error)) << error;
    ASSERT_TRUE(EncodeCel(cel, file, error)) << error;
    const Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.cel.background(), c.background);
    EXPECT_EQ(decoded.picture.pixels, c.pixels);
    // What the console draws: the transparent pixel alone is skipped.
    for (size_t x = 0; x < 3; ++x) {
      EXPECT_EQ(IsTransparentPixel(decoded.picture, decoded.picture.pixels[x]),
                c.picture == &holed && x == 2)
          << x;
    }
  }
}

// Palette entries side by side make aligned words; colours that spell "PDAT" there must not hide
// the real pixel chunk from the loader's chunk search.
TEST(CelWriter, PaletteWordsNeverSpellAChunkName) {
  const uint32_t p = Grid555(0x5044 >> 10, 0x5044 >> 5, 0x5044);
  const uint32_t d = Grid555(0x4154 >> 10, 0x4154 >> 5, 0x4154);
  const std::vector<uint32_t> colours = {p, d, d, p};
  const Decoded decoded = Decode(Encode(PictureOf(4, 1, colours), {1, false, true}));
  ASSERT_EQ(decoded.load, CelResult::Loaded);
  for (size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(decoded.picture.pixels[i], Expected(colours[i]));
  }
}

}  // namespace
}  // namespace lanternfish
