// The cel files the converter cuts and builds are CEL files for the viewer's loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/picture.h"
#include "show/path_loaders.h"
#include "support/block_builder.h"
#include "support/packet_builder.h"
#include "texture_run.h"
#include "textures/cel_cut.h"

namespace trackloom {
namespace {

// Keeps the load result, the decoded picture and the cel state together, so a caller can check the
// outcome, the picture's size and the cel's depth code from one value.
struct Loaded {
  lanternfish::CelResult result;
  lanternfish::CurrentPicture picture;
  lanternfish::CelState cel;
};

// Decodes only when the load succeeded. A failed load returns its result with an empty picture, so
// the caller's assertion reports the load rather than a decode failure.
Loaded LoadAndDecode(const std::string& path) {
  Loaded out{};
  out.result = lanternfish::LoadCel(out.cel, out.picture, path);
  if (out.result == lanternfish::CelResult::Loaded) {
    EXPECT_EQ(lanternfish::DecodeCel(out.cel, out.picture), lanternfish::DecodeCelResult::Decoded);
  }
  return out;
}

TEST(CelRoundTrip, CutAndBuiltCelsLoadInTheViewer) {
  TextureRun t;
  support::PacketBuilder packet;
  packet.sceneryCel(support::PacketCel(5, 3, true, 1))
      .sceneryCel(support::PacketCel(6, 2, true, 2));
  packet.objectCel(support::PacketCel(7, 4, true, 3));
  std::vector<uint8_t> pixels(8 * 4);  // 8 x 4 six-bit pixels in rows of 8 bytes
  // Byte values wrap modulo 256: i = 9 gives 261, stored as 5, while pixel 0 stays 0.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 29);
  std::vector<uint8_t> colours;
  for (uint16_t c = 0; c < 32; ++c) {
    colours.push_back(static_cast<uint8_t>((c * 0x0421) >> 8));
    colours.push_back(static_cast<uint8_t>(c * 0x0421));
  }
  support::TextureArea area;
  area.records.push_back(support::PacketTextureRecord(8, 4, pixels, colours));
  packet.modelBlock(area.build());
  t.packet(packet.build());
  t.run->TrackFile = support::ThreeDOTrackCel(false, 4, true, 5);

  // Packet cels are cut in stored order, scenery then object, so the object cel becomes
  // Textures3DO/Tex2 at 7 x 4, as the cases below expect.
  CutAllPacketCels(*t.run);
  CutSceneryCel(*t.run, 1);
  CutObjectCel(*t.run, 0);
  BuildModelCel(*t.run, packet.modelBlockOffset(), 0, false);
  CutTrackCels(*t.run);

  struct Case {
    const char* path;
    int32_t width, height;
  };
  // A width of -1 skips the size check for the track cel.
  const Case cases[] = {{"Textures3DO/Tex0", 5, 3},
                        {"Textures3DO/Tex2", 7, 4},
                        {"ThreeDOSceneryTextures/Tex1", 6, 2},
                        {"ThreeDOObjTextures/Tex0", 7, 4},
                        {"ThreeDO3DobjTextures/Tex0", 8, 4},
                        {"TRDKcels3DO/TRKD0", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Loaded loaded = LoadAndDecode(c.path);
    ASSERT_EQ(loaded.result, lanternfish::CelResult::Loaded);
    if (c.width >= 0) {
      EXPECT_EQ(loaded.picture.width, c.width);
      EXPECT_EQ(loaded.picture.height, c.height);
    }
  }

  // The built cel: six bits per pixel, coded through its 32 colours.
  const Loaded model = LoadAndDecode("ThreeDO3DobjTextures/Tex0");
  // Stops before the pixel check if the built cel is coded differently from what that check
  // assumes.
  ASSERT_EQ(model.cel.depthCode(), 4u);
  // pixels[0] is 0, so colour index 0 is expected at the first decoded pixel.
  const uint16_t first = static_cast<uint16_t>(((pixels[0] >> 2) & 31) * 0x0421);
  EXPECT_EQ(model.picture.pixels.at(0), lanternfish::Rgb555ToColour(first));
}

}  // namespace
}  // namespace trackloom
