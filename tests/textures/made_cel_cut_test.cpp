// Cels made from ordinary pictures, placed in a track's packet file and track file as the game
// keeps its cels, are cut out by the converter and load in the viewer as the picture they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/cel_writer.h"
#include "formats/picture.h"
#include "formats/picture_input.h"
#include "show/path_loaders.h"
#include "support/packet_builder.h"
#include "texture_run.h"
#include "textures/cel_cut.h"

namespace trackloom {
namespace {

// A picture of few colours with runs and, where asked, a transparent band.
lanternfish::InputPicture Picture(int32_t width, int32_t height, bool transparent) {
  lanternfish::InputPicture picture;
  picture.width = width;
  picture.height = height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const auto level = static_cast<uint8_t>(((x / 4 + y) % 8) * 32);
      const bool clear = transparent && x >= 5 && x < 9;
      picture.rgba.insert(picture.rgba.end(), {level, static_cast<uint8_t>(255 - level), 64,
                                               static_cast<uint8_t>(clear ? 0 : 255)});
    }
  }
  return picture;
}

std::vector<uint8_t> MadeCel(const lanternfish::InputPicture& picture,
                             const lanternfish::CelFormat& format) {
  lanternfish::CelPixels values;
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_TRUE(lanternfish::ChooseCelValues(picture, format, std::nullopt, values, error)) << error;
  EXPECT_TRUE(lanternfish::EncodeCel(values, file, error)) << error;
  return file;
}

std::vector<uint32_t> ViewerPixels(const std::string& path) {
  lanternfish::CelState cel;
  lanternfish::CurrentPicture picture;
  EXPECT_EQ(lanternfish::LoadCel(cel, picture, path), lanternfish::CelResult::Loaded) << path;
  EXPECT_EQ(lanternfish::DecodeCel(cel, picture), lanternfish::DecodeCelResult::Decoded) << path;
  return picture.pixels;
}

TEST(MadeCelCut, CelsMadeFromPicturesSurviveTheCutIntoTheirOwnFiles) {
  TextureRun t;
  const std::vector<uint8_t> scenery0 = MadeCel(Picture(20, 6, true), {8, true, true});
  const std::vector<uint8_t> scenery1 = MadeCel(Picture(11, 5, false), {16, false, false});
  const std::vector<uint8_t> object0 = MadeCel(Picture(17, 4, true), {4, true, true});
  support::WriteFile("made0.cel", scenery0);
  support::WriteFile("made1.cel", scenery1);
  support::WriteFile("made2.cel", object0);

  support::PacketBuilder packet;
  packet.sceneryCel(scenery0).sceneryCel(scenery1).objectCel(object0);
  t.packet(packet.build());
  // In a track file, a cel sits among other data.
  std::vector<uint8_t> track(64, 0);
  track.insert(track.end(), object0.begin(), object0.end());
  track.resize(track.size() + 16, 0);
  t.run->TrackFile = track;

  CutAllPacketCels(*t.run);
  CutSceneryCel(*t.run, 0);
  CutSceneryCel(*t.run, 1);
  CutObjectCel(*t.run, 0);
  CutTrackCels(*t.run);

  const struct {
    const char* cut;
    const char* made;
  } cases[] = {{"Textures3DO/Tex0", "made0.cel"},
               {"Textures3DO/Tex1", "made1.cel"},
               {"Textures3DO/Tex2", "made2.cel"},
               {"ThreeDOSceneryTextures/Tex0", "made0.cel"},
               {"ThreeDOSceneryTextures/Tex1", "made1.cel"},
               {"ThreeDOObjTextures/Tex0", "made2.cel"},
               {"TRDKcels3DO/TRKD0", "made2.cel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    const std::vector<uint32_t> made = ViewerPixels(c.made);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(ViewerPixels(c.cut), made);
  }
  // The transparent band stays transparent through the cut.
  EXPECT_EQ(ViewerPixels("ThreeDOSceneryTextures/Tex0").at(5), lanternfish::kUnwrittenPixel);
}

}  // namespace
}  // namespace trackloom
