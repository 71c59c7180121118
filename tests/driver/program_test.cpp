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
#include "support/sample.h"
#include "support/track_image.h"

namespace trackloom {
namespace {

using support::RunTrackloom;
using support::ScratchDirectory;

// The eleven directories a first run must create, each nested one listed after its parent.
const char* const kDirectories[] = {
    "ObjectTextures",       "SceneryTextures",
    "Textures3DO",          "TRDKcels3DO",
    "ObjectTextures3D",     "ObjectTextures3D/2",
    "ThreeDOObjTextures",   "ThreeDOSceneryTextures",
    "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2",
    "Inverted_track",
};
// The sixteen outputs OutputReset empties; VirtRdVergesAndBarriers.txt is not among them, and the
// reset test checks that it keeps its content.
const char* const kResetFiles[] = {
    "VirtRdOBJ.obj",    "VirtRdSpline.obj", "VirtRdOBJ.mtl", "VirtRdFlags.txt",
    "Al1_new.trk",      "Objects.obj",      "Scenery.obj",   "Fence.obj",
    "Objects_test.obj", "Scenery.mtl",      "Fence.mtl",     "Objects.mtl",
    "Horizon.obj",      "Horizon.mtl",      "Object3D.obj",  "Obj3D.mtl",
};

// The overload without an error code throws for a missing path, so this only suits directories the
// test itself holds.
bool IsEmptyDirectory(const std::string& path) {
  return std::filesystem::is_empty(std::filesystem::path(path));
}

// A two-node road, the smallest input these tests convert; the nodes differ only in the trailing
// arguments 0, 0, 1000000.
std::vector<uint8_t> SmallRoadTrack(support::TrackEdition edition) {
  support::TrackImage track(edition);
  support::PutRoad(track, {support::MakeRoadNode(120, 120, 200, 200),
                           support::MakeRoadNode(120, 120, 200, 200, 0, 0, 1000000)});
  return track.bytes();
}

TEST(Program, WrongArgumentCountPrintsUsageAndCreatesNothing) {
  // No argument at all and two track names both break the one-argument rule.
  const std::vector<std::vector<std::string>> cases = {{}, {"AL1.TRK", "AL2.TRK"}};
  for (const auto& arguments : cases) {
    ScratchDirectory directory;
    const support::ProgramResult result = RunTrackloom(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Usage: Trackloom inputfile\nPress the enter key to continue ...");
    // Files written by relative name show up in the scratch directory, so an empty one shows the
    // run created nothing before stopping.
    EXPECT_TRUE(IsEmptyDirectory(directory.path()));
  }
}

TEST(Program, HelpAndVersionAloneAnswerAndCreateNothing) {
  constexpr const char* kHelpStart =
      "Usage: Trackloom inputfile\n       Trackloom --glb inputfile\n\nConverts one track file";
  const struct {
    std::vector<std::string> arguments;
    const char* output;  // the start of what is printed
    int exitCode;
  } cases[] = {
      {{"--help"}, kHelpStart, 0},
      {{"-h"}, kHelpStart, 0},
      {{"--version"}, "trackloom " PROJECT_VERSION "\n", 0},
      // Beside another argument they are no option: the usage error of two arguments.
      {{"--help", "AL1.TRK"}, "Usage: Trackloom inputfile\nPress the enter key", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ScratchDirectory directory;
    const support::ProgramResult result = RunTrackloom(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Only the start is compared because the help text continues past the quoted words, and the
    // two-argument row checks only up to the enter-key prompt.
    EXPECT_TRUE(result.out.starts_with(c.output)) << result.out;
    EXPECT_TRUE(IsEmptyDirectory(directory.path()));
  }
}

TEST(Program, AnyPathNamesTheTrackAndItsCompanionsBesideIt) {
  ScratchDirectory directory;
  // A long path with blanks; the family file beside the track, outputs in the current directory.
  const std::string folder = "my tracks/alpine circuit, first version";
  std::filesystem::create_directories(folder);
  const support::SampleFiles sample = support::BuildSample(support::TrackEdition::Original);
  ASSERT_TRUE(sample.track.writeTo(folder + "/AL1.TRK"));
  ASSERT_TRUE(support::WriteFile(folder + "/AL1_001.FAM", sample.familyFile));
  // The argument is absolute, built from the scratch path, so every printed line must repeat it in
  // full, blanks and comma included.
  const std::string track = directory.path() + "/" + folder + "/AL1.TRK";
  const support::ProgramResult result = RunTrackloom({track});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("Directories created\nTrying to open " + track + " \nFile " + track +
                                 " is opened.\n++Original NFS virtual road++\n",
                             0),
            0u)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("\nFile " + track + " is closed.\n")) << result.out;
  // The textures come from the family file beside the track; the rebuilt track takes the file's
  // own prefix.
  EXPECT_TRUE(directory.exists("SceneryTextures/ScnTex1.bmp"));
  EXPECT_TRUE(directory.exists("Inverted_track/AL1_reversed.trk"));
  // Outputs go to the working directory, never to the folder the track sits in.
  EXPECT_FALSE(std::filesystem::exists(folder + "/VirtRdOBJ.obj"));
  EXPECT_NE(directory.text("Scenery.obj").find("usemtl"), std::string::npos);
}

TEST(Program, TrackThatCannotBeOpenedCreatesNothing) {
  // A missing file, a missing absolute folder, a missing relative folder, and "." which names a
  // directory rather than a file; each must fail before any directory is made.
  const char* const paths[] = {"AL1.TRK", "/no/such/folder/AL1.TRK", "TRACKS/AL1.TRK", "."};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    ScratchDirectory directory;
    const support::ProgramResult result = RunTrackloom({path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, std::string("Trying to open ") + path +
                              " \n# Can't open input file: " + path + ".\n");
    // Only the start of stderr is compared, because the reason after the path comes from the
    // system.
    EXPECT_TRUE(result.err.starts_with(std::string("trackloom: ") + path + ": ")) << result.err;
    EXPECT_TRUE(IsEmptyDirectory(directory.path()));
  }
}

TEST(Program, GlbOptionTakesTheTrackOnEitherSide) {
  // The usage rows are --glb alone, the option given twice, and two track names; the other rows
  // put the option before or after the single track.
  const struct {
    std::vector<std::string> arguments;
    bool usage;
  } cases[] = {
      {{"--glb"}, true},
      {{"--glb", "AL1.TRK", "--glb"}, true},
      {{"AL1.TRK", "AL1.TRK", "--glb"}, true},
      {{"--glb", "AL1.TRK"}, false},
      {{"AL1.TRK", "--glb"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    ScratchDirectory directory;
    ASSERT_TRUE(support::WriteFile("AL1.TRK", SmallRoadTrack(support::TrackEdition::Original)));
    const support::ProgramResult result = RunTrackloom(c.arguments);
    if (c.usage) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.out, "Usage: Trackloom inputfile\nPress the enter key to continue ...");
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_TRUE(directory.exists("AL1.glb"));
      // A successful export leaves only the final file, with no .part file beside it.
      EXPECT_FALSE(directory.exists("AL1.glb.part"));
    }
  }
}

TEST(Program, GlbFileThatCannotBeWrittenIsReportedAndLeavesNoPart) {
  ScratchDirectory directory;
  ASSERT_TRUE(support::WriteFile("AL1.TRK", SmallRoadTrack(support::TrackEdition::Original)));
  // A non-empty directory where the file belongs: it cannot be replaced.
  std::filesystem::create_directories("AL1.glb/kept");
  const support::ProgramResult result = RunTrackloom({"--glb", "AL1.TRK"});
  EXPECT_EQ(result.exitCode, 1);
  // The failure is named on stderr, the blocking directory and its content survive, and no
  // temporary .part file is left behind.
  EXPECT_NE(result.err.find("cannot write AL1.glb"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::is_directory("AL1.glb/kept"));
  EXPECT_FALSE(directory.exists("AL1.glb.part"));
  // The track is still closed normally after the failed export.
  EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRK is closed.\n")) << result.out;
}

TEST(Program, RunContextTakesThePrefixFromTheFileName) {
  struct Case {
    const char *argument, *folder, *prefix, *packet;
  };
  // The folder is everything up to and including the last slash, and the prefix is the first three
  // characters of the remaining name, or all of it when shorter: TR7.TRK gives TR7 and AB stays
  // AB. The packet name is folder, prefix and _PKT_000.
  const Case cases[] = {
      {"AL1.TRK", "", "AL1", "AL1_PKT_000"},
      {"AB", "", "AB", "AB_PKT_000"},
      {"/home/me/tracks/TR7.TRK", "/home/me/tracks/", "TR7", "/home/me/tracks/TR7_PKT_000"},
      {"my tracks/A", "my tracks/", "A", "my tracks/A_PKT_000"},
      // On this system a backslash is part of a file name.
      {"TRACKS\\AL1.TRK", "", "TRA", "TRA_PKT_000"},
  };
  for (const Case& c : cases) {
    auto run = std::make_unique<trackloom::Run>();
    SetRunContext(*run, c.argument);
    EXPECT_EQ(run->TrackName, c.argument);
    EXPECT_EQ(run->TrackFolder, c.folder);
    EXPECT_EQ(run->TrackPrefix, c.prefix);
    EXPECT_EQ(run->PacketFileName, c.packet);
  }
  // A single Run is reused for every name, so each SetRunContext must fully replace the previous
  // path.
  auto run = std::make_unique<trackloom::Run>();
  // The glb name drops the folder and replaces only an extension found after it: tracks.v2/AL1 and
  // .hidden have none and get .glb appended, while a.b.trk loses only .trk.
  const struct {
    const char *argument, *glb;
  } names[] = {{"AL1.TRK", "AL1.glb"},
               {"tracks.v2/AL1", "AL1.glb"},
               {"a.b.trk", "a.b.glb"},
               {".hidden", ".hidden.glb"}};
  for (const auto& name : names) {
    SetRunContext(*run, name.argument);
    EXPECT_EQ(GlbFileName(*run), name.glb);
  }
}

TEST(Program, FirstRunCreatesTheDirectoriesAndTheSecondResetsTheOutputs) {
  ScratchDirectory directory;
  // The Special edition is not 3DO, so Al1_new.trk is expected to exist but stay empty.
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
  // Kept so the second run, which no longer prints that it created directories, can be compared
  // with the first byte for byte.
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
  // The road model is still written: this face line shows conversion went on past the lost file.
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
    // Damage is reported on stderr naming the track, yet the run exits 0 and still starts the road
    // model with its header.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRK is closed.\n"));
    EXPECT_NE(result.err.find("AL1.TRK"), std::string::npos);
    EXPECT_EQ(directory.text("VirtRdOBJ.obj").rfind("# Virtual Road data\n", 0), 0u);
  }
}

TEST(Program, UnknownEditionIsConvertedWithAWarningNamingItsWord) {
  ScratchDirectory directory;
  // 14 little-endian: no edition (the 3DO word is 14 big-endian).
  std::vector<uint8_t> track = SmallRoadTrack(support::TrackEdition::Original);
  // Changing the first byte from the Original word to 0x0E gives 14 read little-endian, the same
  // unknown value as the layout test's last row.
  track[0] = 0x0E;
  ASSERT_TRUE(support::WriteFile("AL1.TRK", track));
  const support::ProgramResult result = RunTrackloom({"AL1.TRK"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.err.find("trackloom: AL1.TRK: offset 0: edition word 0x0000000E is none of the "
                            "three editions"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out.find("++"), std::string::npos);  // no banner
  EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRK is closed.\n"));
}

TEST(OutputReset, EmptiesTheSixteenFilesAndClearsTheScratchRecords) {
  ScratchDirectory directory;
  for (const char* name : kResetFiles) ASSERT_TRUE(support::WriteFile(name, {'o', 'l', 'd'}));
  ASSERT_TRUE(support::WriteFile("VirtRdVergesAndBarriers.txt", {'k', 'e', 'p', 't'}));
  auto run = std::make_unique<trackloom::Run>();
  // The scratch records are touched only after allocate succeeds.
  ASSERT_TRUE(run->Work.allocate());
  // 41 and 7 are arbitrary values that no reset produces; OutputReset must bring the counter to -1
  // and the record field to 0.
  run->RoadLineCounter = 41;
  run->Work.road.record<VirtRdRecord>().PosX = 7;

  OutputReset(*run);
  for (const char* name : kResetFiles) {
    EXPECT_TRUE(directory.exists(name)) << name;
    // Each file is truncated, not removed: it still exists and is empty.
    EXPECT_EQ(directory.text(name), "") << name;
  }
  EXPECT_EQ(directory.text("VirtRdVergesAndBarriers.txt"), "kept");
  EXPECT_EQ(run->RoadLineCounter, -1);
  EXPECT_EQ(run->Work.road.record<VirtRdRecord>().PosX, 0);
}

}  // namespace
}  // namespace trackloom
