/*
 * Tests ReadVirtualRoad over synthetic track images for the three editions. RoadTrack builds an
 * image with road records followed by filler bytes. RoadStep runs the reader in a scratch
 * directory with stdout and stderr captured. The checks cover the RoadModel tables, the exported
 * OBJ, spline, material, flag and distance files, and the 3DO track copy Al1_new.trk, in which
 * flags up to the terminating record are rewritten. A record ends the road when both barrier
 * distances are zero. Records are 36 bytes apart, and on 3DO their numbers are big-endian.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/run.h"
#include "road/road.h"
#include "support/road_builder.h"
#include "support/track_image.h"

namespace trackloom {
namespace {

using support::MakeRoadNode;
using support::RoadNode;
using support::TrackEdition;
using support::TrackImage;

// One road step over a track image, run in a scratch directory, with its console output.
struct RoadStep {
  // Members are initialised in declaration order, so the scratch directory exists before the
  // constructor body runs the reader. The files are read back through it.
  support::ScratchDirectory directory;
  std::unique_ptr<Run> run = std::make_unique<Run>();
  std::string out, err;

  explicit RoadStep(const std::vector<uint8_t>& track) {
    // This name appears in warnings, and the 3DO copy is written as Al1_new.trk.
    run->TrackName = "AL1.TRK";
    run->TrackFile = track;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReadVirtualRoad(*run);
    // Flushing makes any output still held in stdout's buffer reach the capture before it ends.
    std::fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  std::string text(const std::string& name) const { return directory.text(name); }
  const RoadModel& road() const { return run->Road; }
};

std::vector<uint8_t> RoadTrack(TrackEdition edition, const std::vector<RoadNode>& nodes,
                               bool terminate = true, size_t tail = 64) {
  TrackImage track(edition);
  // PutRoad returns the offset just past the road. With terminate set, it adds a zero record after
  // the nodes.
  const size_t end = support::PutRoad(track, nodes, terminate);
  // Something after the road section, so that copies of it are visible.
  for (size_t i = 0; i < tail; ++i) track.put8(end + i, static_cast<uint8_t>(0xA0 + i));
  return track.bytes();
}

// Two records along +z, heading 0 (right side to the east), no slant.
std::vector<RoadNode> TwoRecords() {
  // The distances are 120, 60, 240 and 180, and 120 steps make one unit. With centre x = 1, the
  // points lie at 1 - 2 = -1, 1 - 1 = 0, 1, 1 + 0.5 = 1.5 and 1 + 1.5 = 2.5. The third coordinate
  // is negated: 2000000 gives -2.
  RoadNode first = MakeRoadNode(120, 60, 240, 180, 1000000, 500000, 2000000);
  // The material is named by joining the four flags, so {3, -1, 6, 3} becomes "3-163".
  first.flags = {3, -1, 6, 3};
  RoadNode second = first;
  second.z = 3000000;
  second.flags = {3, 6, 6, 3};
  return {first, second};
}

class RoadEditions : public testing::TestWithParam<TrackEdition> {};

TEST_P(RoadEditions, TwoRecordsWriteEveryFileExactly) {
  const RoadStep step(RoadTrack(GetParam(), TwoRecords()));

  // Each record writes 5 points and 4 lines. From the second record on, it also adds 5 lines back
  // to the previous record and 4 faces, which use the earlier record's material and normal 1.
  EXPECT_EQ(step.text("VirtRdOBJ.obj"),
            "# Virtual Road data\n"
            "\no VirtRd1\n"
            "v -1.000000 0.500000 -2.000000 \n"
            "v 0.000000 0.500000 -2.000000 \n"
            "v 1.000000 0.500000 -2.000000 \n"
            "v 1.500000 0.500000 -2.000000 \n"
            "v 2.500000 0.500000 -2.000000 \n"
            "l 1 2 \nl 2 3 \nl 3 4 \nl 4 5 \n"
            "\no VirtRd2\n"
            "v -1.000000 0.500000 -3.000000 \n"
            "v 0.000000 0.500000 -3.000000 \n"
            "v 1.000000 0.500000 -3.000000 \n"
            "v 1.500000 0.500000 -3.000000 \n"
            "v 2.500000 0.500000 -3.000000 \n"
            "l 6 7 \nl 1 6 \nl 2 7 \nl 3 8 \nl 4 9 \nl 5 10 \nl 7 8 \nl 8 9 \nl 9 10 \n"
            "usemtl 3-163\n"
            "f 1//1 2//1 7//1 6//1 \n"
            "f 2//1 3//1 8//1 7//1 \n"
            "f 3//1 4//1 9//1 8//1 \n"
            "f 4//1 5//1 10//1 9//1 \n");
  EXPECT_EQ(step.text("VirtRdSpline.obj"),
            "# Virtual Road Center spline data\n"
            "v 1.000000 0.500000 -2.000000 \n"
            "v 1.000000 0.500000 -3.000000 \n"
            "l 1 2 \n");
  EXPECT_EQ(step.text("VirtRdOBJ.mtl"),
            "# Materials based on Virtual road flags\n"
            "newmtl 3-163\nKd 0.030000 -0.010000 0.300000\n"
            "newmtl 3663\nKd 0.030000 0.060000 0.300000\n");
  EXPECT_EQ(step.text("VirtRdFlags.txt"),
            "# Virtual road flags\n"
            "VirtRd index - 1\n3 -1 6 3\n\n"
            "VirtRd index - 2\n3 6 6 3\n\n");
  const std::string distances =
      "VergeLeft= 0x78\nVergeRight= 0x3c\nBarrierLeft= 0xf0\nBarrierRight= 0xb4\n";
  EXPECT_EQ(step.text("VirtRdVergesAndBarriers.txt"), "\n" + distances + "\n" + distances + "\n");
  EXPECT_NE(step.out.find("virtual road++\n"), std::string::npos);
  EXPECT_NE(
      step.out.find("\nVirtual road data #3 has zero values. Truncating zero records below.\n"),
      std::string::npos);
  EXPECT_EQ(step.err, "");

  const RoadModel& road = step.road();
  // RoadEnd is the 1-based number of the terminating record, here 3, while RoadCount counts only
  // the real records.
  EXPECT_EQ(road.RoadCount, 2);
  EXPECT_EQ(road.RoadEnd, 3);
  EXPECT_EQ(road.RoadRecords[2].RecordNumber, 3);
  EXPECT_EQ(road.RoadRecords[3].RecordNumber, 0);
  EXPECT_FLOAT_EQ(road.RoadCentres[1][0], 1.0f);
  EXPECT_FLOAT_EQ(road.RoadCentres[1][1], -3.0f);
  EXPECT_FLOAT_EQ(road.RoadCentres[1][2], 0.5f);
  EXPECT_EQ(road.RoadFlagTable[1][0], -1);
  // RoadFlagTable is indexed by flag first and record second, so [1][0] is the second flag of
  // record 0 (-1).
  EXPECT_EQ(road.RoadFlagTable[3][1], 3);
}

TEST_P(RoadEditions, BannerNamesTheEdition) {
  const RoadStep step(RoadTrack(GetParam(), TwoRecords()));
  const char* banner = GetParam() == TrackEdition::Original  ? "++Original NFS virtual road++\n"
                       : GetParam() == TrackEdition::Special ? "++SE NFS virtual road++\n"
                                                             : "++3DO NFS virtual road++\n";
  // rfind at position 0 checks that the banner is the very first output.
  EXPECT_EQ(step.out.rfind(banner, 0), 0u) << step.out;
}

INSTANTIATE_TEST_SUITE_P(AllEditions, RoadEditions,
                         testing::Values(TrackEdition::Original, TrackEdition::Special,
                                         TrackEdition::ThreeDO),
                         [](const testing::TestParamInfo<TrackEdition>& param) {
                           return std::string(param.param == TrackEdition::ThreeDO
                                                  ? "ThreeDO"
                                                  : support::EditionName(param.param));
                         });

TEST(RoadReader, FirstRecordTerminatingLeavesHeadersOnly) {
  // The verges of 9 and 8 are nonzero, but zero barriers still make this record the terminator.
  RoadNode terminator = MakeRoadNode(9, 8, 0, 0);
  terminator.flags = {1, -2, 3, -4};
  const std::vector<uint8_t> input = RoadTrack(TrackEdition::ThreeDO, {terminator}, false);
  const RoadStep step(input);

  EXPECT_NE(step.out.find("\nVirtual road data #1 has zero values."), std::string::npos);
  const RoadModel& road = step.road();
  EXPECT_EQ(road.RoadEnd, 1);
  EXPECT_EQ(road.RoadCount, 0);
  EXPECT_EQ(road.RoadRecords[0].RecordNumber, 1);
  // Even the terminating record keeps its file bytes and its flags in the tables.
  EXPECT_EQ(road.RoadRecords[0].Bytes[0], 9);
  EXPECT_EQ(road.RoadFlagTable[3][0], -4);
  EXPECT_EQ(road.RoadCentres[0][0], 0.0f);

  EXPECT_EQ(step.text("VirtRdOBJ.obj"), "# Virtual Road data\n");
  EXPECT_EQ(step.text("VirtRdSpline.obj"), "# Virtual Road Center spline data\n");
  EXPECT_EQ(step.text("VirtRdOBJ.mtl"), "# Materials based on Virtual road flags\n");
  EXPECT_EQ(step.text("VirtRdFlags.txt"), "# Virtual road flags\n");
  EXPECT_EQ(step.text("VirtRdVergesAndBarriers.txt"), "\n");

  // Only the terminating record's flags change in the copy.
  std::vector<uint8_t> expected = input;
  const size_t road0 = support::SectionsOf(TrackEdition::ThreeDO).road;
  // Flags sit at bytes 4 to 7 of a record. In the copy they become 3, 6, 6, 3.
  for (size_t k = 0; k < 4; ++k) expected[road0 + 4 + k] = "\3\6\6\3"[k];
  const std::string copy = step.text("Al1_new.trk");
  EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()), expected);
}

TEST(RoadReader, OneRecordHasNoFacesAndNoSplineLine) {
  const RoadStep step(RoadTrack(TrackEdition::Original, {TwoRecords()[0]}));
  const std::string model = step.text("VirtRdOBJ.obj");
  // A single record still writes its own 4 lines, but there is no neighbour to join it to with
  // faces.
  EXPECT_NE(model.find("l 4 5 \n"), std::string::npos);
  EXPECT_EQ(model.find("usemtl"), std::string::npos);
  EXPECT_EQ(model.find("f "), std::string::npos);
  EXPECT_EQ(step.text("VirtRdSpline.obj"),
            "# Virtual Road Center spline data\nv 1.000000 0.500000 -2.000000 \n");
}

TEST(RoadReader, OneBarrierZeroIsAnOrdinaryRecord) {
  // Only the right barrier is nonzero. That is enough to keep the record, so both nodes count and
  // the added terminator is record 3.
  RoadNode node = MakeRoadNode(0, 0, 0, 5);
  const RoadStep step(RoadTrack(TrackEdition::Special, {node, node}));
  EXPECT_EQ(step.road().RoadCount, 2);
  EXPECT_EQ(step.road().RoadEnd, 3);
}

TEST(RoadReader, ThreeDOCopyFixesFlagsUpToTheTerminatorAndKeepsTheRest) {
  std::vector<RoadNode> nodes = TwoRecords();
  nodes[0].kept = {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x1111, 0x2222};
  TrackImage track(TrackEdition::ThreeDO);
  const size_t end = support::PutRoad(track, nodes);
  // A record after the terminator keeps its flags; so does everything before the road.
  RoadNode after = MakeRoadNode(1, 2, 3, 4);
  after.flags = {9, 9, 9, 9};
  track.putBytes(end, support::RoadRecordBytes(after, true));
  track.put8(100, 0x5A);
  // The image is padded past the road so the copy's length and its untouched bytes can be
  // compared.
  track.resize(0x1B000 + 16);
  const std::vector<uint8_t> input = track.bytes();

  const RoadStep step(input);
  const std::string copy = step.text("Al1_new.trk");
  ASSERT_EQ(copy.size(), input.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < input.size(); ++i) {
    if (static_cast<uint8_t>(copy[i]) != input[i]) changed.push_back(i);
  }
  const size_t road0 = track.sections().road;
  // Record 0 carries 3 -1 6 3: the second byte changes; record 1 is already 3 6 6 3; the
  // terminator's zeros all change.
  const std::vector<size_t> expected = {road0 + 5, road0 + 72 + 4, road0 + 72 + 5, road0 + 72 + 6,
                                        road0 + 72 + 7};
  EXPECT_EQ(changed, expected);
  for (size_t k = 0; k < 4; ++k)
    EXPECT_EQ(static_cast<uint8_t>(copy[road0 + 4 + k]), "\3\6\6\3"[k]);
}

TEST(RoadReader, ThreeDONumbersAreBigEndianAndRecordsKeepTheFileBytes) {
  TrackImage track(TrackEdition::ThreeDO);
  const size_t road0 = track.sections().road;
  // Bytes 8 to 11 read big-endian as 0x000F4240 = 1000000, which gives centre x = 1.0. Bytes 36 to
  // 71 are zero, making the second record the terminator.
  track.putBytes(road0, {1, 1, 1, 1, 0, 0, 0, 0, 0x00, 0x0F, 0x42, 0x40});
  track.put16(road0 + 24, 4096);  // heading, big-endian
  track.putBytes(road0 + 36, std::vector<uint8_t>(36, 0));
  const RoadStep step(track.bytes());

  const RoadModel& road = step.road();
  ASSERT_EQ(road.RoadCount, 1);
  EXPECT_FLOAT_EQ(road.RoadCentres[0][0], 1.0f);
  EXPECT_FLOAT_EQ(road.RoadHeadings[0], 90.0f);
  EXPECT_EQ(road.RoadRecords[0].Bytes[8], 0x00);
  EXPECT_EQ(road.RoadRecords[0].Bytes[9], 0x0F);
  EXPECT_EQ(road.RoadRecords[0].Bytes[10], 0x42);
  EXPECT_EQ(road.RoadRecords[0].Bytes[11], 0x40);
  // The heading 4096 is stored big-endian, so its high byte 0x10 comes first.
  EXPECT_EQ(road.RoadRecords[0].Bytes[24], 0x10);
}

TEST(RoadReader, HeadingDegrees) {
  struct Case {
    int16_t heading;
    float degrees;
  };
  // A full turn is 16384 steps, and values above 8192 wrap negative. For example, (8193 - 16384) ×
  // 90 / 4096 = -179.978, and 16383 gives -1 × 90 / 4096 = -0.02197.
  const Case cases[] = {{0, 0.0f},         {4096, 90.0f},         {8192, 180.0f},
                        {8193, -179.978f}, {16383, -0.02197266f}, {-4096, -90.0f}};
  std::vector<RoadNode> nodes;
  for (const Case& c : cases) {
    RoadNode node = MakeRoadNode(1, 1, 1, 1);
    node.heading = c.heading;
    nodes.push_back(node);
  }
  const RoadStep step(RoadTrack(TrackEdition::Original, nodes));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(step.road().RoadHeadings[i], cases[i].degrees, 0.0005)
        << "heading " << cases[i].heading;
  }
}

// The vertex lines of "VirtRdOBJ.obj" as numbers, in file order.
std::vector<std::array<double, 3>> Vertices(const std::string& obj) {
  std::vector<std::array<double, 3>> out;
  size_t at = 0;
  // Searching for "\nv " skips the header line. Moving 3 bytes forward finds the next vertex line,
  // not the same one again.
  while ((at = obj.find("\nv ", at)) != std::string::npos) {
    std::array<double, 3> v{};
    std::sscanf(obj.c_str() + at + 3, "%lf %lf %lf", &v[0], &v[1], &v[2]);
    out.push_back(v);
    at += 3;
  }
  return out;
}

TEST(RoadExport, SidePointsFollowHeadingAndSlant) {
  // Barriers 240 (2 units), verges 1 and 2 (at the centre, and 1/60 of a unit from it).
  struct Case {
    int16_t heading, slant;
    double rightX, rightZ, rightRise;  // offset of the right barrier point from the centre
  };
  // With full slant, the 2-unit barrier splits into 2/√2 across and 2/√2 up.
  const double half = 2 / std::sqrt(2.0);
  const Case cases[] = {
      {0, 0, 2, 0, 0},
      {4096, 0, 0, 2, 0},  // a quarter turn: the right side lies along the OBJ third axis
      {0, 16338, half, 0,
       half},  // 90 degrees of slant: sin = 1, the side rises as far as it reaches
      {0, -16338, half, 0, -half},
      {8192, 0, -2, 0, 0},
  };
  std::vector<RoadNode> nodes;
  for (const Case& c : cases) {
    // Centre (3000000, 1000000, -5000000) becomes (3, 1, 5) in OBJ order, since the third
    // coordinate is negated.
    RoadNode node = MakeRoadNode(1, 2, 240, 240, 3000000, 1000000, -5000000);
    node.heading = c.heading;
    node.slant = c.slant;
    nodes.push_back(node);
  }
  const RoadStep step(RoadTrack(TrackEdition::Original, nodes));
  const auto v = Vertices(step.text("VirtRdOBJ.obj"));
  ASSERT_EQ(v.size(), 5 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& left = v[5 * i];
    const auto& vergeLeft = v[5 * i + 1];
    const auto& centre = v[5 * i + 2];
    const auto& vergeRight = v[5 * i + 3];
    const auto& right = v[5 * i + 4];
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(centre[0], 3);
    EXPECT_DOUBLE_EQ(centre[1], 1);
    EXPECT_DOUBLE_EQ(centre[2], 5);
    EXPECT_NEAR(right[0] - 3, cases[i].rightX, 3e-6);
    EXPECT_NEAR(right[2] - 5, cases[i].rightZ, 3e-6);
    EXPECT_NEAR(right[1] - 1, cases[i].rightRise, 3e-6);
    // The left barrier mirrors the right one through the centre.
    EXPECT_NEAR(left[0] - 3, -cases[i].rightX, 3e-6);
    EXPECT_NEAR(left[2] - 5, -cases[i].rightZ, 3e-6);
    EXPECT_NEAR(left[1] - 1, -cases[i].rightRise, 3e-6);
    EXPECT_EQ(vergeLeft, centre);
    EXPECT_NEAR(std::hypot(vergeRight[0] - 3, vergeRight[1] - 1, vergeRight[2] - 5), 1.0 / 60,
                3e-6);
  }
}

TEST(RoadExport, DistancesInHexAndCentresWithoutNegativeZero) {
  RoadNode first = MakeRoadNode(0, 255, 1, 0x0A, 0, 0, 0);
  RoadNode second = MakeRoadNode(0, 255, 1, 0x0A, 0, 0, INT32_MIN);
  const RoadStep step(RoadTrack(TrackEdition::Original, {first, second}));
  // Distances print in lowercase hex without padding, so 255 prints as 0xff and 0 as 0x0.
  EXPECT_NE(step.text("VirtRdVergesAndBarriers.txt")
                .find("\nVergeLeft= 0x0\nVergeRight= 0xff\nBarrierLeft= 0x1\nBarrierRight= 0xa\n"),
            std::string::npos);
  // A stored 0 prints as 0, and the most negative third coordinate negates without overflow.
  EXPECT_EQ(step.text("VirtRdSpline.obj"),
            "# Virtual Road Center spline data\n"
            "v 0.000000 0.000000 0.000000 \n"
            "v 0.000000 0.000000 2147.483648 \n"
            "l 1 2 \n");
}

TEST(RoadReader, StopsAfter2400RecordsWithoutMessage) {
  // There are 2401 records and no terminator. Only 2400 are read, so the last node's flags never
  // reach the tables.
  std::vector<RoadNode> nodes(2401, MakeRoadNode(1, 1, 1, 1));
  nodes[2400].flags = {7, 7, 7, 7};  // never read
  const RoadStep step(RoadTrack(TrackEdition::Original, nodes, false));
  EXPECT_EQ(step.road().RoadCount, 2400);
  // With no terminator found, RoadEnd stays 0 and the zero-values message is not printed.
  EXPECT_EQ(step.road().RoadEnd, 0);
  EXPECT_EQ(step.out.find("zero values"), std::string::npos);
  const std::string model = step.text("VirtRdOBJ.obj");
  EXPECT_NE(model.find("\no VirtRd2400\n"), std::string::npos);
  // Record r owns vertices 5r - 4 to 5r. The last face joins record 2399 (11991 to 11995) to
  // record 2400 (11996 to 12000), and no face uses material 2400.
  EXPECT_NE(model.find("f 11994//2399 11995//2399 12000//2399 11999//2399 \n"), std::string::npos);
  EXPECT_EQ(model.find("f 11996//2400"), std::string::npos);
  EXPECT_EQ(step.run->RoadLineCounter, 12000 - 1);
}

// Files that end early: the reader stops at the last complete record, warns once with the offset,
// and never reads outside the data.
TEST(RoadReader, TrackCutShortStopsAtTheLastCompleteRecord) {
  struct Case {
    TrackEdition edition;
    size_t keep;  // bytes of the track kept
    int count;
  };
  const size_t pc = support::SectionsOf(TrackEdition::Original).road;
  const size_t tdo = support::SectionsOf(TrackEdition::ThreeDO).road;
  // Each case keeps a different amount of the file. pc + 56 is one full record plus 20 bytes, and
  // tdo + 107 is two records with the terminator one byte short. In both, RoadEnd stays 0. pc + 10
  // and 100 stop before a full record, and 2 bytes cannot even hold the edition value.
  const Case cases[] = {
      {TrackEdition::Original, pc + 36 + 20, 1},
      {TrackEdition::Original, pc + 10, 0},
      {TrackEdition::Original, 100, 0},
      {TrackEdition::ThreeDO, tdo + 72 + 35, 2},
      {TrackEdition::ThreeDO, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    std::vector<uint8_t> input = RoadTrack(c.edition, TwoRecords(), true, 0);
    input.resize(c.keep);
    const RoadStep step(input);
    EXPECT_EQ(step.road().RoadCount, c.count);
    EXPECT_EQ(step.road().RoadEnd, 0);
    EXPECT_NE(step.err.find("AL1.TRK"), std::string::npos);
    EXPECT_NE(step.err.find("offset"), std::string::npos);
    if (c.edition == TrackEdition::ThreeDO && c.keep > 4) {
      // On 3DO the copy is still written when the file is cut, and it keeps the input's length.
      EXPECT_EQ(step.text("Al1_new.trk").size(), input.size());
    }
  }
}

TEST(RoadReader, UnknownEditionReadsTheRoadAtTheEditionValue) {
  // 14 little-endian: no banner, little-endian records from offset 14.
  std::vector<uint8_t> input = {0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> record =
      support::RoadRecordBytes(MakeRoadNode(1, 1, 1, 1, 2000000), false);
  input.insert(input.end(), record.begin(), record.end());
  // 36 zero bytes after the record form the terminator, which makes RoadEnd 2.
  input.resize(input.size() + 36);
  const RoadStep step(input);
  EXPECT_EQ(step.out.find("++"), std::string::npos);
  EXPECT_EQ(step.road().RoadCount, 1);
  EXPECT_EQ(step.road().RoadEnd, 2);
  EXPECT_FLOAT_EQ(step.road().RoadCentres[0][0], 2.0f);
  EXPECT_FALSE(step.directory.exists("Al1_new.trk"));
}

}  // namespace
}  // namespace trackloom
