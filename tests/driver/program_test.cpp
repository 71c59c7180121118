// The converter's command line, directories, run context, output reset and exit codes, mostly by
// running the built program in a scratch directory with standard input at end of file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "core/run.h"
#include "support/road_builder.h"
#include "support/track_image.h"

namespace trackloom {
namespace {

using support::RunTrackloom;
using support::ScratchDirectory;

const char* const kDirectories[] = {
    "ObjectTextures",       "SceneryTextures",
    "Textures3DO",          "TRDKcels3DO",
    "ObjectTextures3D",     "ObjectTextures3D/2",
    "ThreeDOObjTextures",   "ThreeDOSceneryTextures",
    "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2",
    "Inverted_track",
};
const char* const kResetFiles[] = {
    "VirtRdOBJ.obj",    "VirtRdSpline.obj", "VirtRdOBJ.mtl", "VirtRdFlags.txt",
    "Al1_new.trk",      "Objects.obj",      "Scenery.obj",   "Fence.obj",
    "Objects_test.obj", "Scenery.mtl",      "Fence.mtl",     "Objects.mtl",
    "Horizon.obj",      "Horizon.mtl",      "Object3D.obj",  "Obj3D.mtl",
};

bool IsEmptyDirectory(const std::string& path) {
  return std::filesystem::is_empty(std::filesystem::path(path));
}

std::vector<uint8_t> SmallRoadTrack(support::TrackEdition edition) {
  support::TrackImage track(edition);
  support::PutRoad(track, {support::MakeRoadNode(120, 120, 200, 200),
                           support::MakeRoadNode(120, 120, 200, 200, 0, 0, 1000000)});
  return track.bytes();
}

TEST(Program, WrongArgumentCountPrintsUsageAndCreatesNothing) {
  const std::vector<std::vector<std::string>> cases = {{}, {"AL1.TRK", "AL2.TRK"}};
  for (const auto& arguments : cases) {
    ScratchDirectory directory;
    const support::ProgramResult result = RunTrackloom(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Usage: Trackloom inputfile\nPress the enter key to continue ...");
    EXPECT_TRUE(IsEmptyDirectory(directory.path()));
  }
}

TEST(Program, HelpAndVersionAloneAnswerAndCreateNothing) {
  const struct {
    std::vector<std::string> arguments;
    const char* output;  // the start of what is printed
    int exitCode;
  } cases[] = {
      {{"--help"}, "Usage: Trackloom inputfile\n\nConverts one track file", 0},
      {{"-h"}, "Usage: Trackloom inputfile\n\nConverts one track file", 0},
      {{"--version"}, "trackloom " PROJECT_VERSION "\n", 0},
      // Beside another argument they are no option: the usage error of two arguments.
      {{"--help", "AL1.TRK"}, "Usage: Trackloom inputfile\nPress the enter key", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ScratchDirectory directory;
    const support::ProgramResult result = RunTrackloom(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.out.starts_with(c.output)) << result.out;
    EXPECT_TRUE(IsEmptyDirectory(directory.path()));
  }
}

TEST(Program, OnlyTheFirstEightCharactersNameTheTrack) {
  ScratchDirectory directory;
  // "TRACKS/AL1.TRK" opens "TRACKS/A", which does not exist: no output file is touched.
  ::mkdir("TRACKS", 0777);
  ASSERT_TRUE(
      support::WriteFile("TRACKS/AL1.TRK", SmallRoadTrack(support::TrackEdition::Original)));
  support::ProgramResult result = RunTrackloom({"TRACKS/AL1.TRK"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "Directories created\nTrying to open TRACKS/A \n# Can't open input file: TRACKS/A.\n");
  EXPECT_EQ(result.err, "trackloom: TRACKS/A: No such file or directory\n");
  for (const char* name : kResetFiles) EXPECT_FALSE(directory.exists(name)) << name;

  // A longer argument whose first eight characters name an existing file converts it.
  ASSERT_TRUE(support::WriteFile("AL1.TRKX", SmallRoadTrack(support::TrackEdition::Original)));
  result = RunTrackloom({"AL1.TRKX-and-more"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(
      result.out.rfind(
          "Trying to open AL1.TRKX \nFile AL1.TRKX is opened.\n++Original NFS virtual road++\n", 0),
      0u)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRKX is closed.\n")) << result.out;
}

TEST(Program, RunContextTakesEightAndThreeCharacters) {
  struct Case {
    const char *argument, *name, *prefix, *packet;
  };
  const Case cases[] = {
      {"AL1.TRK", "AL1.TRK", "AL1", "AL1_PKT_000"},
      {"TRACKS\\AL1.TRK", "TRACKS\\A", "TRA", "TRA_PKT_000"},
      {"AB", "AB", "AB", "AB_PKT_000"},
  };
  for (const Case& c : cases) {
    auto run = std::make_unique<trackloom::Run>();
    SetRunContext(*run, c.argument);
    EXPECT_EQ(run->TrackName, c.name);
    EXPECT_EQ(run->TrackPrefix, c.prefix);
    EXPECT_EQ(run->PacketFileName, c.packet);
  }
}

TEST(Program, FirstRunCreatesTheDirectoriesAndTheSecondResetsTheOutputs) {
  ScratchDirectory directory;
  ASSERT_TRUE(support::WriteFile("AL1.TRK", SmallRoadTrack(support::TrackEdition::Special)));
  const support::ProgramResult first = RunTrackloom({"AL1.TRK"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out.rfind("Directories created\nTrying to open AL1.TRK \n", 0), 0u) << first.out;
  for (const char* name : kDirectories) {
    EXPECT_TRUE(std::filesystem::is_directory(directory.path() + "/" + name)) << name;
  }
  for (const char* name : kResetFiles) EXPECT_TRUE(directory.exists(name)) << name;
  // Only a 3DO track fills the copy.
  EXPECT_EQ(directory.text("Al1_new.trk"), "");
  const std::string model = directory.text("VirtRdOBJ.obj");

  const support::ProgramResult second = RunTrackloom({"AL1.TRK"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out.rfind("Trying to open AL1.TRK \n", 0), 0u) << second.out;
  // The appended-to files start afresh: the second run writes what the first did.
  EXPECT_EQ(directory.text("VirtRdOBJ.obj"), model);
}

TEST(Program, LostOutputIsReportedAndEndsWithExitCodeOne) {
  ScratchDirectory directory;
  ASSERT_TRUE(support::WriteFile("AL1.TRK", SmallRoadTrack(support::TrackEdition::Original)));
  // A directory where an output file belongs: it cannot be created, the rest still is.
  ::mkdir("VirtRdSpline.obj", 0777);
  const support::ProgramResult result = RunTrackloom({"AL1.TRK"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("VirtRdSpline.obj"), std::string::npos) << result.err;
  EXPECT_NE(directory.text("VirtRdOBJ.obj").find("f 1//1 2//1 7//1 6//1 \n"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRK is closed.\n"));
}

TEST(Program, DamagedTracksConvertWithoutCrashing) {
  // Shorter than the edition word, cut inside the road section, no known edition.
  std::vector<uint8_t> cut = SmallRoadTrack(support::TrackEdition::ThreeDO);
  cut.resize(cut.size() - 50);
  const std::vector<std::vector<uint8_t>> tracks = {
      {}, {0x10, 0}, cut, {'h', 'e', 'l', 'l', 'o', '\n'}};
  for (const auto& track : tracks) {
    ScratchDirectory directory;
    ASSERT_TRUE(support::WriteFile("AL1.TRK", track));
    const support::ProgramResult result = RunTrackloom({"AL1.TRK"});
    SCOPED_TRACE(track.size());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRK is closed.\n"));
    EXPECT_NE(result.err.find("AL1.TRK"), std::string::npos);
    EXPECT_EQ(directory.text("VirtRdOBJ.obj").rfind("# Virtual Road data\n", 0), 0u);
  }
}

TEST(OutputReset, EmptiesTheSixteenFilesAndClearsTheScratchRecords) {
  ScratchDirectory directory;
  for (const char* name : kResetFiles) ASSERT_TRUE(support::WriteFile(name, {'o', 'l', 'd'}));
  ASSERT_TRUE(support::WriteFile("VirtRdVergesAndBarriers.txt", {'k', 'e', 'p', 't'}));
  auto run = std::make_unique<trackloom::Run>();
  ASSERT_TRUE(run->Work.allocate());
  run->RoadLineCounter = 41;
  run->Work.road.record<VirtRdRecord>().PosX = 7;

  OutputReset(*run);
  for (const char* name : kResetFiles) {
    EXPECT_TRUE(directory.exists(name)) << name;
    EXPECT_EQ(directory.text(name), "") << name;
  }
  EXPECT_EQ(directory.text("VirtRdVergesAndBarriers.txt"), "kept");
  EXPECT_EQ(run->RoadLineCounter, -1);
  EXPECT_EQ(run->Work.road.record<VirtRdRecord>().PosX, 0);
}

}  // namespace
}  // namespace trackloom
