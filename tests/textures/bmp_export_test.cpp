/*
 * Checks the BMP writers and texture exporters through a TextureRun, which gives each test a run
 * to write into and reads back what it wrote. Pictures are built from pattern indices and an
 * expanded gradient palette. The written bytes are compared with hand-worked headers and pixel
 * positions: rows padded to a multiple of four pixels, rows kept in stored order, missing indices
 * taking colour 0, and palettes written as 16 by 16 pictures. Further tests check that files are
 * left alone when their bytes are unchanged and that the run is marked when a write cannot happen.
 * The last test has ffmpeg, when installed, read a picture back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/family_builder.h"
#include "texture_run.h"
#include "textures/bmp_export.h"
#include "textures/texture_files.h"

namespace trackloom {
namespace {

using support::BundleBuilder;
using support::ContainerBuilder;
using support::FamilyBuilder;
using support::FamilyTagWord;
using support::GradientPalette;

// A width by height texture with the support library's pattern of indices and the colours of the
// expanded gradient palette.
FamilyTexture PatternTexture(uint16_t width, uint16_t height) {
  FamilyTexture texture;
  texture.width = width;
  texture.height = height;
  texture.indices = support::PatternIndices(width, height);
  const std::vector<uint8_t> colours = support::ExpandedPalette(GradientPalette());
  std::copy(colours.begin(), colours.end(), texture.colours.begin());
  return texture;
}

// The file's modification time, after setting it back to a day in 2000 when asked: a file the run
// writes again shows a later one.
int64_t SecondsOfLastChange(const std::string& path, bool setBack = false) {
  if (setBack) {
    // Sets both access and modification times, with zero nanoseconds.
    const timespec times[2] = {{946684800, 0}, {946684800, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // Returns whole seconds; a rewrite during the test gives a value far above the set-back one.
  return info.st_mtim.tv_sec;
}

// A picture exported again with the same bytes leaves its file alone, unless the file on disk no
// longer holds them; other bytes replace it. Cels cut from an input file likewise.
TEST(TextureFiles, AreWrittenAgainOnlyWhenTheirBytesDifferFromWhatIsOnDisk) {
  TextureRun t;
  const FamilyTexture first = PatternTexture(30, 2);
  FamilyTexture second = first;
  second.indices[5] ^= 1;  // same size, other bytes
  WriteTextureBmp(*t.run, "t.bmp", first);
  const std::vector<uint8_t> firstBytes = t.bytes("t.bmp");
  // From here on, any rewrite of t.bmp would move its time past the set-back value.
  SecondsOfLastChange("t.bmp", true);

  WriteTextureBmp(*t.run, "t.bmp", first);
  // Same picture and same bytes on disk, so the file is not touched.
  EXPECT_EQ(SecondsOfLastChange("t.bmp"), 946684800);

  std::vector<uint8_t> changed = firstBytes;
  // One corrupted byte on disk makes the next write of the same picture restore it, because the
  // comparison is with the file and not with the last write.
  changed[100] ^= 0xFF;
  ASSERT_TRUE(support::WriteFile("t.bmp", changed));
  SecondsOfLastChange("t.bmp", true);
  WriteTextureBmp(*t.run, "t.bmp", first);
  EXPECT_EQ(t.bytes("t.bmp"), firstBytes);

  // One changed index still gives a file of the same size, so only a byte comparison tells them
  // apart.
  WriteTextureBmp(*t.run, "t.bmp", second);
  const std::vector<uint8_t> secondBytes = t.bytes("t.bmp");
  EXPECT_NE(secondBytes, firstBytes);
  EXPECT_EQ(secondBytes.size(), firstBytes.size());

  const FileBytes source = std::vector<uint8_t>(firstBytes);
  // The cel is the 60 bytes from offset 4 of the source. Writing the same slice again keeps the
  // old time, while the slice from 5 replaces the file with bytes 5 to 64.
  WriteTextureFile(*t.run, "c.cel", source, source.span().subspan(4, 60));
  SecondsOfLastChange("c.cel", true);
  WriteTextureFile(*t.run, "c.cel", source, source.span().subspan(4, 60));
  EXPECT_EQ(SecondsOfLastChange("c.cel"), 946684800);
  WriteTextureFile(*t.run, "c.cel", source, source.span().subspan(5, 60));
  EXPECT_EQ(t.bytes("c.cel"), Slice(firstBytes, 5, 65));
}

// Indices missing at the end (part of the second row and the whole third) read as colour 0; the
// padding columns stay black.
TEST(WriteTextureBmp, PixelsWithoutStoredIndicesTakeColourZero) {
  TextureRun t;
  FamilyTexture texture = PatternTexture(6, 3);
  // Keeps 8 of the 18 indices: all of row 0, and columns 0 and 1 of row 1.
  texture.indices.resize(8);
  WriteTextureBmp(*t.run, "t.bmp", texture);
  const std::vector<uint8_t> bmp = t.bytes("t.bmp");
  // Width 6 pads to 8 pixels, so the file is 54 + 3 * 8 * 3 = 126 bytes.
  ASSERT_EQ(bmp.size(), 54u + 3 * 8 * 3);
  const auto colour = [&texture](size_t index) {
    return std::vector<uint8_t>(
        texture.colours.begin() + 3 * static_cast<std::ptrdiff_t>(index),
        texture.colours.begin() + 3 * static_cast<std::ptrdiff_t>(index) + 3);
  };
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 8; ++column) {
      SCOPED_TRACE(row * 8 + column);
      const size_t at = 54 + 3 * (row * 8 + column);
      // The pixel's index in the unpadded texture. For row 1, column 3 it is 9, past the 8 kept,
      // so colour 0 is expected.
      const size_t stored = row * 6 + column;
      const std::vector<uint8_t> expected =
          column >= 6 ? std::vector<uint8_t>{0, 0, 0}
                      : colour(stored < texture.indices.size() ? texture.indices[stored] : 0);
      EXPECT_EQ(Slice(bmp, at, at + 3), expected);
    }
  }
}

// A 30-pixel-wide texture is written 32 pixels wide, and every size in the header counts the
// padded rows.
TEST(WriteTextureBmp, HeaderFieldsForAPaddedTexture) {
  TextureRun t;
  WriteTextureBmp(*t.run, "t.bmp", PatternTexture(30, 2));
  const std::vector<uint8_t> bmp = t.bytes("t.bmp");
  ASSERT_EQ(bmp.size(), 246u);
  const std::vector<uint8_t> header = {
      'B',  'M',  246, 0, 0,    0,            // magic, file size 54 + 192
      0,    0,    0,   0, 54,   0,    0, 0,   // reserved, pixel data offset
      40,   0,    0,   0,                     // information header size
      32,   0,    0,   0, 2,    0,    0, 0,   // PaddedWidth 32, height 2
      1,    0,    24,  0,                     // planes, bits per pixel
      0,    0,    0,   0, 192,  0,    0, 0,   // no compression, image size 3 * 32 * 2
      0x12, 0x0B, 0,   0, 0x12, 0x0B, 0, 0,   // 2834 pixels per metre both ways
      0,    0,    0,   0, 0,    0,    0, 0};  // colours used, important colours
  EXPECT_EQ(Slice(bmp, 0, 54), header);
}

TEST(WriteTextureBmp, RowsInStoredOrderPaddedWithZeroPixels) {
  struct Case {
    uint16_t width, height;
    uint32_t padded;
    size_t fileSize;
  };
  // Each case is width, height, padded width and file size. 33 pads to 36, giving 54 + 3 * 36 =
  // 162; 1 by 3 pads to 4, giving 54 + 3 * 4 * 3 = 90; 64 needs no padding.
  const Case cases[] = {{64, 64, 64, 12342}, {30, 2, 32, 246}, {33, 1, 36, 162}, {1, 3, 4, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TextureRun t;
    const FamilyTexture texture = PatternTexture(c.width, c.height);
    WriteTextureBmp(*t.run, "t.bmp", texture);
    const std::vector<uint8_t> bmp = t.bytes("t.bmp");
    ASSERT_EQ(bmp.size(), c.fileSize);
    EXPECT_EQ(Le32At(bmp, 2), c.fileSize);
    // Offset 18 is the width field, which holds the padded width.
    EXPECT_EQ(Le32At(bmp, 18), c.padded);
    EXPECT_EQ(PaddedWidth(c.width), c.padded);
    for (uint32_t row = 0; row < c.height; ++row) {
      // Texture row 0 is the first row in the file, which a BMP reader shows at the bottom.
      const size_t rowStart = 54 + 3 * size_t{c.padded} * row;
      for (uint32_t x = 0; x < c.width; ++x) {
        const uint8_t index = texture.indices[size_t{row} * c.width + x];
        // Each pixel is the three bytes of its index's colour as they sit in texture.colours, with
        // no reordering.
        ASSERT_EQ(Slice(bmp, rowStart + 3 * x, rowStart + 3 * x + 3),
                  Slice(std::vector<uint8_t>(texture.colours.begin(), texture.colours.end()),
                        3 * size_t{index}, 3 * size_t{index} + 3));
      }
      // Padding pixels are black, 3 zero bytes each.
      const std::vector<uint8_t> padding(3 * (c.padded - c.width), 0);
      EXPECT_EQ(Slice(bmp, rowStart + 3 * c.width, rowStart + 3 * c.padded), padding);
    }
  }
}

TEST(WritePaletteBmp, SixteenBySixteenInPaletteOrder) {
  TextureRun t;
  std::vector<uint8_t> stored = GradientPalette();
  stored[0] = 63;  // colour 0: red 63, green 0, blue 1
  stored[1] = 0;
  stored[2] = 1;
  FamilyPalette colours{};
  const std::vector<uint8_t> expanded = support::ExpandedPalette(stored);
  std::copy(expanded.begin(), expanded.end(), colours.begin());
  WritePaletteBmp(*t.run, "p.bmp", colours);
  const std::vector<uint8_t> bmp = t.bytes("p.bmp");
  // 256 colours, one pixel each, in rows 16 wide that need no padding: 54 + 768 = 822.
  ASSERT_EQ(bmp.size(), 822u);
  EXPECT_EQ(Le32At(bmp, 2), 822u);
  EXPECT_EQ(Le32At(bmp, 18), 16u);
  EXPECT_EQ(Le32At(bmp, 22), 16u);
  EXPECT_EQ(Le32At(bmp, 34), 768u);
  // The first pixel is colour 0 as expanded, with its bytes in the order blue, green, red: blue 1
  // becomes 4 and red 63 becomes 252.
  EXPECT_EQ(Slice(bmp, 54, 57), (std::vector<uint8_t>{4, 0, 252}));
  // The whole pixel area equals ExpandedPalette's output, so the colours lie in palette order from
  // the first stored row.
  EXPECT_EQ(Slice(bmp, 54, 822), expanded);
}

// A family file with scenery texture 12 (bundle 4, A000), object texture 12 and a model bundle
// with identifiers 200 and "0000"; scenery texture 13 (B000) is too wide to export.
struct ExportFamily {
  std::vector<uint8_t> file;
  // File offset of the model bundle: block 3's start plus the offset of its first item.
  uint64_t modelBundle = 0;
};

ExportFamily BuildExportFamily() {
  ContainerBuilder scenery, objects, models;
  // Five scenery bundles, each with an 8 by 2 picture A000 and a 641 by 1 picture B000.
  for (int e = 0; e < 5; ++e) {
    scenery.entry(BundleBuilder()
                      .image("A000", 8, 2)
                      .image("B000", 641, 1)
                      .palette(GradientPalette())
                      .build());
  }
  // Thirteen object bundles, so object texture 12 exists and 13 does not.
  for (int n = 0; n < 13; ++n) {
    objects.entry(BundleBuilder().image("0000", 4, 4).palette(GradientPalette()).build());
  }
  models.entry(BundleBuilder()
                   .entry(200, support::ImageRecord(4, 1))
                   .entry(FamilyTagWord("0000"), support::ImageRecord(8, 1))
                   .palette(GradientPalette())
                   .build());
  FamilyBuilder family;
  family.block(0, scenery.build()).block(1, objects.build()).block(3, models.build());
  return {family.build(), family.blockOffset(3) + models.itemOffset(0)};
}

TEST(ExportTextures, FileNamesPerExporter) {
  TextureRun t;
  const ExportFamily family = BuildExportFamily();
  t.family(family.file);
  ExportSceneryTexture(*t.run, 12);
  ExportObjectTexture(*t.run, 12);
  // Both calls pass 5. The test finds Palette5 at the top level and none in the subdirectory 2.
  ExportModelTexture(*t.run, 5, family.modelBundle, 200, true);
  ExportModelTexture(*t.run, 5, family.modelBundle, FamilyTagWord("0000"), false);
  struct Expected {
    const char* name;
    size_t size;
  };
  // The tag word "0000" names its file by its value as a decimal number: 0x30303030 = 808464432.
  const Expected files[] = {
      {"SceneryTextures/ScnTex12.bmp", 54 + 3 * 8 * 2},
      {"SceneryTextures/Palette12.bmp", 822},
      {"ObjectTextures/Tex12.bmp", 54 + 3 * 4 * 4},
      {"ObjectTextures/Palette12.bmp", 822},
      {"ObjectTextures3D/2/Tex200.bmp", 54 + 3 * 4},
      {"ObjectTextures3D/Tex808464432.bmp", 54 + 3 * 8},
      {"ObjectTextures3D/Palette5.bmp", 822},
  };
  for (const Expected& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(t.bytes(file.name).size(), file.size);
  }
  EXPECT_FALSE(t.exists("ObjectTextures3D/2/Palette5.bmp"));
  // No write failed during the exports.
  EXPECT_FALSE(t.run->Outputs.lost);
}

TEST(ExportTextures, NothingIsWrittenForATextureThatDoesNotLoad) {
  TextureRun t;
  ExportSceneryTexture(*t.run, 12);  // no family file yet
  EXPECT_FALSE(t.exists("SceneryTextures/ScnTex12.bmp"));
  t.restart();
  t.family(BuildExportFamily().file);
  ExportSceneryTexture(*t.run, 13);  // 641 pixels wide
  ExportObjectTexture(*t.run, 13);   // no such entry
  EXPECT_FALSE(t.exists("SceneryTextures/ScnTex13.bmp"));
  EXPECT_FALSE(t.exists("SceneryTextures/Palette13.bmp"));
  EXPECT_FALSE(t.exists("ObjectTextures/Tex13.bmp"));
}

TEST(ExportTextures, MissingDirectoryMarksTheRunIncomplete) {
  TextureRun t;
  WriteTextureBmp(*t.run, "NoSuchDirectory/t.bmp", PatternTexture(4, 4));
  // A write that cannot open its file sets the run's lost flag.
  EXPECT_TRUE(t.run->Outputs.lost);
}

// An independent reader (ffmpeg) sees the picture bottom-up: its top row is the last stored row.
TEST(WriteTextureBmp, IndependentReaderDecodesThePicture) {
  // Skipped when ffmpeg cannot run.
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  TextureRun t;
  const FamilyTexture texture = PatternTexture(33, 3);
  WriteTextureBmp(*t.run, "t.bmp", texture);
  ASSERT_EQ(std::system("ffmpeg -v error -y -i t.bmp -f rawvideo -pix_fmt bgr24 t.raw"), 0);
  const std::vector<uint8_t> raw = t.bytes("t.raw");
  const std::vector<uint8_t> bmp = t.bytes("t.bmp");
  // ffmpeg decodes the padded width of 36, the width the header gives.
  ASSERT_EQ(raw.size(), 3u * 36 * 3);
  for (size_t row = 0; row < 3; ++row) {
    // Output row r is stored row 2 - r, counted from offset 54 in rows of 3 * 36 bytes.
    const size_t stored = 54 + 3 * 36 * (2 - row);
    EXPECT_EQ(Slice(raw, 3 * 36 * row, 3 * 36 * (row + 1)), Slice(bmp, stored, stored + 3 * 36));
  }
}

}  // namespace
}  // namespace trackloom
