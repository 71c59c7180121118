// The built converter on a road loop in each edition: console messages, the road files and, for
// a 3DO track, the copy with fixed road flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/road_builder.h"
#include "support/track_image.h"

namespace {

using support::TrackEdition;

// Counts non-overlapping matches by resuming the search after each match: "aa" occurs twice in
// "aaaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

class RoadEndToEnd : public testing::TestWithParam<TrackEdition> {};

TEST_P(RoadEndToEnd, ConvertsTheRoadLoop) {
  const TrackEdition edition = GetParam();
  support::ScratchDirectory directory;
  support::TrackImage track(edition);
  const std::vector<support::RoadNode> nodes = support::SampleRoadNodes();
  // PutRoad returns the offset just past the road records, which the copy check below uses as its
  // upper limit.
  const size_t end = support::PutRoad(track, nodes);
  track.resize(end + 4096);
  // The 4096 bytes after the road are filled with the low byte of i * 7, so the copy check can
  // tell whether anything past the road changed.
  for (size_t i = end; i < track.size(); ++i) track.bytes()[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(track.writeTo("AL1.TRK"));

  const support::ProgramResult result = support::RunTrackloom({"AL1.TRK"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string count = std::to_string(nodes.size());
  const std::string banner = edition == TrackEdition::Original  ? "Original NFS"
                             : edition == TrackEdition::Special ? "SE NFS"
                                                                : "3DO NFS";
  // rfind at 0 checks that the output starts with this text; the zero-record message names the
  // record after the last node, e.g. #11 for ten nodes.
  EXPECT_EQ(
      result.out.rfind("Directories created\nTrying to open AL1.TRK \nFile AL1.TRK is opened.\n++" +
                           banner + " virtual road++\n\nVirtual road data #" +
                           std::to_string(nodes.size() + 1) +
                           " has zero values. Truncating zero records below.\n",
                       0),
      0u)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("\nFile AL1.TRK is closed.\n")) << result.out;

  const std::string model = directory.text("VirtRdOBJ.obj");
  EXPECT_EQ(model.rfind("# Virtual Road data\n\no VirtRd1\nv ", 0), 0u);
  // Each node has one object, five vertices and four lines; each pair of neighbours adds five
  // lines, one usemtl and four faces. Ten nodes give 50 v, 85 l, 9 usemtl and 36 f.
  EXPECT_EQ(Count(model, "\no VirtRd"), nodes.size());
  EXPECT_EQ(Count(model, "\nv "), 5 * nodes.size());
  EXPECT_EQ(Count(model, "\nl "), 4 * nodes.size() + 5 * (nodes.size() - 1));
  EXPECT_EQ(Count(model, "\nusemtl "), nodes.size() - 1);
  EXPECT_EQ(Count(model, "\nf "), 4 * (nodes.size() - 1));
  // The last face's corners carry no texture index, and the file ends with the last corner's
  // "//n-1 ", e.g. "//9 " for ten nodes.
  EXPECT_TRUE(model.ends_with("//" + std::to_string(nodes.size() - 1) + " \n"));

  EXPECT_EQ(Count(directory.text("VirtRdSpline.obj"), "\nl "), nodes.size() - 1);
  // The MTL has one material per node, one more than the usemtl lines.
  EXPECT_EQ(Count(directory.text("VirtRdOBJ.mtl"), "newmtl "), nodes.size());
  EXPECT_NE(directory.text("VirtRdOBJ.mtl").find("newmtl 3663\nKd 0.030000 0.060000 0.300000\n"),
            std::string::npos);
  EXPECT_EQ(Count(directory.text("VirtRdFlags.txt"), "VirtRd index - "), nodes.size());
  EXPECT_TRUE(
      directory.text("VirtRdFlags.txt").ends_with("VirtRd index - " + count + "\n4 6 6 3\n\n"));
  EXPECT_EQ(Count(directory.text("VirtRdVergesAndBarriers.txt"), "BarrierRight= 0x"), nodes.size());

  const std::string copy = directory.text("Al1_new.trk");
  // Other editions write no copy, so an empty text is expected.
  if (edition != TrackEdition::ThreeDO) {
    EXPECT_EQ(copy, "");
    return;
  }
  // The copy differs from the track only in the flag bytes of the records up to the terminator.
  const std::vector<uint8_t>& input = track.bytes();
  ASSERT_EQ(copy.size(), input.size());
  const size_t road = track.sections().road;
  for (size_t i = 0; i < input.size(); ++i) {
    // Road records are 36 bytes from the road offset; bytes 4 to 7 of each record before end must
    // read 3, 6, 6, 3, e.g. offset road + 36 + 5 expects 6.
    const bool flagByte = i >= road && i < end && (i - road) % 36 >= 4 && (i - road) % 36 < 8;
    const uint8_t expected =
        flagByte ? static_cast<uint8_t>("\3\6\6\3"[(i - road) % 36 - 4]) : input[i];
    ASSERT_EQ(static_cast<uint8_t>(copy[i]), expected) << "offset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, RoadEndToEnd,
                         testing::Values(TrackEdition::Original, TrackEdition::Special,
                                         TrackEdition::ThreeDO),
                         [](const testing::TestParamInfo<TrackEdition>& param) {
                           // ThreeDO gets a fixed name; the other editions use EditionName.
                           return std::string(param.param == TrackEdition::ThreeDO
                                                  ? "ThreeDO"
                                                  : support::EditionName(param.param));
                         });

}  // namespace
