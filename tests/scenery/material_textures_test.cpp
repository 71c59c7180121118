/*
 * Checks that the block walk writes one texture file for each distinct non-zero texture named by
 * the track's strips and fences. On the PC editions each file is a bitmap plus a palette taken
 * from a scenery family file; on ThreeDO it is a cel cut from the packet file.
 */
#include <gtest/gtest.h>

#include "block_run.h"
#include "support/family_builder.h"
#include "support/packet_builder.h"

namespace trackloom {
namespace {

using support::TrackEdition;
using support::TrackImage;

// Blocks whose strips use textures 0, 3 and 5 and whose fences use 5 and 7.
TrackImage TexturedTrack(TrackEdition edition) {
  TrackImage track(edition);
  auto blocks = StraightBlocks(2);
  blocks[0].strips = {0, 3, 3, 5, 0, 0, 0, 0, 0, 0};
  blocks[0].fenceByte = 0x85;
  blocks[1].strips = {5, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  blocks[1].fenceByte = 0x47;
  support::PutTrackBlocks(track, blocks);
  return track;
}

// Scenery textures 0 to 8: bundle k holds textures 3k ("A000"), 3k + 1 ("B000"), 3k + 2 ("C000").
std::vector<uint8_t> SceneryFamily() {
  support::ContainerBuilder scenery;
  for (int k = 0; k < 3; ++k) {
    support::BundleBuilder bundle;
    bundle.image("A000", 8, 4).image("B000", 8, 4).image("C000", 8, 4);
    bundle.palette(support::GradientPalette());
    scenery.entry(bundle.build());
  }
  // The scenery container goes in as block 0 of the family that the first test writes to
  // AL1_001.FAM.
  return support::FamilyBuilder(4).block(0, scenery.build()).build();
}

TEST(MaterialTextures, EveryPcMaterialExportsItsPictures) {
  BlockRun walk(TexturedTrack(TrackEdition::Original));
  ASSERT_TRUE(support::WriteFile("AL1_001.FAM", SceneryFamily()));
  walk.neutralFlags();
  walk.convert();
  for (const int n : {3, 5, 7}) {
    const std::string name = "SceneryTextures/ScnTex" + std::to_string(n) + ".bmp";
    // A 54-byte BMP header plus 3 bytes per pixel of an 8 by 4 image; each 24-byte row is already
    // a multiple of four, so no padding is added.
    EXPECT_EQ(walk.directory.text(name).size(), 54u + 3 * 8 * 4) << name;
    EXPECT_EQ(walk.directory.text("SceneryTextures/Palette" + std::to_string(n) + ".bmp").size(),
              822u);
  }
  // Texture 0 fills most strips, yet it gets no file.
  EXPECT_FALSE(walk.directory.exists("SceneryTextures/ScnTex0.bmp"));
}

TEST(MaterialTextures, EveryThreeDOMaterialCutsItsCel) {
  BlockRun walk(TexturedTrack(TrackEdition::ThreeDO));
  support::PacketBuilder packet;
  for (int n = 0; n < 9; ++n) {
    // Nine scenery cels, one for each texture number 0 to 8, each given a different last argument.
    packet.sceneryCel(support::PacketCel(4, 2, true, static_cast<uint8_t>(0x30 + n)));
  }
  ASSERT_TRUE(support::WriteFile("AL1_PKT_000", packet.build()));
  walk.convert();
  for (const int n : {3, 5, 7}) {
    const std::string cel = walk.directory.text("ThreeDOSceneryTextures/Tex" + std::to_string(n));
    EXPECT_EQ(cel.substr(0, 4), "CCB ") << n;
  }
  EXPECT_FALSE(walk.directory.exists("ThreeDOSceneryTextures/Tex0"));
}

}  // namespace
}  // namespace trackloom
