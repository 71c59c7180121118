// Files inside disc images named IMAGE//PATH, and items of BIG archives named ARCHIVE//ITEM: every
// command reads them as the same files on disk, and what would be written beside them goes under
// the container's extraction folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "show/show_file.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/scratch.h"
#include "support/stream_builder.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using cli_test::Quoted;
using cli_test::RunCli;

// Builds an uncoded 3 by 2 cel at 16 bits per pixel with six values, one per pixel. Disc and loose
// copies are built from the same call, so their bytes and outputs can be compared.
std::vector<uint8_t> Cel() {
  support::CelRecipe recipe;
  recipe.width = 3;
  recipe.height = 2;
  recipe.bitsPerPixel = 16;
  recipe.uncoded = true;
  recipe.values = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0001, 0x4210};
  return support::BuildCel(recipe);
}

std::vector<uint8_t> Stream() {
  return support::streams::TwoGreyFrameStream();
}

// game.iso: Art/ball.cel (two copies), Art/Deep/note.txt, movie.str; the same files loose in
// "loose/" to compare with.
struct DiscFixture {
  // Each fixture has its own folder, so the files of the loose copy and the extraction folder
  // never clash between tests. Art/Deep/note.txt has no loose copy.
  support::FixtureFolder folder;
  std::string image;
  explicit DiscFixture(bool raw = false) {
    support::DiscRecipe recipe;
    recipe.root = {
        support::DiscFolder(
            "Art", {support::DiscFile("ball.cel", Cel(), 2),
                    support::DiscFolder("Deep", {support::DiscFile("note.txt", {'h', 'i'})})}),
        support::DiscFile("movie.str", Stream())};
    const std::vector<uint8_t> cooked = support::BuildDisc(recipe).image;
    // raw picks the 2352-byte sector layout, so the same paths must work on both layouts.
    image = folder.write("game.iso", raw ? support::RawSectors(cooked) : cooked);
    fs::create_directories(folder.path() / "loose");
    folder.write("loose/ball.cel", Cel());
    folder.write("loose/movie.str", Stream());
  }
  // Builds the IMAGE//PATH name that commands accept for a file on the disc.
  std::string inside(const std::string& path) const { return image + "//" + path; }
  std::string extracted(const std::string& path) const {
    // Outputs for files inside the disc go under ext_game.iso beside the image and keep the file's
    // path on the disc.
    return (folder.path() / "ext_game.iso" / path).string();
  }
};

TEST(DiscPaths, ShowFileReadsAFileInsideADisc) {
  const DiscFixture disc;
  // Separate viewer states keep the disc picture and the loose picture from overwriting each
  // other.
  ViewerState inside;
  ViewerState loose;
  EXPECT_EQ(ShowFile(inside, disc.inside("Art/ball.cel")).kind, ShownKind::Cel);
  ShowFile(loose, disc.folder.file("loose/ball.cel"));
  EXPECT_EQ(inside.picture.pixels, loose.picture.pixels);
  EXPECT_EQ(ShowFile(inside, disc.inside("movie.str")).kind, ShownKind::Stream);
  EXPECT_EQ(ShowFile(inside, disc.inside("Art/missing.cel")).kind, ShownKind::Nothing);
  // A folder of the disc, and the image itself, are no pictures.
  EXPECT_EQ(ShowFile(inside, disc.inside("Art")).kind, ShownKind::Nothing);
  EXPECT_EQ(ShowFile(inside, disc.image).kind, ShownKind::Nothing);
}

TEST(DiscPaths, ConvertWritesUnderTheExtractionFolderTheBytesOfTheLooseFile) {
  // Both layouts must write, under the extraction folder, the same PNG that converting the loose
  // file writes beside it.
  for (const bool raw : {false, true}) {
    const DiscFixture disc(raw);
    const auto run = RunCli("convert " + Quoted(disc.inside("Art/ball.cel")) + " --format png");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    ASSERT_EQ(
        RunCli("convert " + Quoted(disc.folder.file("loose/ball.cel")) + " --format png").exitCode,
        0);
    const std::vector<uint8_t> written = support::ReadWholeFile(disc.extracted("Art/ball.cel.png"));
    EXPECT_FALSE(written.empty()) << "raw " << raw;
    EXPECT_EQ(written, support::ReadWholeFile(disc.folder.file("loose/ball.cel.png")));
  }
}

