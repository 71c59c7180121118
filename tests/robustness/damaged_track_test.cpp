// Damaged tracks, family files and packet files through the whole conversion: no crash, no hang,
// nothing written outside the directory the converter runs in, the input never changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "convert/convert.h"
#include "core/run.h"
#include "damage.h"
#include "quiet_output.h"
#include "support/road_builder.h"
#include "support/sample.h"

namespace {

using support::TrackEdition;
namespace fs = std::filesystem;

const TrackEdition kEditions[] = {TrackEdition::Original, TrackEdition::Special,
                                  TrackEdition::ThreeDO};

std::vector<size_t> SectionStarts(const support::TrackImage& track) {
  const support::TrackSections s = track.sections();
  return {0, s.road, s.descriptors, s.placements, s.firstBlock, s.firstBlock + 0x800};
}

// Converts in the current directory, as the program does after opening the track.
std::chrono::duration<double> ConvertInProcess(const std::vector<uint8_t>& track) {
  auto run = std::make_unique<trackloom::Run>();
  run->TrackName = "AL1.TRK";
  run->TrackPrefix = "AL1";
  run->PacketFileName = "AL1_PKT_000";
  run->TrackFile = track;
  const auto start = std::chrono::steady_clock::now();
  trackloom::ConvertTrack(*run);
  return std::chrono::steady_clock::now() - start;
}

void WriteSideFiles(const support::SampleFiles& sample) {
  if (!sample.familyFile.empty()) support::WriteFile("AL1_001.FAM", sample.familyFile);
  if (!sample.packetFile.empty()) support::WriteFile("AL1_PKT_000", sample.packetFile);
}

TEST(DamagedTracks, EveryDamagedTrackConvertsWithoutCrashOrHang) {
  size_t tried = 0;
  for (TrackEdition edition : kEditions) {
    const support::SampleFiles sample = support::BuildSample(edition);
    const auto damaged = support::DamageFile(
        sample.track.bytes(), 24, 48, SectionStarts(sample.track),
        {4, sample.track.sections().road + 20}, 7 + static_cast<uint32_t>(edition));
    support::ScratchDirectory scratch;
    WriteSideFiles(sample);
    support::QuietOutput quiet;
    for (const auto& file : damaged) {
      const auto took = ConvertInProcess(file.bytes);
      EXPECT_LT(took, support::kPerFileBound) << support::EditionName(edition) << " " << file.what;
      ++tried;
    }
  }
  RecordProperty("damaged_tracks", static_cast<int>(tried));
}

TEST(DamagedTracks, DamagedFamilyAndPacketFilesConvertWithoutCrashOrHang) {
  size_t tried = 0;
  for (TrackEdition edition : kEditions) {
    const support::SampleFiles sample = support::BuildSample(edition);
    const bool pc = !sample.familyFile.empty();
    const std::vector<uint8_t>& side = pc ? sample.familyFile : sample.packetFile;
    const auto damaged = support::DamageFile(side, 16, 40, {0, 0x100}, {}, 3);
    support::ScratchDirectory scratch;
    support::QuietOutput quiet;
    for (const auto& file : damaged) {
      support::WriteFile(pc ? "AL1_001.FAM" : "AL1_PKT_000", file.bytes);
      const auto took = ConvertInProcess(sample.track.bytes());
      EXPECT_LT(took, support::kPerFileBound) << support::EditionName(edition) << " " << file.what;
      ++tried;
    }
  }
  RecordProperty("damaged_side_files", static_cast<int>(tried));
}

// A texture family file or packet file that opens but cannot be read (a directory of that name)
// is used as far as it was read, with a warning; the conversion completes.
TEST(DamagedTracks, UnreadableSideFilesAreWarnedAboutNotFatal) {
  for (TrackEdition edition : {TrackEdition::Original, TrackEdition::ThreeDO}) {
    const support::SampleFiles sample = support::BuildSample(edition);
    support::ScratchDirectory scratch;
    ASSERT_TRUE(sample.track.writeTo("AL1.TRK"));
    const char* side = edition == TrackEdition::ThreeDO ? "AL1_PKT_000" : "AL1_001.FAM";
    fs::create_directory(side);
    const support::ProgramResult result = support::RunTrackloom({"AL1.TRK"});
    EXPECT_EQ(result.exitCode, 0) << side;
    EXPECT_NE(result.err.find(std::string("trackloom: ") + side +
                              ": offset 0: cannot read the rest of the file"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(scratch.exists("Inverted_track/AL1_reversed.trk")) << side;
  }
}

// The program itself on damaged tracks: it ends normally (0 or 1), writes only inside the
// directory it runs in, and leaves its inputs as they were.
TEST(DamagedTracks, TheProgramWritesOnlyWhereItRuns) {
  for (TrackEdition edition : kEditions) {
    const support::SampleFiles sample = support::BuildSample(edition);
    const auto damaged =
        support::DamageFile(sample.track.bytes(), 3, 3, SectionStarts(sample.track));
    support::ScratchDirectory outer;
    const fs::path runDir = fs::path(outer.path()) / "run";
    for (const auto& file : damaged) {
      fs::remove_all(runDir);
      fs::create_directory(runDir);
      fs::current_path(runDir);
      support::WriteFile("AL1.TRK", file.bytes);
      WriteSideFiles(sample);
      const support::ProgramResult result = support::RunTrackloom({"AL1.TRK"});
      fs::current_path(outer.path());
      EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1)
          << support::EditionName(edition) << " " << file.what << ": exit " << result.exitCode;
      EXPECT_EQ(support::ReadFile((runDir / "AL1.TRK").string()), file.bytes) << file.what;
      size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(outer.path())) ++entries;
      EXPECT_EQ(entries, 1u) << "something was written beside the run directory: " << file.what;
    }
  }
}

}  // namespace
