// lanternfish-cli's frames and info on files of many cels and on streams that carry cel
// animations and joined pictures instead of a film.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/bmp_writer.h"
#include "show/show_file.h"
#include "support/anim_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_picture_builder.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using namespace support::pure;
using support::TwoPixelCel;

// Runs the command with its standard output in a file of the folder; gives the exit status.
int RunCommand(const support::FixtureFolder& folder, const std::string& arguments,
               std::string& out) {
  const std::string outFile = folder.file("cli.out");
  const std::string command =
      std::string(LANTERNFISH_CLI) + " " + arguments + " > '" + outFile + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  const Bytes bytes = support::ReadWholeFile(outFile);
  out.assign(bytes.begin(), bytes.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The BMP of a picture given pixel by pixel.
Bytes BmpOf(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
  CurrentPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(pixels);
  return EncodeBmp(picture);
}

TEST(CliCarriedFrames, EveryCelOfAnAnimationIsAFrame) {
  support::FixtureFolder folder;
  support::CelAnimationSpec recipe;
  recipe.animHeader = true;
  recipe.frames = {TwoPixelCel({1, 2}, {0, kRed, kGreen}), TwoPixelCel({2, 1}, {}),
                   TwoPixelCel({1, 1}, {0, kBlue})};
  const std::string anim = folder.write("walk.anim", support::BuildCelAnimation(recipe));
  fs::create_directories(folder.path() / "out");

  std::string out;
  ASSERT_EQ(RunCommand(folder, "frames '" + anim + "' --out '" + folder.file("out") + "'", out), 0)
      << out;
  EXPECT_NE(out.find("3 frames written"), std::string::npos) << out;
  const std::vector<std::vector<uint32_t>> expected = {
      {kRedWord, kGreenWord}, {kGreenWord, kRedWord}, {kBlueWord, kBlueWord}};
  for (size_t k = 0; k < expected.size(); ++k) {
    const std::string frame = folder.file("out/walk.anim_fr_" + std::to_string(k) + ".bmp");
    EXPECT_EQ(support::ReadWholeFile(frame), BmpOf(2, 1, expected[k])) << k;
  }
  EXPECT_FALSE(fs::exists(folder.file("out/walk.anim_fr_3.bmp")));

  ASSERT_EQ(RunCommand(folder, "info '" + anim + "'", out), 0) << out;
  EXPECT_NE(out.find(", 3 frames"), std::string::npos) << out;

  // The viewer shows the first cel, the header before it notwithstanding.
  ViewerState viewer;
  EXPECT_EQ(ShowFile(viewer, anim).kind, ShownKind::Cel);
  EXPECT_EQ(viewer.picture.pixels, expected[0]);
}

TEST(CliCarriedFrames, StreamPicturesInOrderAndDamagedOnesReported) {
  support::ImagSpec imag;
  imag.width = 2;
  imag.height = 2;
  imag.colours = {kRed, kGreen, kBlue, kRed};
  const Bytes imagFile = support::BuildImag(imag);

  Bytes stream = support::SubtypeChunk("CTRL", "SYNC", {});
  const auto append = [&stream](const Bytes& chunk) {
    stream.insert(stream.end(), chunk.begin(), chunk.end());
  };
  append(support::AnimHeaderChunk(2));
  append(support::AnimControlChunk(TwoPixelCel({0, 0}, {})));
  append(support::AnimFrameChunk(TwoPixelCel({1, 2}, {0, kRed, kGreen}), 1));
  for (const Bytes& chunk : support::JoinChunks(imagFile, 16)) append(chunk);
  append(support::AnimFrameChunk(TwoPixelCel({2, 2}, {}), 1));

  support::FixtureFolder folder;
  const std::string path = folder.write("show.str", stream);
  std::string out;
  ASSERT_EQ(RunCommand(folder, "frames '" + path + "'", out), 0) << out;
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_0.bmp"), BmpOf(2, 1, {kRedWord, kGreenWord}));
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_1.bmp"),
            BmpOf(2, 2, {kRedWord, kGreenWord, kBlueWord, kRedWord}));
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_2.bmp"), BmpOf(2, 1, {kGreenWord, kGreenWord}));
  ASSERT_EQ(RunCommand(folder, "info '" + path + "'", out), 0) << out;
  EXPECT_NE(out.find(", 3 frames"), std::string::npos) << out;

  // A joined picture that lacks a piece is reported and skipped; the frame after it is written.
  std::vector<Bytes> join = support::JoinChunks(imagFile, 16);
  Bytes damaged = support::AnimControlChunk(TwoPixelCel({0, 0}, {}));
  for (size_t i = 0; i + 1 < join.size(); ++i)
    damaged.insert(damaged.end(), join[i].begin(), join[i].end());
  damaged.insert(damaged.end(), join[0].begin(), join[0].end());
  for (size_t i = 1; i < join.size(); ++i)
    damaged.insert(damaged.end(), join[i].begin(), join[i].end());
  const std::string broken = folder.write("broken.str", damaged);
  EXPECT_EQ(RunCommand(folder, "frames '" + broken + "'", out), 1) << out;
  EXPECT_NE(out.find("1 frames written"), std::string::npos) << out;
  EXPECT_EQ(support::ReadWholeFile(broken + "_fr_0.bmp"),
            BmpOf(2, 2, {kRedWord, kGreenWord, kBlueWord, kRedWord}));
}

}  // namespace
}  // namespace lanternfish
