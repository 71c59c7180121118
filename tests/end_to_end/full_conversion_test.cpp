// The complete conversion of the bundled sample of every edition, run through the built converter
// in a fresh directory: every output is there, and the outputs that different steps write fit
// together (materials name the pictures and cels that were written; the rebuilt track carries the
// road, objects and cels of the run at the 3DO section offsets).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/road_builder.h"
#include "support/sample.h"
#include "support/track_image.h"

namespace {

namespace fs = std::filesystem;
using support::TrackEdition;

uint32_t Be32(const std::vector<uint8_t>& data, size_t offset) {
  if (offset + 4 > data.size()) return 0;
  return (uint32_t{data[offset]} << 24) | (uint32_t{data[offset + 1]} << 16) |
         (uint32_t{data[offset + 2]} << 8) | uint32_t{data[offset + 3]};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, size_t offset, size_t count) {
  if (offset > data.size()) return {};
  count = std::min(count, data.size() - offset);
  return {data.begin() + static_cast<std::ptrdiff_t>(offset),
          data.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

bool StartsWith(const std::vector<uint8_t>& data, const char* text) {
  const size_t n = std::char_traits<char>::length(text);
  return data.size() >= n && std::equal(text, text + n, data.begin());
}

// The converter run once over the sample of one edition, in a scratch directory.
class ConversionRun : public testing::Test {
 protected:
  void convert(TrackEdition edition) {
    edition_ = edition;
    const char* binary = std::getenv("TRACKLOOM_BIN");
    ASSERT_NE(binary, nullptr) << "TRACKLOOM_BIN names the converter";
    ASSERT_FALSE(scratch_.path().empty());
    sample_ = support::BuildSample(edition);
    ASSERT_TRUE(support::WriteSample(edition, scratch_.path(), "AL1.TRK"));
    const std::string command =
        std::string("'") + binary + "' AL1.TRK </dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    exitCode_ = WEXITSTATUS(status);
    stdout_ = scratch_.text("stdout.txt");
    stderr_ = scratch_.text("stderr.txt");
  }

  bool threeDO() const { return edition_ == TrackEdition::ThreeDO; }
  std::vector<uint8_t> file(const std::string& name) const {
    return support::ReadFile(scratch_.path() + "/" + name);
  }
  bool exists(const std::string& name) const { return scratch_.exists(name); }

  // Record number of the terminating road record (0 when the sample has none), read from the
  // input as the road section is laid out.
  int roadEnd() const {
    const auto& track = sample_.track.bytes();
    const size_t road = sample_.track.sections().road;
    for (int n = 0; n < 2400; ++n) {
      const size_t at = road + 36 * static_cast<size_t>(n);
      if (at + 4 > track.size()) return 0;
      if (track[at + 2] == 0 && track[at + 3] == 0) return n + 1;
    }
    return 0;
  }

  support::ScratchDirectory scratch_;
  TrackEdition edition_ = TrackEdition::Original;
  support::SampleFiles sample_{support::TrackImage(TrackEdition::Original), {}, {}};
  int exitCode_ = -1;
  std::string stdout_, stderr_;
};

class FullConversion : public ConversionRun, public testing::WithParamInterface<TrackEdition> {
 protected:
  void SetUp() override { convert(GetParam()); }
};

class ThreeDOConversion : public ConversionRun {
 protected:
  void SetUp() override { convert(TrackEdition::ThreeDO); }
};

TEST_P(FullConversion, WritesEveryOutput) {
  EXPECT_EQ(exitCode_, 0) << stderr_;
  // The sample is sound data: no step finds anything to warn about.
  EXPECT_EQ(stderr_, "");
  EXPECT_EQ(
      stdout_.rfind("Directories created\nTrying to open AL1.TRK \nFile AL1.TRK is opened.\n", 0),
      0u)
      << stdout_;
  const std::string closing = "\nFile AL1.TRK is closed.\n";
  ASSERT_GE(stdout_.size(), closing.size());
  EXPECT_EQ(stdout_.substr(stdout_.size() - closing.size()), closing);

  for (const char* directory :
       {"ObjectTextures", "SceneryTextures", "Textures3DO", "TRDKcels3DO", "ObjectTextures3D",
        "ObjectTextures3D/2", "ThreeDOObjTextures", "ThreeDOSceneryTextures",
        "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2", "Inverted_track"}) {
    EXPECT_TRUE(fs::is_directory(scratch_.path() + "/" + directory)) << directory;
  }
  for (const char* name :
       {"VirtRdOBJ.obj", "VirtRdSpline.obj", "VirtRdOBJ.mtl", "VirtRdFlags.txt",
        "VirtRdVergesAndBarriers.txt", "Objects.obj", "Objects.mtl", "Objects_test.obj",
        "Scenery.obj", "Scenery.mtl", "Fence.obj", "Fence.mtl", "Horizon.obj", "Horizon.mtl",
        "Object3D.obj", "Obj3D.mtl", "refPoints024.obj"}) {
    EXPECT_TRUE(exists(name)) << name;
  }
  EXPECT_TRUE(StartsWith(file("Scenery.obj"), "# Scenery data\nmtllib Scenery.mtl\n\n"));
  EXPECT_TRUE(StartsWith(file("Fence.obj"), "# Fence data\n"));
  EXPECT_TRUE(StartsWith(file("Objects_test.obj"), "# Objects params data\n"));
  EXPECT_TRUE(StartsWith(file("Horizon.obj"), "# Horizon data\no Horizon\nv -400 -50 0 \n"));
  EXPECT_EQ(file("Horizon.obj").size(), 532u);
  EXPECT_EQ(scratch_.text("Horizon.mtl"),
            threeDO() ? "newmtl 1\nmap_Kd ThreeDOSceneryTextures\\Horizon1.bmp\n"
                      : "newmtl 1\nmap_Kd SceneryTextures\\Horizon1.bmp\n");

  // Only a 3DO track is copied with fixed road flags; its part before the road stays as it was.
  const auto copy = file("Al1_new.trk");
  if (threeDO()) {
    EXPECT_EQ(Slice(copy, 0, 5044), Slice(sample_.track.bytes(), 0, 5044));
  } else {
    EXPECT_TRUE(copy.empty());
  }

  // The horizon picture of a PC track, from its family file; no step writes one for a 3DO track.
  EXPECT_EQ(exists("SceneryTextures/Horizon1.bmp"), !threeDO());
  if (!threeDO()) {
    EXPECT_EQ(file("SceneryTextures/Horizon1.bmp").size(), 211254u);
    EXPECT_EQ(file("SceneryTextures/horzpalette1.bmp").size(), 822u);
  }
  // The sample holds what every exporter of its edition needs: each texture directory of the
  // edition receives files, the other edition's stay empty.
  const std::vector<std::string> pcDirectories = {"ObjectTextures", "SceneryTextures",
                                                  "ObjectTextures3D", "ObjectTextures3D/2"};
  const std::vector<std::string> threeDODirectories = {
      "Textures3DO",          "TRDKcels3DO",
      "ThreeDOObjTextures",   "ThreeDOSceneryTextures",
      "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2"};
  auto fileCount = [&](const std::string& directory) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(scratch_.path() + "/" + directory)) {
      count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
  };
  for (const auto& directory : threeDO() ? threeDODirectories : pcDirectories) {
    EXPECT_GT(fileCount(directory), 0u) << directory;
  }
  for (const auto& directory : threeDO() ? pcDirectories : threeDODirectories) {
    EXPECT_EQ(fileCount(directory), 0u) << directory;
  }

  // Every picture written is a 24-bit BMP; every cel written starts with a chunk.
  for (const auto& entry : fs::recursive_directory_iterator(scratch_.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), scratch_.path()).string();
    const auto bytes = support::ReadFile(entry.path().string());
    if (entry.path().extension() == ".bmp") {
      EXPECT_TRUE(StartsWith(bytes, "BM")) << relative;
      ASSERT_GE(bytes.size(), 54u) << relative;
      EXPECT_EQ(bytes[28], 24) << relative;
    }
    for (const char* celDirectory : {"TRDKcels3DO/", "Textures3DO/", "ThreeDOObjTextures/",
                                     "ThreeDOSceneryTextures/", "ThreeDO3DobjTextures/"}) {
      if (relative.rfind(celDirectory, 0) == 0) {
        EXPECT_TRUE(StartsWith(bytes, "CCB ") || StartsWith(bytes, "OFST")) << relative;
      }
    }
  }

  // The inverted track: its four pieces, the joined track, and no per-block files.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(scratch_.path() + "/Inverted_track")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AL1_reversed.trk", "Headers", "TRKD",
                                             "TrafficAndObjects", "VirtualRoad"}));
  EXPECT_EQ(file("Inverted_track/Headers").size(), 5044u);
  EXPECT_EQ(file("Inverted_track/VirtualRoad").size(), 86400u);
  EXPECT_EQ(file("Inverted_track/TrafficAndObjects").size(), 19148u);
  const std::string points = scratch_.text("refPoints024.obj");
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 600);
  EXPECT_EQ(points.rfind("v ", 0), 0u);
}