TEST(DiscPaths, ConvertOfADiscFolderTakesItsFilesOnly) {
  const DiscFixture disc;
  // Converting a disc folder takes only the files directly in it. ball.cel goes to the default
  // .bmp, and Deep is neither converted nor created.
  const auto run = RunCli("convert " + Quoted(disc.inside("Art")));
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Converted 1 of 1 file."), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(disc.extracted("Art/ball.cel.bmp")));
  EXPECT_FALSE(fs::exists(disc.extracted("Art/Deep")));
}

TEST(DiscPaths, FramesAndInfoReadAStreamInsideADisc) {
  const DiscFixture disc;
  // Frames of a stream on the disc go under the extraction folder, numbered _fr_0 and _fr_1 for
  // its two frames.
  const auto frames = RunCli("frames " + Quoted(disc.inside("movie.str")));
  EXPECT_EQ(frames.exitCode, 0) << frames.out;
  EXPECT_TRUE(fs::exists(disc.extracted("movie.str_fr_0.bmp")));
  EXPECT_TRUE(fs::exists(disc.extracted("movie.str_fr_1.bmp")));

  const auto inside = RunCli("info " + Quoted(disc.inside("movie.str")));
  const auto loose = RunCli("info " + Quoted(disc.folder.file("loose/movie.str")));
  EXPECT_EQ(inside.exitCode, 0);
  // The same report but for the name.
  EXPECT_EQ(inside.out.substr(inside.out.find(':')), loose.out.substr(loose.out.find(':')));
}

TEST(DiscPaths, AMissingEntryIsReportedAndNothingIsWritten) {
  const DiscFixture disc;
  EXPECT_EQ(RunCli("info " + Quoted(disc.inside("nope.cel"))).exitCode, 1);
  EXPECT_EQ(RunCli("convert " + Quoted(disc.inside("nope.cel"))).exitCode, 1);
  // After both failures no extraction folder exists at all.
  EXPECT_FALSE(fs::exists(disc.folder.file("ext_game.iso")));
}

TEST(ArchivePaths, ListAndConvertReadTheItemsOfAnArchive) {
  support::FixtureFolder folder;
  // The first item is the cel and the second is the bytes 1, 2, 3.
  const std::string archive = folder.write("pack.big", support::BuildBig({Cel(), {1, 2, 3}}));
  folder.write("ball.cel", Cel());

  const auto listed = RunCli("list --long " + Quoted(archive));
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // The directory (16 + 2 x 12 bytes), then the cel at 40 and three bytes after it.
  const std::string celSize = std::to_string(Cel().size());
  char expected[256];
  // The directory shows as pack.big.bigh at offset 0, and items are named by index. The second
  // item's offset is 40 plus the cel's size, and %10s right-aligns the cel's size as plain list
  // does.
  std::snprintf(expected, sizeof expected,
                "file              40 -           0  1 -      pack.big.bigh\n"
                "file      %10s -          40  1 cel    0.big\n"
                "file               3 -    %8zu  1 -      1.big\n",
                celSize.c_str(), 40 + Cel().size());
  EXPECT_EQ(listed.out, expected);

  const auto converted = RunCli("convert " + Quoted(archive + "//0.big") + " --format png");
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  ASSERT_EQ(RunCli("convert " + Quoted(folder.file("ball.cel")) + " --format png").exitCode, 0);
  const std::vector<uint8_t> written =
      support::ReadWholeFile(folder.file("ext_pack.big/0.big.png"));
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written, support::ReadWholeFile(folder.file("ball.cel.png")));

  // The archive as a folder: every item is tried, the cel converted.
  const auto all = RunCli("convert " + Quoted(archive + "//"));
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_NE(all.out.find("Converted 1 of 2 files."), std::string::npos) << all.out;
}

}  // namespace
}  // namespace lanternfish
