/*
 * Unit checks for the track-reading core, each test standing alone. The first word of a track
 * selects a layout: whether the edition is known, its byte order, and its road and first-block
 * offsets. Whole files are read into a FileBytes whose storage can outlive it through a shared
 * owner. A ByteReader returns zeros past the end and clears its ok flag. SphereCut intersects a
 * line with a sphere and reports how many points it found.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "core/byte_reader.h"
#include "core/file_bytes.h"
#include "core/sphere_cut.h"
#include "core/track_layout.h"
#include "support/scratch.h"

namespace trackloom {
namespace {

TEST(TrackLayout, EditionWordDecidesLayout) {
  struct Case {
    std::vector<uint8_t> head;
    bool known, bigEndian;
    uint32_t road, blocks;
  };
  // Each row holds four head bytes, whether the edition is known, its byte order, and its road and
  // first-block offsets; the third and fourth rows both hold 14, big-endian and little-endian.
  const Case cases[] = {
      {{0x10, 0, 0, 0}, true, false, 4856, 110592},
      {{0x11, 0, 0, 0}, true, false, 2444, 107680},
      {{0, 0, 0, 0x0E}, true, true, 5044, 110592},
      // 14 little-endian is no known edition: the value itself is the offset.
      {{0x0E, 0, 0, 0}, false, false, 14, 14},
  };
  for (const Case& c : cases) {
    const TrackLayout layout = LayoutFor(ReadEditionWord(c.head));
    EXPECT_EQ(layout.known, c.known);
    EXPECT_EQ(layout.bigEndian, c.bigEndian);
    EXPECT_EQ(layout.roadOffset, c.road);
    EXPECT_EQ(layout.firstBlockOffset, c.blocks);
  }
}

TEST(FileBytes, ReadsWholeFilesAndTellsWhatCouldNotBeRead) {
  const support::FixtureFolder folder("trackloom-test");
  ASSERT_FALSE(folder.path().empty());
  std::vector<uint8_t> large(3 * 65536 + 5);
  // Adding i >> 8 keeps the pattern from repeating every 256 bytes; the size, three times 65536
  // plus 5, ends five bytes past a multiple of 65536.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  const std::string largePath = folder.write("large", large);
  const std::string emptyPath = folder.write("empty", {});
  ::mkdir(folder.file("folder").c_str(), 0777);
  struct Case {
    std::string path;
    bool opened, complete;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {largePath, true, true, large},
      {emptyPath, true, true, {}},
      {folder.file("folder"), true, false, {}},  // opens, but cannot be read
      {folder.file("absent"), false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starting with three bytes shows that failed reads also clear the object, since the directory
    // and absent rows expect no bytes.
    FileBytes file = std::vector<uint8_t>{1, 2, 3};  // replaced by every read
    const FileBytes::ReadResult result = file.read(c.path);
    EXPECT_EQ(result.opened, c.opened);
    EXPECT_EQ(result.complete, c.complete);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), c.bytes);
  }
}

// A stretch of the file (a cel cut from it) stays readable through the owner after the object
// is gone and the file itself removed.
TEST(FileBytes, AViewOutlivesTheObjectThroughItsOwner) {
  const support::FixtureFolder folder("trackloom-test");
  ASSERT_FALSE(folder.path().empty());
  std::vector<uint8_t> bytes(20000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  const std::string path = folder.write("track", bytes);
  std::shared_ptr<const void> owner;
  std::span<const uint8_t> stretch;
  {
    FileBytes file;
    ASSERT_TRUE(file.read(path).complete);
    owner = file.owner();
    // The stretch from 9000 to 14000 is compared only after both the FileBytes and the file on
    // disk are gone, so only owner can keep those bytes alive.
    stretch = file.span().subspan(9000, 5000);
  }
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_TRUE(std::equal(stretch.begin(), stretch.end(), bytes.begin() + 9000));
}

TEST(ByteReader, ReadsPastTheEndAsZerosAndFlagsIt) {
  const std::vector<uint8_t> data = {1, 2, 3};
  ByteReader reader(data, true);
  EXPECT_EQ(reader.be16(), 0x0102);
  EXPECT_TRUE(reader.ok());
  // Only byte 0x03 remains, so it becomes the high byte and the other three are zero, 0x03000000,
  // and ok turns false.
  EXPECT_EQ(reader.be32(), 0x03000000u);
  EXPECT_FALSE(reader.ok());
  // A position of 2^30, far past the three bytes, still reads 0 rather than failing.
  reader.seek(1u << 30);
  EXPECT_EQ(reader.u32(), 0u);
}

TEST(SphereCut, CutsMeetsOrMisses) {
  const Vec3f C{10, 20, 30};
  Vec3f near{-1, -1, -1}, far{-2, -2, -2};

  Vec3f D{3, 0, 4};
  // D of length 5 is normalised to (0.6, 0, 0.8); the line passes through the centre, so the hits
  // lie 2 along D either way: 2 × 0.6 = 1.2 and 2 × 0.8 = 1.6 from C.
  EXPECT_EQ(SphereCut(C, D, C, 2.0f, near, far), 2);
  EXPECT_FLOAT_EQ(D.x, 0.6f);
  EXPECT_FLOAT_EQ(D.z, 0.8f);
  EXPECT_FLOAT_EQ(near.x, 10 - 1.2f);
  EXPECT_FLOAT_EQ(near.z, 30 - 1.6f);
  EXPECT_FLOAT_EQ(far.x, 10 + 1.2f);
  EXPECT_FLOAT_EQ(far.z, 30 + 1.6f);

  Vec3f D2{1, 0, 0};
  far = {-2, -2, -2};
  // With radius 0.005 the result is a single point at the centre; far keeps its marker -2, so one
  // hit writes only near.
  EXPECT_EQ(SphereCut(C, D2, C, 0.005f, near, far), 1);
  EXPECT_FLOAT_EQ(near.x, C.x);
  EXPECT_FLOAT_EQ(far.x, -2);

  // The line passes at distance 3 from the centre: nothing is written.
  Vec3f D3{1, 0, 0};
  near = {-1, -1, -1};
  EXPECT_EQ(SphereCut({0, 23, 30}, D3, C, 2.0f, near, far), 0);
  EXPECT_FLOAT_EQ(near.x, -1);
}

}  // namespace
}  // namespace trackloom