// Every "map_Kd" line names a picture that the run wrote: a BMP picture for the PC editions, and
// for the 3DO edition the cel that becomes that picture once converted (its name without ".bmp").
// The 3DO horizon is the one material without a source: no step writes it.
TEST_P(FullConversion, MaterialsNameWrittenPictures) {
  const bool sourcesPresent = threeDO() ? !sample_.packetFile.empty() : !sample_.familyFile.empty();
  if (!sourcesPresent) GTEST_SKIP() << "the sample has no texture source for this edition yet";
  size_t checked = 0;
  for (const char* mtl :
       {"VirtRdOBJ.mtl", "Scenery.mtl", "Fence.mtl", "Objects.mtl", "Horizon.mtl", "Obj3D.mtl"}) {
    std::istringstream lines(scratch_.text(mtl));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("map_Kd ", 0) != 0) continue;
      std::string path = line.substr(7);
      std::replace(path.begin(), path.end(), '\\', '/');
      if (path == "ThreeDOSceneryTextures/Horizon1.bmp") continue;
      if (threeDO()) {
        ASSERT_GT(path.size(), 4u);
        path.resize(path.size() - 4);
      }
      EXPECT_TRUE(exists(path)) << mtl << ": " << line;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0u);
}

// The joined track holds the pieces in order, laid out at the 3DO section offsets, and every block
// offset of its header area lands on that block, whose cel is the one cut out of the input.
TEST_P(FullConversion, RebuiltTrackLaidOutAtThe3DOSectionOffsets) {
  const auto headers = file("Inverted_track/Headers");
  const auto road = file("Inverted_track/VirtualRoad");
  const auto objects = file("Inverted_track/TrafficAndObjects");
  const auto blocks = file("Inverted_track/TRKD");
  const auto track = file("Inverted_track/AL1_reversed.trk");
  std::vector<uint8_t> joined = headers;
  for (const auto* piece : {&road, &objects, &blocks}) {
    joined.insert(joined.end(), piece->begin(), piece->end());
  }
  ASSERT_EQ(track, joined);
  ASSERT_GE(track.size(), 110592u + 600u * 10240u);

  EXPECT_EQ(Be32(track, 0), 14u);
  EXPECT_EQ(Slice(track, 5044, 86400), road);
  EXPECT_EQ(Slice(track, 91444, 1800), Slice(objects, 0, 1800));
  EXPECT_EQ(Be32(track, 93244), 64u);
  EXPECT_EQ(Slice(track, 93244 + 8, 4), (std::vector<uint8_t>{'O', 'B', 'J', 'S'}));
  EXPECT_EQ(Slice(track, 110592, 4), (std::vector<uint8_t>{'T', 'R', 'K', 'D'}));

  uint32_t slotSum = 0;
  for (uint32_t m = 0; m < 600; ++m) {
    SCOPED_TRACE(m);
    const uint32_t offset = Be32(track, 4 * (611 + m));
    const uint32_t next =
        m + 1 < 600 ? Be32(track, 4 * (612 + m)) : static_cast<uint32_t>(track.size());
    if (m == 0) {
      EXPECT_EQ(offset, 110592u);
    }
    ASSERT_EQ(Slice(track, offset, 4), (std::vector<uint8_t>{'T', 'R', 'K', 'D'}));
    ASSERT_EQ(Be32(track, offset + 8), m);
    slotSum += next - offset;
    const std::string celName = "TRDKcels3DO/TRKD" + std::to_string(m);
    if (exists(celName)) {
      const auto cel = file(celName);
      EXPECT_EQ(Be32(track, offset + 4), cel.size() + 8672);
      EXPECT_EQ(Be32(track, offset + 12 + 8580 + 76), cel.size());
      EXPECT_EQ(Slice(track, offset + 12 + 8580 + 80, cel.size()), cel);
    } else {
      EXPECT_EQ(Be32(track, offset + 4), 8672u);
    }
  }
  EXPECT_EQ(Be32(track, 4 * 9), slotSum);
  // A 3DO sample's blocks all carry their cels.
  if (threeDO()) {
    EXPECT_TRUE(exists("TRDKcels3DO/TRKD0"));
  }
}

