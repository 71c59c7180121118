/*
 * Checks the export of the horizon picture from block 2 of a family file, and the writing of the
 * horizon model. Each case uses a fresh scratch directory, writes AL1_001.FAM through WriteFamily,
 * builds a run with PcRun, calls ExportHorizonTexture or WriteHorizonModel and reads the output
 * back. Indices the bundle lacks must come out as colour 0, and absent or damaged input must leave
 * no bitmap. The model's banner and picture path follow the track file's first four bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/run.h"
#include "support/family_builder.h"
#include "support/horizon_builder.h"
#include "support/road_builder.h"
#include "support/track_image.h"
#include "textures/horizon.h"

namespace trackloom {
namespace {

// Reads four bytes little-endian with unchecked indexing, so offset + 3 must lie inside data. The
// picture reads below follow the assertion on the picture's size.
uint32_t Le32(const std::vector<uint8_t>& data, size_t offset) {
  return uint32_t{data[offset]} | (uint32_t{data[offset + 1]} << 8) |
         (uint32_t{data[offset + 2]} << 16) | (uint32_t{data[offset + 3]} << 24);
}

// Its head {0x10, 0, 0, 0} is the one the model test shows printing the original-edition banner,
// and its AL1 prefix is the one WriteFamily's file name uses.
std::unique_ptr<trackloom::Run> PcRun() {
  auto run = std::make_unique<trackloom::Run>();
  run->TrackName = "AL1.TRK";
  run->TrackPrefix = "AL1";
  run->PacketFileName = "AL1_PKT_000";
  run->TrackFile = std::vector<uint8_t>{0x10, 0, 0, 0};
  return run;
}

// ASSERT_TRUE here returns only from this helper, so after a failed write the calling test goes on
// and fails on the missing output.
void WriteFamily(const std::vector<uint8_t>& horizonBundle) {
  support::FamilyBuilder family;
  family.block(2, horizonBundle);
  ASSERT_TRUE(support::WriteFile("AL1_001.FAM", family.build()));
}

TEST(HorizonTexture, PicturesFromTheBundleWithMissingIndicesZero) {
  struct Case {
    const char* name;
    size_t indices;           // indices stored after the colours
    uint32_t announcedExtra;  // added to BundleLength beyond the bundle's own length
    bool upperCaseTag;
  };
  // 70400 indices is 640 x 110, the full picture by the header checks. 90000 goes past it without
  // changing the file size.
  const Case cases[] = {
      {"full picture", 70400, 0, false},
      {"a thousand indices", 1000, 0, true},
      {"more indices than the picture", 90000, 0, false},
      {"length beyond the end of the file", 2000, 5000, false},
  };
  const std::vector<uint8_t> rgb = support::GradientPalette();
  const std::vector<uint8_t> bgr = support::ExpandedPalette(rgb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDirectory scratch;
    ::mkdir("SceneryTextures", 0777);
    const std::vector<uint8_t> indices = support::HorizonIndices(c.indices);
    std::vector<uint8_t> bundle = c.upperCaseTag
                                      ? support::HorizonBundle(rgb, indices, true, "!PAL")
                                      : support::HorizonBundle(rgb, indices);
    // Rewrites the little-endian word at offset 4 with the extra added; for the last case it
    // announces 5000 bytes more than the bundle holds.
    const uint32_t length = Le32(bundle, 4) + c.announcedExtra;
    for (size_t b = 0; b < 4; ++b) bundle[4 + b] = static_cast<uint8_t>(length >> (8 * b));
    WriteFamily(bundle);

    auto run = PcRun();
    ExportHorizonTexture(*run);
    EXPECT_FALSE(run->Outputs.lost);
    const auto picture = support::ReadFile("SceneryTextures/Horizon1.bmp");
    const auto palette = support::ReadFile("SceneryTextures/horzpalette1.bmp");
    // 211254 is 54 header bytes plus 640 x 110 x 3 = 211200 pixel bytes, and 822 is 54 plus the
    // 768 palette bytes.
    ASSERT_EQ(picture.size(), 211254u);
    ASSERT_EQ(palette.size(), 822u);
    EXPECT_EQ(Le32(picture, 2), 211254u);
    EXPECT_EQ(Le32(picture, 18), 640u);
    EXPECT_EQ(Le32(picture, 22), 110u);
    EXPECT_EQ(Le32(picture, 34), 211200u);
    EXPECT_EQ(std::vector<uint8_t>(palette.begin() + 54, palette.end()), bgr);
    for (size_t i : {size_t{0}, size_t{639}, size_t{640}, size_t{999}, size_t{1000}, size_t{1999},
                     size_t{2000}, size_t{70399}}) {
      // Pixels past the stored indices must use colour 0: with 1000 indices, pixels 1000 and 1999
      // take bgr entry 0.
      const uint8_t index = i < c.indices ? indices[i] : 0;
      for (size_t k = 0; k < 3; ++k) {
        // Each pixel takes three bytes at 54 + 3 i, copied from its index's triple in the expanded
        // palette.
        ASSERT_EQ(picture[54 + 3 * i + k], bgr[3 * index + k]) << "pixel " << i;
      }
    }
  }
}

TEST(HorizonTexture, NothingWithoutFamilyFileOrWithoutLeadingPaletteEntry) {
  const std::vector<uint8_t> rgb = support::GradientPalette();
  for (bool withFamily : {false, true}) {
    SCOPED_TRACE(withFamily);
    support::ScratchDirectory scratch;
    ::mkdir("SceneryTextures", 0777);
    if (withFamily) WriteFamily(support::HorizonBundle(rgb, support::HorizonIndices(), false));
    auto run = PcRun();
    ExportHorizonTexture(*run);
    EXPECT_FALSE(scratch.exists("SceneryTextures/Horizon1.bmp"));
    EXPECT_FALSE(scratch.exists("SceneryTextures/horzpalette1.bmp"));
  }
}

TEST(HorizonTexture, FamilyFileCutShortWritesNoPictureAndReadsNothingOutside) {
  support::ScratchDirectory scratch;
  ::mkdir("SceneryTextures", 0777);
  std::vector<uint8_t> bundle =
      support::HorizonBundle(support::GradientPalette(), support::HorizonIndices());
  support::FamilyBuilder family;
  family.block(2, bundle);
  std::vector<uint8_t> bytes = family.build();
  // Cut inside the palette's colours.
  bytes.resize(family.blockOffset(2) + 32 + 16 + 100);
  ASSERT_TRUE(support::WriteFile("AL1_001.FAM", bytes));
  auto run = PcRun();
  ExportHorizonTexture(*run);
  EXPECT_FALSE(scratch.exists("SceneryTextures/Horizon1.bmp"));
}

TEST(HorizonModel, SameBoxForEveryTrackAndTheEditionsPicturePath) {
  const std::string expectedObj =
      "# Horizon data\n"
      "o Horizon\n"
      "v -400 -50 0 \n"
      "v 400 -50 0 \n"
      "v 400 100 0 \n"
      "v -400 100 0 \n"
      "v -400 -50 -700 \n"
      "v -400 100 -700 \n"
      "v 400 -50 -700 \n"
      "v 400 100 -700 \n"
      "\n"
      "vt 0.000000 0.000000 0.000000\n"
      "vt 0.000000 1.000000 0.000000\n"
      "vt 0.250000 1.000000 0.000000\n"
      "vt 0.250000 0.000000 0.000000\n"
      "vt 0.500000 1.000000 0.000000\n"
      "vt 0.500000 0.000000 0.000000\n"
      "vt 0.750000 1.000000 0.000000\n"
      "vt 0.750000 0.000000 0.000000\n"
      "vt 1.000000 1.000000 0.000000\n"
      "vt 1.000000 0.000000 0.000000\n"
      "usemtl 1\n"
      "f 1/2 5/3 6/4 4/1 \n"
      "f 5/3 7/5 8/6 6/4 \n"
      "f 7/5 2/7 3/8 8/6 \n"
      "f 2/7 1/9 4/10 3/8 \n";
  struct Case {
    std::vector<uint8_t> head;
    const char* banner;
    const char* map;
  };
  // {0, 0, 0, 0x0E} selects the 3DO banner and folder while {0x0E, 0, 0, 0} selects none, so the
  // byte's position decides. An empty track file also gives no banner.
  const Case cases[] = {
      {{0x10, 0, 0, 0}, "++Original NFS horizon++\n", "map_Kd SceneryTextures\\Horizon1.bmp\n"},
      {{0x11, 0, 0, 0}, "++SE NFS horizon++\n", "map_Kd SceneryTextures\\Horizon1.bmp\n"},
      {{0, 0, 0, 0x0E}, "++3DO NFS horizon++\n", "map_Kd ThreeDOSceneryTextures\\Horizon1.bmp\n"},
      // No known edition: no banner, a PC material.
      {{0x0E, 0, 0, 0}, "", "map_Kd SceneryTextures\\Horizon1.bmp\n"},
      {{}, "", "map_Kd SceneryTextures\\Horizon1.bmp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    support::ScratchDirectory scratch;
    auto run = PcRun();
    run->TrackFile = c.head;
    // The banner goes to standard output, captured around the single WriteHorizonModel call so
    // that each case sees only its own text.
    testing::internal::CaptureStdout();
    WriteHorizonModel(*run);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.banner);
    EXPECT_EQ(scratch.text("Horizon.obj"), expectedObj);
    EXPECT_EQ(scratch.text("Horizon.mtl"), std::string("newmtl 1\n") + c.map);
  }
}

}  // namespace
}  // namespace trackloom
