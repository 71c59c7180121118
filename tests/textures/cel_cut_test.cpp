/*
 * Checks how 3DO cels are cut out of the packet file and the track file into separate output
 * files, and how a model texture record is turned into a cel file. Packets come from PacketBuilder
 * and cels from the support builders. Each test compares the written files with byte ranges of the
 * input. A cut mostly runs from a "CCB " word on the 4-byte grid to the next one or to the end of
 * the file; the scenery directory, object table and model area choose which cel is cut. The last
 * test feeds in prefixes of a packet and out-of-range indices, then reads the header offsets back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/block_builder.h"
#include "support/packet_builder.h"
#include "texture_run.h"
#include "textures/cel_cut.h"

namespace trackloom {
namespace {

using support::AppendBe32;
using support::PacketBuilder;
using support::PacketCel;
using support::TagBytes;

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Runs of consecutive big-endian words, used as filler between cels.
std::vector<uint8_t> FillerWords(size_t count, uint32_t first) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) AppendBe32(out, first + static_cast<uint32_t>(i));
  return out;
}

TEST(CutAllPacketCels, CelsBackToBackUpToTheLastWordOfTheFile) {
  TextureRun t;
  const std::vector<uint8_t> cels[] = {PacketCel(4, 2, true, 1), PacketCel(3, 3, false, 2),
                                       PacketCel(8, 1, true, 3)};
  // "CCB " off the 4-byte grid does not start a cel.
  std::vector<uint8_t> file = {'x', 'x', 'C', 'C', 'B', ' ', 'y', 'y'};
  // The cels start at offset 8, on the grid.
  for (const std::vector<uint8_t>& cel : cels) Append(file, cel);
  t.packet(file);
  CutAllPacketCels(*t.run);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Cel k is cut from its own tag up to the next cel's tag; the last cel runs to the end of the
    // file.
    EXPECT_EQ(t.bytes("Textures3DO/Tex" + std::to_string(k)), cels[k]);
  }
  // The off-grid tag at offset 2 produced no fourth cel.
  EXPECT_FALSE(t.exists("Textures3DO/Tex3"));
}

TEST(CutAllPacketCels, CelLimitEndsACelAndTheRestIsWalked) {
  TextureRun t;
  std::vector<uint8_t> file = TagBytes("CCB ");
  Append(file, FillerWords(kCelLimit + 5, 1));
  const std::vector<uint8_t> next = PacketCel(2, 2, false, 4);
  Append(file, next);
  t.packet(file);
  CutAllPacketCels(*t.run);
  // The first cut stops after the tag and kCelLimit words. The 5 words left over hold no tag and
  // are passed over until the next cel.
  EXPECT_EQ(t.bytes("Textures3DO/Tex0"), Slice(file, 0, 4 + 4 * size_t{kCelLimit}));
  EXPECT_EQ(t.bytes("Textures3DO/Tex1"), next);
  EXPECT_FALSE(t.exists("Textures3DO/Tex2"));
}

// The bytes of a cel run in `file`: from `start` up to the next "CCB " on the grid from there.
std::vector<uint8_t> CelRunAt(const std::vector<uint8_t>& file, size_t start) {
  // Starts past the cel's own tag; a tail shorter than a word is left out.
  size_t end = start + 4;
  while (end + 4 <= file.size() && Slice(file, end, end + 4) != TagBytes("CCB ")) end += 4;
  return Slice(file, start, end);
}

TEST(CutSceneryCel, DirectoryEntryChoosesTheGroupAndEmptyEntriesUseEntryZero) {
  TextureRun t;
  PacketBuilder packet;
  for (uint8_t n = 0; n < 5; ++n) packet.sceneryCel(PacketCel(2, 2, true, n));
  packet.emptySceneryEntry();  // entry 5: the word at P + 28 is 0
  packet.objectCel(PacketCel(2, 2, true, 9));
  const std::vector<uint8_t> file = packet.build();
  t.packet(file);
  ASSERT_EQ(Be32At(file, packet.sceneryDirectoryOffset() + 28), 0u);

  struct Case {
    int32_t n;
    size_t cel;  // the entry whose cel is cut
  };
  // Entries 0 to 4 give their own cels. The empty entry 5 and the negative -2 fall back to entry
  // 0, while the output file is still named by n.
  const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 0}, {-2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    CutSceneryCel(*t.run, c.n);
    // Entry 0's cel starts at its group offset, the others 16 bytes into their group.
    const size_t start = packet.sceneryGroupOffset(c.cel) + (c.cel == 0 ? 0 : 16);
    const std::vector<uint8_t> cut = t.bytes("ThreeDOSceneryTextures/Tex" + std::to_string(c.n));
    // The cut ends at the next "CCB " on the grid, as CelRunAt finds it.
    EXPECT_EQ(cut, CelRunAt(file, start));
    EXPECT_EQ(Slice(cut, 0, 4), TagBytes("CCB "));
  }
}

// A directory whose entry 0 leads to a group (four words, then the cel), not to a cel: texture 0
// takes the directory itself as its group, an empty entry takes entry 0's group.
TEST(CutSceneryCel, EmptyEntryUsesTheGroupOfEntryZero) {
  TextureRun t;
  const std::vector<uint8_t> cel = PacketCel(2, 2, true, 1);
  std::vector<uint8_t> file(8, 0);
  AppendBe32(file, 20);  // 8: the directory P
  AppendBe32(file, 0);
  AppendBe32(file, 0);
  AppendBe32(file, 0);                 // P + 0
  AppendBe32(file, 0);                 // P + 4
  AppendBe32(file, 16);                // P + 8: d0, the group at P + 16
  AppendBe32(file, 0);                 // P + 12: entry 1 is empty
  Append(file, FillerWords(2, 0x50));  // P + 16: the group
  AppendBe32(file, 16);                // the cel's offset from the group
  AppendBe32(file, 0);
  Append(file, cel);  // P + 32
  t.packet(file);
  // Texture 1's entry is empty, so entry 0's group at 36 is used. Its word at group + 8 (offset
  // 44) leads 16 bytes on, to the cel at 52, which runs to the end of the file.
  CutSceneryCel(*t.run, 1);
  CutSceneryCel(*t.run, 0);
  EXPECT_EQ(t.bytes("ThreeDOSceneryTextures/Tex1"), cel);
  // Texture 0 takes P = 20 as its group. The word at 28 leads 16 bytes on, to offset 36, and the
  // cut stops before the tag at 52, so it does not begin with "CCB ".
  EXPECT_EQ(t.bytes("ThreeDOSceneryTextures/Tex0"), Slice(file, 36, 52));
}

TEST(CutObjectCel, TableEntryGivesTheCel) {
  TextureRun t;
  PacketBuilder packet;
  const std::vector<uint8_t> cels[] = {PacketCel(4, 4, true, 1), PacketCel(5, 5, true, 2),
                                       PacketCel(6, 6, false, 3)};
  for (const std::vector<uint8_t>& cel : cels) packet.objectCel(cel);
  t.packet(packet.build());
  CutObjectCel(*t.run, 0);  // the word at O + 8
  CutObjectCel(*t.run, 2);  // the word at O + 40; the last cel of the file
  EXPECT_EQ(t.bytes("ThreeDOObjTextures/Tex0"), cels[0]);
  EXPECT_EQ(t.bytes("ThreeDOObjTextures/Tex2"), cels[2]);
  // Only the requested entries are written.
  EXPECT_FALSE(t.exists("ThreeDOObjTextures/Tex1"));
}

TEST(CutTrackCels, OfstPrefixPdatPayloadAndPlut) {
  TextureRun t;
  const std::vector<uint8_t> withOfst = support::ThreeDOTrackCel(true, 6, true, 1);
  const std::vector<uint8_t> withoutPlut = support::ThreeDOTrackCel(false, 5, false, 2);
  const std::vector<uint8_t> backToBack = support::ThreeDOTrackCel(false, 3, false, 3);
  const std::vector<uint8_t> last = support::ThreeDOTrackCel(false, 2, true, 4);
  std::vector<uint8_t> noPdat = TagBytes("CCB ");
  // A cel with no PDAT: the tag plus 75 words.
  Append(noPdat, FillerWords(75, 0x100));

  // Nine leading words hold no tag, so the first cut starts at the OFST word.
  std::vector<uint8_t> track = FillerWords(9, 0x200);
  Append(track, withOfst);
  Append(track, FillerWords(3, 0x300));
  Append(track, withoutPlut);
  Append(track, FillerWords(1, 0x400));  // dropped in place of a "PLUT"
  Append(track, backToBack);  // no "PLUT": the next cel's "CCB " follows the payload at once
  Append(track, last);
  Append(track, noPdat);
  t.run->TrackFile = track;
  CutTrackCels(*t.run);

  EXPECT_EQ(Slice(t.bytes("TRDKcels3DO/TRKD0"), 0, 4), TagBytes("OFST"));
  // The three filler words after this cel are not part of the cut.
  EXPECT_EQ(t.bytes("TRDKcels3DO/TRKD0"), withOfst);
  // The word after the pixel data sits where a PLUT would and is left out.
  EXPECT_EQ(t.bytes("TRDKcels3DO/TRKD1"), withoutPlut);
  EXPECT_EQ(t.bytes("TRDKcels3DO/TRKD2"), backToBack);
  EXPECT_EQ(t.bytes("TRDKcels3DO/TRKD3"), last);
  // Without a PDAT the cut keeps the tag and 70 words, though 75 follow.
  EXPECT_EQ(t.bytes("TRDKcels3DO/TRKD4"), Slice(noPdat, 0, 4 + 70 * 4));
  EXPECT_FALSE(t.exists("TRDKcels3DO/TRKD5"));
}

TEST(CutTrackCels, TrackWithoutCelsCreatesNothing) {
  TextureRun t;
  // Three hundred words counting up from 0x10 hold no tag.
  t.run->TrackFile = FillerWords(300, 0x10);
  CutTrackCels(*t.run);
  EXPECT_FALSE(t.exists("TRDKcels3DO/TRKD0"));
}

TEST(CutTrackCels, CelsCutShortByTheEndOfTheFileKeepWhatIsThere) {
  const std::vector<uint8_t> cel = support::ThreeDOTrackCel(true, 6, true, 1);
  // The prefix lengths are 28, 60, 24 + 80 + 8 + 12 = 124, and one word short of the whole cel.
  // Each length gets a fresh run, so earlier cuts do not remain.
  for (size_t length : {size_t{28}, size_t{60}, size_t{24 + 80 + 8 + 12}, cel.size() - 4}) {
    SCOPED_TRACE(length);
    TextureRun t;
    t.run->TrackFile = Slice(cel, 0, length);
    CutTrackCels(*t.run);
    // The cut is the whole prefix, with nothing added.
    EXPECT_EQ(t.bytes("TRDKcels3DO/TRKD0"), Slice(cel, 0, length));
  }
}

// A model texture area at the packet's model block with records for textures 0 to 3.
struct ModelPacket {
  std::vector<uint8_t> file;
  // The model block's offset in the packet, passed to BuildModelCel as the base of the texture
  // records.
  uint64_t tailBase = 0;
  std::vector<uint8_t> pixels, colours;
};

ModelPacket BuildModelPacket() {
  ModelPacket model;
  // 64 * 64 = 4096 pixel bytes of i * 13 modulo 256, and 64 palette bytes from 0xA0 to 0xDF.
  for (size_t i = 0; i < 4096; ++i) model.pixels.push_back(static_cast<uint8_t>(i * 13));
  for (size_t i = 0; i < 64; ++i) model.colours.push_back(static_cast<uint8_t>(0xA0 + i));
  support::TextureArea area;
  area.records.push_back(support::PacketTextureRecord(2, 2, {1, 2, 3, 4}, model.colours));
  area.records.push_back(support::PacketTextureRecord(64, 64, model.pixels, model.colours));
  // Record 2 is built with size 10 and no pixels.
  area.records.push_back(support::PacketTextureRecordSized(10, 3, 1, {}, model.colours));
  area.records.push_back(support::PacketTextureRecord(4, 1, {9, 9, 9, 9}, model.colours));
  PacketBuilder packet;
  packet.modelBlock(area.build());
  model.file = packet.build();
  model.tailBase = packet.modelBlockOffset();
  return model;
}

TEST(BuildModelCel, CelFileFromTheTextureRecord) {
  TextureRun t;
  const ModelPacket model = BuildModelPacket();
  t.packet(model.file);
  BuildModelCel(*t.run, model.tailBase, 1, false);

  std::vector<uint8_t> expected = TagBytes("CCB ");
  // The CCB chunk is 80 bytes long.
  AppendBe32(expected, 80);
  AppendBe32(expected, 0);
  AppendBe32(expected, 0x00400000);
  expected.resize(64, 0);
  AppendBe32(expected, 0x34D34924);
  AppendBe32(expected, 0);
  // Both closing words are 64, the sides of record 1.
  AppendBe32(expected, 64);
  AppendBe32(expected, 64);
  Append(expected, TagBytes("PDAT"));
  Append(expected, {0x00, 0x00, 0x10, 0x08});  // 4112 - 16 + 8
  Append(expected, model.pixels);
  Append(expected, TagBytes("PLUT"));
  // The PLUT size is 76: 8 header bytes, a count word and 64 colour bytes. The count 32 is 64
  // bytes at 2 bytes per colour.
  AppendBe32(expected, 76);
  AppendBe32(expected, 32);
  Append(expected, model.colours);
  // In total 80 + 4104 + 76 = 4260 bytes.
  EXPECT_EQ(t.bytes("ThreeDO3DobjTextures/Tex1"), expected);
}

TEST(BuildModelCel, SecondSetNameAndRecordsBelowSixteenBytes) {
  TextureRun t;
  const ModelPacket model = BuildModelPacket();
  t.packet(model.file);
  BuildModelCel(*t.run, model.tailBase, 3, true);
  BuildModelCel(*t.run, model.tailBase, 2, false);
  // With second set to true, the file goes under the subdirectory 2 and is named Tex1140, not
  // Tex3.
  const std::vector<uint8_t> second = t.bytes("ThreeDO3DobjTextures/2/Tex1140");
  // An 80-byte CCB chunk, a PDAT header of 8 plus the 4 pixels, and a PLUT header of 12 plus 64
  // colours.
  ASSERT_EQ(second.size(), 88u + 4 + 12 + 64);
  EXPECT_EQ(Slice(second, 88, 92), (std::vector<uint8_t>{9, 9, 9, 9}));
  // Size 10: no pixel data; the colours follow 16 bytes after the record header.
  const std::vector<uint8_t> small = t.bytes("ThreeDO3DobjTextures/Tex2");
  ASSERT_EQ(small.size(), 88u + 12 + 64);
  // Offset 84 is the PDAT size word: 8, its header alone.
  EXPECT_EQ(Be32At(small, 84), 8u);
  EXPECT_EQ(Slice(small, 100, 164), model.colours);
}

TEST(CelCutOut, MissingOrDamagedPacketFileCutsNothingItCannotReach) {
  TextureRun t;
  // With no packet file, none of the cutters writes anything.
  CutAllPacketCels(*t.run);
  CutObjectCel(*t.run, 0);
  CutSceneryCel(*t.run, 1);
  BuildModelCel(*t.run, 0, 0, false);
  EXPECT_FALSE(t.exists("Textures3DO/Tex0"));
  EXPECT_FALSE(t.exists("ThreeDOObjTextures/Tex0"));
  EXPECT_FALSE(t.exists("ThreeDOSceneryTextures/Tex1"));
  EXPECT_FALSE(t.exists("ThreeDO3DobjTextures/Tex0"));
  EXPECT_FALSE(ReadPacketHeader(*t.run));

  // Every prefix of a complete packet file: whatever lies inside is cut, nothing outside is read.
  PacketBuilder packet;
  packet.sceneryCel(PacketCel(2, 2, true, 1)).sceneryCel(PacketCel(2, 2, true, 2));
  packet.objectCel(PacketCel(2, 2, false, 3));
  support::TextureArea area;
  area.records.push_back(
      support::PacketTextureRecord(2, 2, {1, 2, 3, 4}, std::vector<uint8_t>(64, 7)));
  packet.modelBlock(area.build());
  const std::vector<uint8_t> file = packet.build();
  // Steps of 3 bytes end prefixes both on and off the word grid; the loop makes no checks of its
  // own.
  for (size_t length = 0; length <= file.size(); length += 3) {
    t.packetInMemory(Slice(file, 0, length));
    CutAllPacketCels(*t.run);
    CutObjectCel(*t.run, 0);
    // Indices 40000, 1000 and -5 lie outside every table.
    CutObjectCel(*t.run, 40000);
    CutSceneryCel(*t.run, 1);
    CutSceneryCel(*t.run, 1000);
    BuildModelCel(*t.run, packet.modelBlockOffset(), 0, false);
    BuildModelCel(*t.run, packet.modelBlockOffset(), -5, false);
  }
  t.packet(file);
  t.restart();
  const std::optional<PacketHeader> header = ReadPacketHeader(*t.run);
  ASSERT_TRUE(header);
  // The header read back gives the offsets PacketBuilder placed.
  EXPECT_EQ(header->sceneryCelDirectory, packet.sceneryDirectoryOffset());
  EXPECT_EQ(header->objectCelTable, packet.objectTableOffset());
  EXPECT_EQ(header->modelBlock, packet.modelBlockOffset());
}

}  // namespace
}  // namespace trackloom