// A 3DO track comes back as it was read: the three-byte table, the descriptors and the refnodes
// sit at the offsets they were read from, and the road records up to the one whose position the
// writer swaps are the input's.
TEST_F(ThreeDOConversion, TablesComeBackWhereTheyWereRead) {
  const auto& input = sample_.track.bytes();
  const auto track = file("Inverted_track/AL1_reversed.trk");
  ASSERT_GE(track.size(), 110592u);

  const int end = roadEnd();
  ASSERT_GE(end, 3);
  const size_t unchanged = static_cast<size_t>(end - 3) * 36;
  EXPECT_EQ(Slice(track, 5044, unchanged), Slice(input, 5044, unchanged));
  const auto swapped = Slice(track, 5044 + unchanged, 36);
  const auto original = Slice(input, 5044 + unchanged, 36);
  ASSERT_EQ(swapped.size(), 36u);
  ASSERT_EQ(original.size(), 36u);
  for (size_t b = 8; b < 20; ++b) EXPECT_EQ(swapped[b], original[b + 3 - 2 * ((b - 8) % 4)]);

  EXPECT_EQ(Slice(track, 91444, 1800), Slice(input, 91444, 1800));
  const uint32_t count = std::min(Be32(input, 93244), 64u);
  for (uint32_t k = 0; k < count; ++k) {
    auto out = Slice(track, 93264 + 16 * k, 16);
    auto in = Slice(input, 93264 + 16 * k, 16);
    // Bytes 4 and 15 of a descriptor are not kept.
    in[4] = in[15] = 0;
    EXPECT_EQ(out, in) << "descriptor " << k;
  }
  for (size_t k = 0; k < 1000; ++k) {
    const auto in = Slice(input, 94288 + 16 * k, 16);
    EXPECT_EQ(Slice(track, 94288 + 16 * k, 16), in) << "refnode " << k;
    if (Be32(input, 94288 + 16 * k) == 0xFFFFFFFFu) break;
  }
}

