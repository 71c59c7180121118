/*
 * Tests reading and extracting BIG archives. Probing a file fills a BigArchiveState: its items
 * list starts with the directory item (kind 0), followed by one item per entry. Extraction writes
 * those items into an "ext_" folder beside the archive. The order of calls is reset, probe, then
 * extract, and extraction needs a state that an earlier successful probe left ready. The cases
 * cover the strict directory check, name padding, overlapping entries, re-extraction, failures
 * while writing or reading, and the block array that holds the items.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/big_archive.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/faulty_source.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;

// Builds filler in which byte i is seed + 31 * i, kept to 8 bits. With seed 3 that gives 3, 34,
// 65, ..., so bytes taken from the wrong offset show up as a content mismatch.
std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(seed + i * 31);
  return out;
}

// Resets a fresh state before probing, so each probe starts from the cleared values that
// ResetBigArchive sets, and returns the result by value.
BigArchiveState Probed(const std::string& path) {
  BigArchiveState archive;
  ResetBigArchive(archive);
  ProbeBigArchive(archive, path);
  return archive;
}

// Sorted because directory_iterator gives no fixed order, so the result can be compared with
// literal lists.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BigArchive, SmallestArchiveExtractsItsDirectoryAndAnEmptyFile) {
  support::FixtureFolder folder;
  // n = 1, three zero words, one entry of size 0 at offset 28: 28 bytes in all.
  const std::vector<uint8_t> file = support::BigDirectory(1, {{0, 0, 28}});
  ASSERT_EQ(file.size(), 28u);
  const std::string path = folder.write("SOUND.BIG", file);
  const BigArchiveState archive = Probed(path);
  ASSERT_TRUE(archive.ready);
  EXPECT_TRUE(archive.recognised);
  EXPECT_EQ(archive.state, 0);
  EXPECT_EQ(archive.archiveName, "SOUND.BIG");
  // Count is n + 1 because the directory is an item of its own. Its size, 28, is the 16-byte
  // header plus one 12-byte entry.
  ASSERT_EQ(archive.items.Count(), 2u);
  EXPECT_EQ(archive.items[0].kind, 0);
  EXPECT_EQ(archive.items[0].size, 28u);

  const BigExtractSummary summary = ExtractBigArchive(archive, path);
  EXPECT_TRUE(summary.attempted);
  EXPECT_EQ(summary.itemsWritten, 2u);
  const fs::path target = folder.path() / "ext_SOUND.BIG";
  EXPECT_EQ(fs::path(summary.folder), target);
  // Entries are named by their index plus ".big", and the directory is named after the archive
  // plus ".bigh".
  EXPECT_EQ(FolderNames(target), (std::vector<std::string>{"0.big", "SOUND.BIG.bigh"}));
  EXPECT_EQ(support::ReadWholeFile((target / "SOUND.BIG.bigh").string()), file);
  EXPECT_EQ(fs::file_size(target / "0.big"), 0u);
}

TEST(BigArchive, StrictDirectoryCheck) {
  const std::vector<uint8_t> smallest = support::BigDirectory(1, {{0, 0, 28}});
  std::vector<uint8_t> twoEntries = smallest;
  // Byte 3 holds n. Two entries need 16 + 2 * 12 = 40 bytes, more than the file has.
  twoEntries[3] = 2;  // needs 40 bytes
  std::vector<uint8_t> nonZeroWord = smallest;
  nonZeroWord[11] = 1;
  // Entry of 4 bytes at offset 28, which ends exactly at the padded 32-byte end of the file. The
  // next case is one byte longer and ends at 33.
  std::vector<uint8_t> withData = support::BigDirectory(1, {{0, 4, 28}});
  withData.resize(32, 9);
  std::vector<uint8_t> oneTooLong = support::BigDirectory(1, {{0, 5, 28}});
  oneTooLong.resize(32, 9);
  // 0xFFFFFFFC + 8 wraps to 4 in 32 bits, so a sum kept in 32 bits would pass the end check.
  std::vector<uint8_t> wrappingOffset = support::BigDirectory(1, {{0, 8, 0xFFFFFFFC}});
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    bool archive;
  } cases[] = {
      {"28 bytes, n = 1", smallest, true},
      {"n = 2 in 28 bytes", twoEntries, false},
      {"n = 0", support::BigDirectory(0, {}), false},
      {"a non-zero word", nonZeroWord, false},
      {"entry ends at the file's end", withData, true},
      {"entry one byte too long", oneTooLong, false},
      {"offset + size past 2^32", wrappingOffset, false},
      {"shorter than a header", {0, 0, 0, 1}, false},
      {"empty", {}, false},
  };
  support::FixtureFolder folder;
  for (const auto& c : cases) {
    const BigArchiveState archive = Probed(folder.write("a.big", c.file));
    EXPECT_EQ(archive.ready, c.archive) << c.name;
    EXPECT_EQ(archive.recognised, c.archive) << c.name;
    EXPECT_EQ(archive.state, c.archive ? 0 : -1) << c.name;
    // A rejected probe leaves no partial item list.
    EXPECT_EQ(archive.items.Count(), c.archive ? 2u : 0u) << c.name;  // all or nothing
  }
}

TEST(BigArchive, NamesArePaddedToTheDigitsOfTheCount) {
  const struct {
    uint32_t count;
    const char* first;
    const char* last;
  } cases[] = {{7, "0.big", "6.big"},
               {10, "00.big", "09.big"},
               {100, "000.big", "099.big"},
               {120, "000.big", "119.big"}};
  support::FixtureFolder folder;
  for (const auto& c : cases) {
    std::vector<std::vector<uint8_t>> files(c.count, std::vector<uint8_t>{1});
    const BigArchiveState archive = Probed(folder.write("n.big", support::BuildBig(files)));
    // Item 0 is the directory, so the entries sit at 1..count. Their names pad to the digit count
    // of count itself: 10 gives two digits, and 100 or 120 give three.
    ASSERT_EQ(archive.items.Count(), c.count + 1u);
    EXPECT_EQ(archive.items[1].name, c.first);
    EXPECT_EQ(archive.items[c.count].name, c.last);
    EXPECT_EQ(archive.items[c.count].kind, 1);
  }
}

TEST(BigArchive, ExtractsOverlappingEntriesInAnyOrderAndOverwritesOnASecondRun) {
  support::FixtureFolder folder;
  // Entry 0 spans several copy blocks; entry 1 lies before it and overlaps it.
  const std::vector<uint8_t> data = Bytes(5000, 3);
  // Entry 0 is 4500 bytes at offset 100. Entry 1 is 200 bytes at offset 40, so it covers the end
  // of the 40-byte directory and the start of entry 0.
  std::vector<uint8_t> file = support::BigDirectory(2, {{1, 4500, 100}, {2, 200, 40}});
  file.resize(100, 0);
  file.insert(file.end(), data.begin(), data.end());
  const std::string path = folder.write("MUSIC.BIG", file);

  const fs::path target = folder.path() / "ext_MUSIC.BIG";
  fs::create_directories(target);
  // A 9000-byte file must end up at 4500 bytes, so extraction has to truncate the file rather than
  // write over the front of it.
  folder.write("ext_MUSIC.BIG/0.big", Bytes(9000, 1));  // a longer leftover is replaced

  // The second run finds every output file present and must give the same contents.
  for (int run = 0; run < 2; ++run) {
    const BigArchiveState archive = Probed(path);
    ASSERT_TRUE(archive.ready);
    EXPECT_EQ(ExtractBigArchive(archive, path).itemsWritten, 3u);
    EXPECT_EQ(support::ReadWholeFile((target / "0.big").string()),
              std::vector<uint8_t>(file.begin() + 100, file.begin() + 4600));
    EXPECT_EQ(support::ReadWholeFile((target / "1.big").string()),
              std::vector<uint8_t>(file.begin() + 40, file.begin() + 240));
    EXPECT_EQ(support::ReadWholeFile((target / "MUSIC.BIG.bigh").string()),
              std::vector<uint8_t>(file.begin(), file.begin() + 40));
  }
}

// An item that cannot be put in place (its name is taken by a folder) is counted as skipped with
// the reason, leaves no temporary file, and the other items are still written.
TEST(BigArchive, AnItemThatCannotBeWrittenIsReportedAndTheRestExtracted) {
  support::FixtureFolder folder;
  std::vector<uint8_t> file = support::BigDirectory(2, {{1, 10, 40}, {2, 20, 50}});
  file.resize(70, 7);
  const std::string path = folder.write("VOICE.BIG", file);
  const fs::path target = folder.path() / "ext_VOICE.BIG";
  // A non-empty folder holds the name of 0.big, so that item cannot be put in place.
  fs::create_directories(target / "0.big" / "inside");

  const BigArchiveState archive = Probed(path);
  ASSERT_TRUE(archive.ready);
  const BigExtractSummary summary = ExtractBigArchive(archive, path);
  EXPECT_EQ(summary.itemsWritten, 2u);
  EXPECT_EQ(summary.itemsSkipped, 1u);
  ASSERT_EQ(summary.failures.size(), 1u);
  EXPECT_NE(summary.failures[0].find("0.big: "), std::string::npos) << summary.failures[0];
  EXPECT_TRUE(fs::is_directory(target / "0.big" / "inside"));
  EXPECT_EQ(support::ReadWholeFile((target / "1.big").string()),
            std::vector<uint8_t>(file.begin() + 50, file.begin() + 70));
  // Only these three names remain, so no temporary file is left behind for the failed item.
  EXPECT_EQ(FolderNames(target), (std::vector<std::string>{"0.big", "1.big", "VOICE.BIG.bigh"}));
}

// An item the archive cannot give whole (a read error, or a file shortened since the probe) is not
// written: no file, nothing temporary, the reason named; the items before it are written.
TEST(BigArchive, AnItemCutShortByItsSourceIsNotWritten) {
  // Entry 0 is 10 bytes at 40, and entry 1 is 4000 bytes at 50. The source claims 4050 bytes but
  // can deliver only the first 1000.
  std::vector<uint8_t> file = support::BigDirectory(2, {{1, 10, 40}, {2, 4000, 50}});
  file.resize(4050, 7);
  const std::vector<uint8_t> firstPart(file.begin(), file.begin() + 1000);
  for (const auto fault :
       {support::FaultySource::Fault::EndsEarly, support::FaultySource::Fault::ReadError}) {
    support::FixtureFolder folder;
    const support::FaultySource source(firstPart, file.size(), fault);
    BigArchiveState archive;
    // The 40-byte directory lies within the readable part, so reading the directory succeeds.
    ASSERT_TRUE(ReadBigArchive(archive, source, "CUT.BIG"));
    const fs::path target = folder.path() / "ext_CUT.BIG";
    const BigExtractSummary summary = ExtractBigItems(archive, source, target.string());
    EXPECT_EQ(summary.itemsWritten, 2u);
    EXPECT_EQ(summary.itemsSkipped, 1u);
    ASSERT_EQ(summary.failures.size(), 1u);
    // The read stops at byte 1000, which gives 1000 - 50 = 950 of entry 1's 4000 bytes. The
    // directory and 0.big were written before it.
    EXPECT_EQ(summary.failures[0], (target / "1.big").string() + ": " +
                                       (fault == support::FaultySource::Fault::EndsEarly
                                            ? "cut short: 950 of 4000 bytes"
                                            : "Input/output error at offset 1000"));
    EXPECT_EQ(FolderNames(target), (std::vector<std::string>{"0.big", "CUT.BIG.bigh"}));
  }
}

TEST(BigArchive, NothingHappensWithoutASuccessfulProbe) {
  support::FixtureFolder folder;
  const std::string path = folder.write("x.big", {1, 2, 3});
  BigArchiveState archive = Probed(path);
  // Three bytes cannot hold a header, so extraction is not attempted and no folder is created.
  EXPECT_FALSE(ExtractBigArchive(archive, path).attempted);
  EXPECT_FALSE(fs::exists(folder.path() / "ext_x.big"));

  // A probe of a file that cannot be opened leaves the last probe's result.
  const std::string good = folder.write("good.big", support::BuildBig({{1, 2}}));
  archive = Probed(good);
  // The failed open keeps the earlier good probe's state and name.
  ProbeBigArchive(archive, folder.file("missing.big"));
  EXPECT_TRUE(archive.ready);
  EXPECT_EQ(archive.archiveName, "good.big");

  ResetBigArchive(archive);
  EXPECT_FALSE(archive.ready);
  EXPECT_EQ(archive.state, -1);
  EXPECT_EQ(archive.items.Count(), 0u);
  EXPECT_TRUE(archive.archiveName.empty());
}

TEST(BigArchive, DynamicArrayKeepsElementsInPlace) {
  USSR_CSDinamic_Array items;
  std::vector<const archdata*> addresses;
  for (int i = 0; i < 200; ++i) addresses.push_back(&items.Add({i, 0, 1, std::to_string(i)}));
  // Adding 200 items gives 4 blocks. Each address taken at Add must still be valid after later
  // blocks are added.
  EXPECT_EQ(items.BlockCount(), 4u);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(&items[static_cast<size_t>(i)], addresses[static_cast<size_t>(i)]);
    ASSERT_EQ(items[static_cast<size_t>(i)].offset, i);
  }
  items.Clear();
  EXPECT_EQ(items.Count(), 0u);
  // Clear sets the count to zero but keeps the blocks, so the next Add reuses the first slot and
  // no new block appears.
  EXPECT_EQ(&items.Add({7, 0, 1, "x"}), addresses[0]);  // blocks are reused
  EXPECT_EQ(items.BlockCount(), 4u);
}

}  // namespace
}  // namespace lanternfish
