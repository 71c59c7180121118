/*
 * Tests how ReadObjects turns a track image into object tables and exported files. Each test
 * builds a synthetic image with the support builders, wraps it in a Run through RunFor and calls
 * ReadObjects. It then checks run->Objects and the files written into a scratch directory:
 * Objects_test.obj, Objects.obj and Objects.mtl. Object base points are placed relative to
 * run->Road. The road must therefore be filled before ReadObjects runs, either by hand in the
 * ObjectExport fixture or by calling ReadVirtualRoad first, as the sample test does.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.h"
#include "objects/objects.h"
#include "road/road.h"
#include "support/family_builder.h"
#include "support/model_builder.h"
#include "support/obj_lines.h"
#include "support/object_builder.h"
#include "support/packet_builder.h"
#include "support/road_builder.h"
#include "support/sample.h"
#include "support/track_image.h"

namespace trackloom {
namespace {

using support::DescriptorRecipe;
using support::LinesStarting;
using support::RefnodeRecipe;
using support::TrackEdition;
using support::Vertices;
using testing::HasSubstr;
using testing::Not;

// The fixed names matter to later checks. Warnings start with "TST.TRK:", and the sample test
// writes its packet file under the same "TST_PKT_000" name.
std::unique_ptr<Run> RunFor(const support::TrackImage& track) {
  auto run = std::make_unique<Run>();
  run->TrackName = "TST.TRK";
  run->TrackPrefix = "TST";
  run->PacketFileName = "TST_PKT_000";
  run->TrackFile = track.bytes();
  return run;
}

// The same 16 bytes are read two ways. On Original and Special, width is byte 6 (0x02 = 2) and
// height is byte 14 (0x09 = 9). On 3DO, width is byte 5 (0x10 = 16) and height is byte 13 (0x05 =
// 5). Bytes 0 to 3 are always flags, type, rID and rID2.
TEST(ObjectSection, DescriptorLayoutsOfBothEditions) {
  // The same 16 bytes, with bytes 5 and 6 = 0x10, 0x02 and bytes 13 and 14 = 0x05, 0x09.
  const std::vector<uint8_t> raw = {3,    6,    0x30, 0x44, 0,    0x10, 0x02, 0xA1,
                                    0xA2, 0xB1, 0xB2, 0xC1, 0xC2, 0x05, 0x09, 0};
  struct Case {
    TrackEdition edition;
    float width, height;
    uint8_t copyByte6, copyByte14;
  };
  const Case cases[] = {
      {TrackEdition::Original, 2, 9, 0, 0x05},
      {TrackEdition::Special, 2, 9, 0, 0x05},
      {TrackEdition::ThreeDO, 16, 5, 0x02, 0x09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(support::EditionName(c.edition));
    support::ScratchDirectory dir;
    support::TrackImage track(c.edition);
    // With a count of 2, the second, all-zero record must also appear as its own "Counter 1" line.
    support::PutDescriptorCount(track, 2);
    // The first descriptor starts 20 bytes into the section, and records are 16 bytes long, so the
    // second one starts at +36.
    track.putBytes(track.sections().descriptors + 20, raw);
    track.putBytes(track.sections().descriptors + 36, std::vector<uint8_t>(16, 0));
    support::PutRefnodes(track, {});
    auto run = RunFor(track);
    ReadObjects(*run);

    const ObjectDescriptor& d = run->Objects.DescriptorTable[0];
    EXPECT_EQ(d.Width, c.width);
    EXPECT_EQ(d.Height, c.height);
    EXPECT_EQ(d.SceneryFlags, 3);
    EXPECT_EQ(d.SceneryType, 6);
    EXPECT_EQ(d.rID, 0x30);
    EXPECT_EQ(d.rID2, 0x44);
    // The stored copy reorders the record. It holds width and height first, then type before
    // flags, then the two rIDs. The two bytes not used for the size land at positions 6 and 14,
    // and which bytes those are depends on the edition.
    const std::array<uint8_t, 16> copy = {static_cast<uint8_t>(c.width),
                                          static_cast<uint8_t>(c.height),
                                          6,
                                          3,
                                          0x30,
                                          0x44,
                                          c.copyByte6,
                                          0,
                                          0xA1,
                                          0xA2,
                                          0xB1,
                                          0xB2,
                                          0xC1,
                                          0xC2,
                                          c.copyByte14,
                                          0};
    EXPECT_EQ(run->Objects.DescriptorCopies[0], copy);

    // Width and height are printed with %f, so the expected text follows printf's six decimals,
    // for example 2.000000.
    char expected[256];
    std::snprintf(
        expected, sizeof expected,
        "# Objects params data\n"
        "Counter 0 SceneryFlags 3 SceneryType 6 rID 48 rID2 68 Width %f Height %f \n"
        "Counter 1 SceneryFlags 0 SceneryType 0 rID 0 rID2 0 Width 0.000000 Height 0.000000 \n",
        static_cast<double>(c.width), static_cast<double>(c.height));
    EXPECT_EQ(dir.text("Objects_test.obj"), expected);
  }
}

// The texture tables hold rID / 4 and rID2 / 4 under integer division. Descriptor 7 gives 124 / 4
// = 31 and 21 / 4 = 5, and descriptor 2 gives 40 / 4 = 10 and 9 / 4 = 2.
TEST(ObjectSection, RefnodesFillTablesAndReportTexture124) {
  for (TrackEdition edition : {TrackEdition::Original, TrackEdition::ThreeDO}) {
    SCOPED_TRACE(support::EditionName(edition));
    support::ScratchDirectory dir;
    support::TrackImage track(edition);
    std::vector<DescriptorRecipe> descriptors(8);
    descriptors[2] = {0, 0, 40, 9, 4, 4};
    descriptors[7] = {0, 0, 124, 21, 4, 4};
    support::PutDescriptors(track, descriptors);
    RefnodeRecipe first{250, 7, 64, 0xDEADBEEF, 100, -200, 300};
    RefnodeRecipe second{12, 2, 0, 0, 0, 0, 0};
    // The terminating record names descriptor 2, so it fills a table entry like a real refnode and
    // is counted in RefnodeCount.
    support::PutRefnodes(track, {first, second}, true, 2);
    auto run = RunFor(track);

    testing::internal::CaptureStdout();
    ReadObjects(*run);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the refnode whose descriptor has texture 124 is reported, with its road record number,
    // here 250.
    EXPECT_THAT(out, HasSubstr("\nRefnode with bitmap #7 = 250\n"));
    EXPECT_EQ(out.find("Refnode with bitmap #2"), std::string::npos);

    const ObjectTables& t = run->Objects;
    EXPECT_EQ(t.RefnodeCount, 3);
    // Entry k + 1 for refnode k; the terminating record (naming descriptor 2) fills entry 3.
    EXPECT_EQ(t.ObjectTextureTable[0], 0);
    // Entry 0 is never written and stays 0.
    EXPECT_EQ(t.ObjectTextureTable[1], 31);
    EXPECT_EQ(t.SecondTextureTable[1], 5);
    EXPECT_EQ(t.ObjectTextureTable[2], 10);
    EXPECT_EQ(t.SecondTextureTable[2], 2);
    EXPECT_EQ(t.ObjectTextureTable[3], 10);
    EXPECT_EQ(t.SecondTextureTable[3], 2);

    // The stored fields keep the file's bytes.
    const std::vector<uint8_t> bytes = support::RefnodeBytes(first, track.bigEndian());
    const RefnodeEntry& e = t.RefnodeTable[0];
    // The fields hold raw bytes in the file's byte order, so they are compared against
    // RefnodeBytes for the same endianness, not against decoded numbers.
    EXPECT_TRUE(std::equal(e.roadRecordNumber.begin(), e.roadRecordNumber.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(e.word.begin(), e.word.end(), bytes.begin() + 6));
    EXPECT_TRUE(std::equal(e.offsetX.begin(), e.offsetX.end(), bytes.begin() + 10));
    EXPECT_TRUE(std::equal(e.offsetZ.begin(), e.offsetZ.end(), bytes.begin() + 14));
    EXPECT_EQ(e.bitmap, 7);
    EXPECT_EQ(e.angle, 64);
    // The terminator's road record number is four 0xFF bytes.
    EXPECT_EQ(t.RefnodeTable[2].roadRecordNumber, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
  }
}

// On 3DO the table is read from three bytes before the reported section offset. 1803 bytes give
// 601 triples, indices 0 to 600.
TEST(ObjectSection, TripleTableOf3doTracksStartsThreeBytesEarly) {
  support::ScratchDirectory dir;
  support::TrackImage track(TrackEdition::ThreeDO);
  support::PutDescriptors(track, {});
  support::PutRefnodes(track, {});
  std::vector<uint8_t> triples(1803);
  // Multiplying by 7 and truncating to a byte gives each triple a distinct, checkable pattern, for
  // example 0, 7, 14 for triple 0.
  for (size_t i = 0; i < triples.size(); ++i) triples[i] = static_cast<uint8_t>(i * 7);
  track.putBytes(track.sections().tripleTable - 3, triples);
  auto run = RunFor(track);
  ReadObjects(*run);
  EXPECT_EQ(run->Objects.TripleTable[0], (std::array<uint8_t, 3>{0, 7, 14}));
  EXPECT_EQ(run->Objects.TripleTable[600],
            (std::array<uint8_t, 3>{triples[1800], triples[1801], triples[1802]}));
}

// One object at road record 3, whose centre is (10, -20, 5) in road order and heading 0.
class ObjectExport : public testing::Test {
 protected:
  // A fresh Original image per test, so descriptors and refnodes from one test never leak into the
  // next.
  void SetUp() override { track_ = std::make_unique<support::TrackImage>(TrackEdition::Original); }
  trackloom::Run& convert(const std::vector<DescriptorRecipe>& descriptors,
                          const std::vector<RefnodeRecipe>& refnodes) {
    // The recipes read {flags, type, rID, rID2, width, height} for descriptors, and {road record,
    // descriptor, angle, …, x, y, z} for refnodes, as the geometry checks below bear out.
    support::PutDescriptors(*track_, descriptors);
    support::PutRefnodes(*track_, refnodes);
    run_ = RunFor(*track_);
    // The centres and heading are set by hand instead of running ReadVirtualRoad. Only records 3
    // and 4 are used, and record 4's heading of 90 is what the placement test turns from.
    run_->Road.RoadCentres[3] = {10.0f, -20.0f, 5.0f};
    run_->Road.RoadCentres[4] = {-3.0f, 7.0f, 1.0f};
    run_->Road.RoadHeadings[4] = 90.0f;
    // Stderr is captured so that tests can check the warnings for skipped refnodes.
    testing::internal::CaptureStderr();
    ReadObjects(*run_);
    stderr_ = testing::internal::GetCapturedStderr();
    return *run_;
  }
  support::ScratchDirectory dir_;
  std::unique_ptr<support::TrackImage> track_;
  std::unique_ptr<trackloom::Run> run_;
  std::string stderr_;
};

TEST_F(ObjectExport, ZeroWidthRectangleAlongTheXAxisAtHeadingZero) {
  // A stored width of 0 is replaced by 0.3808 for export. The half width r is 0.3808 × 0.068 / 2 =
  // 0.0129472, and height 10 gives H = 10 × 0.068 = 0.68.
  convert({{0, 0, 8, 0, 0, 10}}, {{3, 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(run_->Objects.DescriptorTable[0].Width, 0.0f);
  EXPECT_FLOAT_EQ(run_->CurrentObject().Width, 0.3808f);

  const std::string obj = dir_.text("Objects.obj");
  const std::vector<support::ObjPoint> v = Vertices(obj);
  // A plain object has six vertices. They are the base, the base raised by H, two points at ±r
  // along the facing direction, and those two raised.
  ASSERT_EQ(v.size(), 6u);
  const double r = 0.0129472, H = 0.68;
  const support::ObjPoint expected[6] = {{10, 5, -20},         {10, 5 + H, -20},
                                         {10 - r, 5, -20},     {10 + r, 5, -20},
                                         {10 - r, 5 + H, -20}, {10 + r, 5 + H, -20}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].x, expected[i].x, 2e-6) << i;
    EXPECT_NEAR(v[i].y, expected[i].y, 2e-6) << i;
    EXPECT_NEAR(v[i].z, expected[i].z, 2e-6) << i;
  }
  // The group name joins the road record number (3) and the descriptor index (0). Centre (10, -20,
  // 5) is written in OBJ order as (10, 5, -20).
  EXPECT_THAT(obj, HasSubstr("# Objects data\no Node3Bitmap0\nv 10.000000 5.000000 -20.000000 \n"));
  // Texture coordinates run 0, 0.5 and 1 across. The rectangle is drawn as two quads sharing the
  // base-to-top edge, with material rID 8 / 4 = 2.
  EXPECT_THAT(obj, HasSubstr("l 1 2 \nl 1 3 \nl 1 4 \nl 2 5 \nl 2 6 \n\n"
                             "vt 0.000000 1.000000 0.000000\nvt 0.000000 0.000000 0.000000\n"
                             "vt 0.500000 1.000000 0.000000\nvt 0.500000 0.000000 0.000000\n"
                             "vt 1.000000 1.000000 0.000000\nvt 1.000000 0.000000 0.000000\n"
                             "usemtl 2\nf 1/3 2/4 5/2 3/1 \nf 1/3 4/5 6/6 2/4 \n"));
}

TEST_F(ObjectExport, OffsetsAngleAndHeadingPlaceTheObject) {
  // Road heading 90 plus a quarter turn (angle 64) makes 180 degrees: the rectangle runs along x.
  convert({{0, 0, 0, 0, 50, 0}}, {{4, 0, 64, 0, 3800, 7600, -3800}});
  const std::vector<support::ObjPoint> v = Vertices(dir_.text("Objects.obj"));
  ASSERT_EQ(v.size(), 6u);
  // B = (c0 + x, c2 + y, c1 - z) = (-2, 3, 8); turn angle 180: Near lies at +r in x.
  EXPECT_NEAR(v[0].x, -2, 1e-5);
  EXPECT_NEAR(v[0].y, 3, 1e-5);
  EXPECT_NEAR(v[0].z, 8, 1e-5);
  EXPECT_NEAR(v[2].x, -2 + 1.7, 1e-5);
  EXPECT_NEAR(v[3].x, -2 - 1.7, 1e-5);
  EXPECT_NEAR(v[3].z, 8, 1e-5);
}

// Type 6 makes a crossed object with 10 vertices, 8 lines and 3 faces. The plain one adds 6, 5 and
// 2, for totals of 16, 13 and 5.
TEST_F(ObjectExport, CrossedRectangleAndTheNumberingAfterIt) {
  convert({{0, 6, 8, 48, 10, 10}, {0, 0, 20, 0, 10, 10}},
          {{3, 0, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}});
  const std::string obj = dir_.text("Objects.obj");
  EXPECT_EQ(Vertices(obj).size(), 16u);
  EXPECT_EQ(LinesStarting(obj, "vt ").size(), 16u);
  EXPECT_EQ(LinesStarting(obj, "l ").size(), 13u);
  EXPECT_EQ(LinesStarting(obj, "usemtl ").size(), 3u);
  EXPECT_EQ(LinesStarting(obj, "f ").size(), 5u);
  EXPECT_THAT(obj, HasSubstr("l 6 8 \nl 4 7 \nl 8 7 \n\n"));
  // The crossed object switches material twice: rID 8 / 4 = 2 for the first rectangle and rID2 48
  // / 4 = 12 for the crossing quad.
  EXPECT_THAT(obj, HasSubstr("usemtl 2\nvt 0.000000 1.000000 0.000000\n"));
  EXPECT_THAT(obj, HasSubstr("usemtl 12\nf 4/7 6/8 8/6 7/5 \n"));
  // The next object starts at vertex 11 and coordinate 11.
  EXPECT_THAT(obj, HasSubstr("usemtl 5\nf 11/13 12/14 15/12 13/11 \nf 11/13 14/15 16/16 12/14 \n"));

  // Vertices 7 to 10: Near2 = Far - w d90, raised, Far raised, Far.
  const std::vector<support::ObjPoint> v = Vertices(obj);
  // Width 10 gives a full width w = 0.68 and a half width r = 0.34.
  const double w = 0.68, r = 0.34;
  EXPECT_NEAR(v[6].x, 10 + r, 1e-5);
  EXPECT_NEAR(v[6].z, -20 - w, 1e-5);
  EXPECT_NEAR(v[7].y, 5 + 0.68, 1e-5);
  EXPECT_NEAR(v[8].x, v[5].x, 1e-6);
  EXPECT_NEAR(v[8].y, v[5].y, 1e-6);
  EXPECT_NEAR(v[9].x, v[3].x, 1e-6);
  EXPECT_NEAR(v[9].y, v[3].y, 1e-6);
}

TEST_F(ObjectExport, MaterialsTakeEveryTextureOnceThenTheSecondTextures) {
  // Textures 12 and 3 as first textures, 2 and 12 and 3 as second ones.
  convert({{0, 6, 48, 8, 1, 1}, {0, 6, 12, 48, 1, 1}, {0, 0, 12, 12, 1, 1}},
          {{3, 0, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0, 0}});
  // The expected file names 0, then the first textures 3 and 12, then second texture 2, the only
  // one not already named. Each texture appears once, although 3 and 12 occur several times.
  EXPECT_EQ(dir_.text("Objects.mtl"),
            "# Objects mtl data\n"
            "newmtl 0\nmap_Kd ObjectTextures\\Tex0.bmp\n"
            "newmtl 3\nmap_Kd ObjectTextures\\Tex3.bmp\n"
            "newmtl 12\nmap_Kd ObjectTextures\\Tex12.bmp\n"
            "newmtl 2\nmap_Kd ObjectTextures\\Tex2.bmp\n");
}

TEST(ObjectExport3do, MaterialsNameTheCelsAndCoordinatesAreFlipped) {
  support::ScratchDirectory dir;
  support::TrackImage track(TrackEdition::ThreeDO);
  support::PutDescriptors(track, {{0, 0, 20, 0, 4, 4}});
  support::PutRefnodes(track, {{0, 0, 0, 0, 0, 0, 0}});
  auto run = RunFor(track);
  ReadObjects(*run);
  // 3DO materials point into the ThreeDOObjTextures folder. The vertical texture coordinate is
  // written flipped compared with the Original layout.
  EXPECT_EQ(dir.text("Objects.mtl"),
            "# Objects mtl data\nnewmtl 0\nmap_Kd ThreeDOObjTextures\\Tex0.bmp\n"
            "newmtl 5\nmap_Kd ThreeDOObjTextures\\Tex5.bmp\n");
  EXPECT_THAT(dir.text("Objects.obj"),
              HasSubstr("vt 0.000000 0.000000 1.000000\nvt 0.000000 1.000000 1.000000\n"
                        "vt 0.500000 0.000000 1.000000\nvt 0.500000 1.000000 0.000000\n"
                        "vt 1.000000 0.000000 1.000000\nvt 1.000000 1.000000 1.000000\n"
                        "usemtl 5\n"));
}

TEST_F(ObjectExport, ObjectOffTheRoadIsSkippedWithAWarning) {
  // Road record 2400 and record -5 fall outside the road, so they are skipped. Their warnings name
  // file offsets 94100 and 94116, which are 16 bytes apart, one per placement record.
  convert({{0, 0, 8, 0, 1, 1}},
          {{2400, 0, 0, 0, 0, 0, 0}, {-5, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0}});
  const std::string obj = dir_.text("Objects.obj");
  EXPECT_EQ(LinesStarting(obj, "o ").size(), 1u);
  // The object that is written still starts numbering at vertex 1, because skipped refnodes write
  // nothing.
  EXPECT_THAT(obj, HasSubstr("o Node3Bitmap0\nv "));
  EXPECT_THAT(obj, HasSubstr("f 1/3 2/4 5/2 3/1 \n"));
  EXPECT_THAT(stderr_, HasSubstr("TST.TRK: offset 94100:"));
  EXPECT_THAT(stderr_, HasSubstr("TST.TRK: offset 94116:"));
  EXPECT_EQ(run_->Objects.ObjectTextureTable[1], 2);  // the skipped refnode still fills its entry
}

TEST(ObjectSection, DamagedSectionsStopCleanly) {
  // More than 64 descriptors: only 64 are read. A placement list that runs into the end of the
  // file without a terminating record: the objects read so far are written.
  support::ScratchDirectory dir;
  support::TrackImage track(TrackEdition::Original);
  std::vector<DescriptorRecipe> descriptors(64, DescriptorRecipe{0, 0, 8, 0, 1, 1});
  support::PutDescriptors(track, descriptors);
  // The stored count of 5000 is above the cap of 64, so reading stops at 64 and a warning is given
  // at the count's offset.
  support::PutDescriptorCount(track, 5000);
  support::PutRefnodes(track, {{3, 1, 0, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0, 0}}, false);
  // Two 16-byte records fit in the 40 bytes, and the third gets only 8. Its warning offset, 94132,
  // is 16 bytes past the 94116 seen in the off-road test.
  track.resize(track.sections().placements + 40);  // the third record is cut short
  auto run = RunFor(track);
  testing::internal::CaptureStderr();
  ReadObjects(*run);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("offset 93056:"));
  EXPECT_THAT(err, HasSubstr("offset 94132:"));
  EXPECT_EQ(LinesStarting(dir.text("Objects_test.obj"), "Counter").size(), 64u);
  EXPECT_EQ(LinesStarting(dir.text("Objects.obj"), "o ").size(), 2u);
  EXPECT_EQ(run->Objects.RefnodeCount, 2);

  // Every cut of the sections ends without a crash.
  const std::vector<uint8_t> whole = track.bytes();
  // The image is cut every 7 bytes from the start of the descriptor section. The loop only has to
  // end without a crash, and stderr is captured just to keep the output quiet.
  for (size_t size = track.sections().descriptors; size < whole.size(); size += 7) {
    run->TrackFile =
        std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    testing::internal::CaptureStderr();
    ReadObjects(*run);
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
}  // namespace trackloom

namespace trackloom {
namespace {

// This test needs the output folders to exist before ReadObjects writes texture files into them.
TEST(SampleObjects, StandBesideTheSampleRoadWithTheirModels) {
  for (TrackEdition edition : {TrackEdition::Original, TrackEdition::ThreeDO}) {
    SCOPED_TRACE(support::EditionName(edition));
    support::ScratchDirectory dir;
    for (const char* name : {"ObjectTextures3D", "ObjectTextures3D/2", "ThreeDO3DobjTextures",
                             "ThreeDO3DobjTextures/2", "ObjectTextures", "ThreeDOObjTextures"})
      MakeDirectory(name);
    const support::SampleFiles sample = support::BuildSample(edition);
    // The sample's model blocks, in family and packet files of their own.
    support::FamilyBuilder family;
    // The model blocks are written to TST_001.FAM and TST_PKT_000, names built from the run's
    // prefix and PacketFileName.
    family.block(3, support::SampleFamilyModelBlock());
    support::WriteFile("TST_001.FAM", family.build());
    support::PacketBuilder packet;
    packet.modelBlock(support::SamplePacketModelBlock());
    support::WriteFile("TST_PKT_000", packet.build());

    auto run = RunFor(sample.track);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // ReadVirtualRoad fills run->Road, which ReadObjects uses to place each object.
    ReadVirtualRoad(*run);
    ReadObjects(*run);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // No damage reported in the object section or the models (the object pictures are not in
    // this family file).
    EXPECT_THAT(err, Not(HasSubstr("TST.TRK")));
    EXPECT_THAT(err, Not(HasSubstr("3D model")));

    const std::string obj = dir.text("Objects.obj");
    const std::vector<std::string> groups = LinesStarting(obj, "o Node");
    // The sample places 40 objects.
    ASSERT_EQ(groups.size(), 40u);
    // Every object's base point lies within a few units of its road record's centre.
    const std::vector<support::ObjPoint> v = Vertices(obj);
    size_t at = 0;
    for (const std::string& group : groups) {
      int road = 0, bitmap = 0;
      ASSERT_EQ(std::sscanf(group.c_str(), "o Node%dBitmap%d", &road, &bitmap), 2);
      const std::array<float, 3>& c = run->Road.RoadCentres[static_cast<size_t>(road)];
      // The OBJ z axis holds the centre's second component, as in the fixture, where (10, -20, 5)
      // became (10, 5, -20).
      EXPECT_LT(std::hypot(v[at].x - c[0], v[at].z - c[1]), 4.0) << group;
      // Crossed objects (type 6) take 10 vertices and the others 6, so this steps to the next
      // group's base point.
      at += run->Objects.DescriptorTable[static_cast<size_t>(bitmap)].SceneryType == 6 ? 10 : 6;
    }
    // The 3D models stand in "Object3D.obj" with their materials.
    const std::string models = dir.text("Object3D.obj");
    EXPECT_EQ(LinesStarting(models, "o 3DObject").size(), 10u);
    // Every vertex in Object3D.obj is counted in ModelVertexTotal.
    EXPECT_EQ(static_cast<int>(Vertices(models).size()), run->Models.ModelVertexTotal);
    EXPECT_FALSE(dir.text("Obj3D.mtl").empty());
  }
}

}  // namespace
}  // namespace trackloom