// The viewer's command line beside the converter in the build tree (or at LANTERNFISH_CLI_BIN);
// empty when it is not there.
std::string ViewerCli() {
  if (const char* given = std::getenv("LANTERNFISH_CLI_BIN")) return given;
  const char* converter = std::getenv("TRACKLOOM_BIN");
  if (converter == nullptr) return {};
  const fs::path cli =
      fs::path(converter).parent_path().parent_path() / "lanternfish" / "cli" / "lanternfish-cli";
  return fs::exists(cli) ? cli.string() : std::string();
}

// The cels a 3DO conversion cuts are CEL files for the viewer: converting their directories gives
// every cel its picture NAME.bmp, and then every material of the 3DO models names a picture that
// exists. A track cel cut with its "OFST" chunk in front is read as a file of cels led by its
// offset table, so it gets its picture too.
TEST_F(ThreeDOConversion, CelsLoadInTheViewer) {
  const std::string cli = ViewerCli();
  if (cli.empty()) GTEST_SKIP() << "lanternfish-cli is not built";
  const char* celDirectories[] = {"TRDKcels3DO",          "Textures3DO",
                                  "ThreeDOObjTextures",   "ThreeDOSceneryTextures",
                                  "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2"};
  std::string command = "'" + cli + "' convert";
  for (const char* directory : celDirectories) command += std::string(" ") + directory;
  (void)std::system((command + " >viewer.txt 2>&1").c_str());

  size_t cels = 0;
  for (const char* directory : celDirectories) {
    for (const auto& entry : fs::directory_iterator(scratch_.path() + "/" + directory)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".bmp") continue;
      const std::string name = std::string(directory) + "/" + entry.path().filename().string();
      const auto picture = file(name + ".bmp");
      ++cels;
      EXPECT_TRUE(StartsWith(picture, "BM")) << name << "\n" << scratch_.text("viewer.txt");
      if (picture.size() >= 30) {
        EXPECT_EQ(picture[28], 32) << name;
      }
    }
  }
  EXPECT_GT(cels, 0u);
  if (sample_.packetFile.empty()) return;
  for (const char* mtl : {"Scenery.mtl", "Fence.mtl", "Objects.mtl", "Obj3D.mtl"}) {
    std::istringstream lines(scratch_.text(mtl));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("map_Kd ", 0) != 0) continue;
      std::string path = line.substr(7);
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_TRUE(exists(path)) << mtl << ": " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, FullConversion,
                         testing::Values(TrackEdition::Original, TrackEdition::Special,
                                         TrackEdition::ThreeDO),
                         [](const testing::TestParamInfo<TrackEdition>& param) {
                           switch (param.param) {
                             case TrackEdition::Original:
                               return std::string("Original");
                             case TrackEdition::Special:
                               return std::string("Special");
                             case TrackEdition::ThreeDO:
                               return std::string("ThreeDO");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
