// The disc reader on images laid out by the builder: the tree with hand-worked blocks and
// offsets, long directories, copies, raw sectors, damaged and crafted layouts, and extraction.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/opera_disc.h"
#include "support/big_builder.h"
#include "support/bytes.h"
#include "support/disc_builder.h"
#include "support/scratch.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using support::DiscFile;
using support::DiscFolder;
using support::DiscNode;
using support::DiscRecipe;
using support::PatternBytes;

// Exercises the disc reader on images made by support::BuildDisc, whose recipes fix every block
// and entry offset so the expected numbers can be worked by hand. Each test builds an image, opens
// it from memory, then queries the entry list, find, openFile and the problems list, or hands the
// opened disc to ExtractDisc. The helpers here wrap that API: OpenBytes yields null for a refused
// image, and FileBytes folds a missing path, a directory and an unreadable entry into an empty
// result. Damaged layouts are made by patching fields of a built image with support::Put32.
std::unique_ptr<DiscImage> OpenBytes(const std::vector<uint8_t>& image) {
  // Open takes shared ownership of its source, so the memory source is handed over as a shared
  // pointer.
  return DiscImage::Open(std::shared_ptr<const ByteSource>(MemorySource(image)));
}

std::vector<uint8_t> ReadAll(const ByteSource& source) {
  std::vector<uint8_t> bytes(static_cast<size_t>(source.size()));
  // A failed read yields an empty vector, so callers cannot tell it apart from an empty file.
  if (!source.read(0, bytes)) bytes.clear();
  return bytes;
}

std::vector<uint8_t> FileBytes(const DiscImage& disc, const std::string& path) {
  const DiscEntry* entry = disc.find(path);
  if (entry == nullptr) return {};
  // openFile returns null for directories and for entries lying outside the image, both of which
  // come back empty here.
  const std::unique_ptr<ByteSource> source = disc.openFile(*entry);
  return source ? ReadAll(*source) : std::vector<uint8_t>{};
}

std::vector<std::string> Paths(const DiscImage& disc) {
  std::vector<std::string> paths;
  // Paths keep the reader's order: each folder comes before its own children, which is the order
  // the tests compare against.
  for (const DiscEntry& entry : disc.entries()) paths.push_back(entry.path);
  return paths;
}

bool HasProblem(const DiscImage& disc, const std::string& text) {
  // The whole problem text must match, not just part of it.
  return std::any_of(disc.problems().begin(), disc.problems().end(),
                     [&](const std::string& problem) { return problem == text; });
}

// Label in block 0, root in 1, Art in 2, Art/logo.cel (3,000 bytes: 2 blocks) at 3 and its second
// copy at 5, readme at 7: 8 blocks.
DiscRecipe SmallDisc() {
  DiscRecipe recipe;
  recipe.volumeName = "SAMPLE";
  recipe.root = {DiscFolder("Art", {DiscFile("logo.cel", PatternBytes(3000, 1), 2)}),
                 DiscFile("readme", PatternBytes(10, 2))};
  recipe.root[0].children[0].type = "cel ";
  return recipe;
}

TEST(DiscImage, SmallDiscGivesItsLabelAndTree) {
  const support::BuiltDisc built = support::BuildDisc(SmallDisc());
  // Eight blocks of 2,048 bytes each, as worked out in the comment above SmallDisc.
  ASSERT_EQ(built.image.size(), 8u * 2048);
  // The root's entries start after the 20-byte header of block 1; Art's entry is 68 + 4 bytes.
  EXPECT_EQ(built.entryOffset.at("Art"), 2048u + 20);
  // readme follows Art's 72-byte entry: 2,048 + 20 + 72 = 2,140.
  EXPECT_EQ(built.entryOffset.at("readme"), 2048u + 20 + 72);
  // logo.cel is the first entry in Art's block 2: 2 × 2,048 + 20 = 4,116.
  EXPECT_EQ(built.entryOffset.at("Art/logo.cel"), 2u * 2048 + 20);

  const auto disc = OpenBytes(built.image);
  ASSERT_TRUE(disc);
  // Cooked means bare 2,048-byte blocks, as opposed to the raw 2,352-byte sectors tested below.
  EXPECT_EQ(disc->layout(), DiscLayout::Cooked);
  EXPECT_EQ(disc->label().volumeName, "SAMPLE");
  EXPECT_EQ(disc->label().commentary, "synthetic disc");
  EXPECT_EQ(disc->label().blockCount, 8u);
  EXPECT_EQ(disc->imageBlocks(), 8u);
  EXPECT_TRUE(disc->problems().empty());
  EXPECT_FALSE(disc->damaged());

  const std::vector<DiscEntry>& entries = disc->entries();
  ASSERT_EQ(entries.size(), 3u);
  struct Expected {
    const char* path;
    bool directory;
    const char* type;
    uint32_t byteCount, blockCount, block, copies;
    int parent;
  };
  // A parent of -1 marks a root entry; logo.cel's parent 0 is Art's index in the entry list, and
  // readme, having no type set, reads back with an empty type.
  const Expected expected[] = {{"Art", true, "*dir", 2048, 1, 2, 1, -1},
                               {"Art/logo.cel", false, "cel ", 3000, 2, 3, 2, 0},
                               {"readme", false, "", 10, 1, 7, 1, -1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(entries[i].path, expected[i].path);
    EXPECT_EQ(entries[i].directory, expected[i].directory);
    EXPECT_STREQ(entries[i].type, expected[i].type);
    EXPECT_EQ(entries[i].byteCount, expected[i].byteCount);
    EXPECT_EQ(entries[i].blockCount, expected[i].blockCount);
    EXPECT_EQ(entries[i].block, expected[i].block);
    EXPECT_EQ(entries[i].copies, expected[i].copies);
    EXPECT_EQ(entries[i].parent, expected[i].parent);
    EXPECT_TRUE(entries[i].readable);
  }
  EXPECT_EQ(entries[1].flags, 2u | 0x80000000u | 0x40000000u);
  EXPECT_EQ(FileBytes(*disc, "Art/logo.cel"), PatternBytes(3000, 1));
  EXPECT_EQ(FileBytes(*disc, "readme"), PatternBytes(10, 2));
  // Lookups ignore case and surrounding slashes, as the disc's own do.
  EXPECT_EQ(disc->find("/ART/Logo.CEL/"), &entries[1]);
  EXPECT_EQ(disc->find("Art/nothing"), nullptr);
  // A directory has no byte source of its own.
  EXPECT_EQ(disc->openFile(entries[0]), nullptr);
}

TEST(DiscImage, LongDirectoryGoesOnInItsSecondBlock) {
  // 40 entries of 72 bytes: 28 fill a block's 2,028 bytes, the other 12 go into the second.
  std::vector<DiscNode> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back(
        DiscFile("f" + std::to_string(100 + i), PatternBytes(5, static_cast<uint8_t>(i))));
  }
  DiscRecipe recipe;
  recipe.root = {DiscFolder("Long", files)};
  const support::BuiltDisc built = support::BuildDisc(recipe);
  // Long occupies blocks 2 and 3; the files follow from block 4, one block each.
  EXPECT_EQ(built.blockCountOf.at("Long"), 2u);
  // f128 is the 29th file, so it opens Long's second block (block 3) just after that block's
  // 20-byte header.
  EXPECT_EQ(built.entryOffset.at("Long/f128"), 3u * 2048 + 20);

  const auto disc = OpenBytes(built.image);
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->entries().size(), 41u);
  // Index 29 rather than 28, because entry 0 is Long itself.
  const DiscEntry& first = disc->entries()[29];  // the first entry of the second block
  EXPECT_EQ(first.path, "Long/f128");
  // Files start at block 4, one block each, so the 29th file (zero-based 28) sits at 4 + 28 = 32.
  EXPECT_EQ(first.block, 4u + 28);
  EXPECT_EQ(disc->entries()[40].path, "Long/f139");
  EXPECT_EQ(FileBytes(*disc, "Long/f139"), PatternBytes(5, 39));
  EXPECT_TRUE(disc->problems().empty());
}

TEST(DiscImage, CopyOutsideTheImageFallsBackToTheNextCopy) {
  DiscRecipe recipe;
  recipe.rootCopies = 2;
  recipe.root = {DiscFile("two", PatternBytes(5000, 9), 3),
                 DiscFolder("Dir", {DiscFile("in", {7})})};
  // "two" holds 5,000 bytes (3 blocks) in 3 copies; its first copy's block is recorded far past
  // the image end.
  recipe.root[0].firstCopyBlock = 900000;
  recipe.root[1].copies = 2;
  // Dir's first copy is likewise recorded outside the image, so its second copy at block 4 must be
  // used.
  recipe.root[1].firstCopyBlock = 0x7FFFFFFF;
  support::BuiltDisc built = support::BuildDisc(recipe);
  // The root's first copy moved off the disc too: the label's second copy is read.
  support::Put32(built.image, 100, 800000, true);
  const auto disc = OpenBytes(built.image);
  ASSERT_TRUE(disc);
  EXPECT_EQ(Paths(*disc), (std::vector<std::string>{"two", "Dir", "Dir/in"}));
  // Layout: root 1 and 2, Dir 3 and 4, Dir/in... files after the directories: two at 5 (3 blocks
  // per copy: 5, 8, 11), in at 14. The first copy is skipped, the second (8) read.
  EXPECT_EQ(disc->find("two")->block, 8u);
  EXPECT_EQ(disc->find("Dir")->block, 4u);
  EXPECT_EQ(FileBytes(*disc, "two"), PatternBytes(5000, 9));
  EXPECT_EQ(FileBytes(*disc, "Dir/in"), std::vector<uint8_t>{7});
  EXPECT_TRUE(disc->problems().empty());
}

TEST(DiscImage, RawImageReadsAsItsCookedTwin) {
  DiscRecipe recipe = SmallDisc();
  std::vector<DiscNode> files;
  for (int i = 0; i < 30; ++i)
    files.push_back(DiscFile("n" + std::to_string(i), PatternBytes(i * 700, 3)));
  recipe.root.push_back(DiscFolder("Many", files));
  const support::BuiltDisc built = support::BuildDisc(recipe);
  const std::vector<uint8_t> raw = support::RawSectors(built.image);
  // Each 2,048-byte block becomes a 2,352-byte sector, so the image grows by 2,352 / 2,048.
  ASSERT_EQ(raw.size(), built.image.size() / 2048 * 2352);
  // The sector address of block 0 is 00:02:00 (150 frames in), of block 75 00:03:00.
  EXPECT_EQ(raw[12], 0x00);
  EXPECT_EQ(raw[13], 0x02);
  EXPECT_EQ(raw[75 * 2352 + 13], 0x03);

  const auto cooked = OpenBytes(built.image);
  const auto twin = OpenBytes(raw);
  ASSERT_TRUE(cooked && twin);
  EXPECT_EQ(twin->layout(), DiscLayout::Raw);
  EXPECT_EQ(twin->imageBlocks(), cooked->imageBlocks());
  EXPECT_EQ(Paths(*twin), Paths(*cooked));
  for (const DiscEntry& entry : cooked->entries()) {
    if (entry.directory) continue;
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(FileBytes(*twin, entry.path), FileBytes(*cooked, entry.path));
  }
  // A read that starts inside a sector and crosses several keeps to the data bytes.
  const auto source = twin->openFile(*twin->find("Many/n29"));
  std::vector<uint8_t> middle(9000);
  ASSERT_TRUE(source->read(1000, middle));
  const std::vector<uint8_t> whole = PatternBytes(29 * 700, 3);
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), whole.begin() + 1000));
  // A read that would go 8,990 bytes past the end fails outright rather than returning fewer
  // bytes.
  EXPECT_FALSE(source->read(whole.size() - 10, middle));
}

TEST(DiscImage, WhatIsNoDiscImageIsRefused) {
  const std::vector<uint8_t> good = support::BuildDisc(SmallDisc()).image;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Seven bytes cannot hold a whole label.
  std::vector<Case> cases = {{"empty", {}}, {"short label", {1, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 1}}};
  cases.push_back({"no label", std::vector<uint8_t>(8192, 0)});
  std::vector<uint8_t> wrongSize = good;
  // Offset 76 of the label holds the block size; only 2,048 is accepted.
  support::Put32(wrongSize, 76, 512, true);
  cases.push_back({"block size 512", wrongSize});
  std::vector<uint8_t> rootOutside = good;
  // Block 8 is one past the last block of an eight-block image.
  support::Put32(rootOutside, 100, 8, true);
  cases.push_back({"root outside", rootOutside});
  std::vector<uint8_t> modeTwo = support::RawSectors(good);
  // Byte 15 of a raw sector holds its mode; only mode 1 sectors are read.
  modeTwo[15] = 2;
  cases.push_back({"raw mode 2", modeTwo});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(OpenBytes(c.bytes));
  }
  EXPECT_TRUE(DiscImage::Sniff(*MemorySource(good)));
  // Sniff refuses the wrong block size just as Open does.
  EXPECT_FALSE(DiscImage::Sniff(*MemorySource(wrongSize)));
}

// The reason tells a file of another kind from a disc whose label points nowhere readable.
TEST(DiscImage, ARefusedImageSaysWhy) {
  std::vector<uint8_t> rootOutside = support::BuildDisc(SmallDisc()).image;
  support::Put32(rootOutside, 100, 8, true);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {{"no label", std::vector<uint8_t>(8192, 0), kNotDiscImage},
               {"root outside", rootOutside, kDiscWithoutRoot}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Read returns a Result, which carries the refusal reason that Open drops.
    const Result<std::unique_ptr<DiscImage>> disc =
        DiscImage::Read(std::shared_ptr<const ByteSource>(MemorySource(c.bytes)));
    ASSERT_FALSE(disc);
    EXPECT_EQ(disc.reason(), c.reason);
  }
}

struct NameCase {
  std::string stored;
  std::string safe;
};

TEST(DiscImage, NamesAreMadeSafeComponents) {
  const std::string full(32, 'N');
  // Slashes, backslashes and colons become "_", as does each dot of "." and "..". The empty name
  // also becomes "_", which collides with the result for ".", so it gets the suffix "~2". Control
  // bytes and bytes above 0x7E become "_", and a full 32-character name is kept whole.
  const NameCase cases[] = {{"../../x", ".._.._x"},
                            {"/etc/passwd", "_etc_passwd"},
                            {"C:\\Windows", "C__Windows"},
                            {"..", "__"},
                            {".", "_"},
                            {"", "_~2"},
                            {std::string("a\x01\x7F\xE9z", 5), "a___z"},
                            {full, full}};
  DiscRecipe recipe;
  for (const NameCase& c : cases) recipe.root.push_back(DiscFile(c.stored, {1, 2, 3}));
  const support::BuiltDisc built = support::BuildDisc(recipe);
  const auto disc = OpenBytes(built.image);
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->entries().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(disc->entries()[i].path, cases[i].safe);
  }
  // Entry 6 is the case with control bytes: the display name shows "?" where its path shows "_".
  EXPECT_EQ(disc->entries()[6].name, "a???z");
  // Renaming alone does not mark the disc damaged.
  EXPECT_FALSE(disc->damaged());
}

TEST(DiscImage, SameNamesInOneFolderAreSuffixedAndReported) {
  DiscRecipe recipe;
  // The file Art clashes with the folder Art, and LOGO.CEL clashes with logo.cel because names are
  // compared without case; once LOGO.CEL is renamed LOGO~2.CEL, the file logo~2.cel clashes with
  // it in turn.
  recipe.root = {DiscFolder("Art", {DiscFile("a", {1})}), DiscFile("Art", {2}),
                 DiscFile("logo.cel", {3}), DiscFile("LOGO.CEL", {4}), DiscFile("logo~2.cel", {5})};
  const auto disc = OpenBytes(support::BuildDisc(recipe).image);
  ASSERT_TRUE(disc);
  EXPECT_EQ(Paths(*disc), (std::vector<std::string>{"Art", "Art/a", "Art~2", "logo.cel",
                                                    "LOGO~2.CEL", "logo~2~2.cel"}));
  // Art at block 1 + 1 = 2; files from 3 on: Art/a 3, Art 4, logo.cel 5, LOGO.CEL 6, logo~2.cel 7.
  EXPECT_TRUE(
      HasProblem(*disc, "Art~2: renamed: a second entry named \"Art\" in this folder (block 4)"));
  // One problem for each of the three renames.
  EXPECT_EQ(disc->problems().size(), 3u);
  // Renamed entries are reported but do not count as damage.
  EXPECT_FALSE(disc->damaged());
  EXPECT_EQ(FileBytes(*disc, "Art~2"), std::vector<uint8_t>{2});
  EXPECT_EQ(FileBytes(*disc, "logo~2~2.cel"), std::vector<uint8_t>{5});
}

TEST(DiscImage, CyclesAreReportedAndNotFollowed) {
  DiscRecipe recipe;
  DiscNode back = DiscFolder("back", {});
  back.sameBlocksAs = "a";  // a folder inside a that names a's own blocks
  DiscNode root = DiscFolder("root", {});
  // An empty name here points the folder at the root's own blocks.
  root.sameBlocksAs = "";
  DiscNode twin = DiscFolder("twin", {});
  twin.sameBlocksAs = "b";  // two entries sharing the same blocks
  recipe.root = {DiscFolder("a", {DiscFile("f", {1}), back}), DiscFolder("b", {DiscFile("g", {2})}),
                 twin, root};
  const support::BuiltDisc built = support::BuildDisc(recipe);
  const auto disc = OpenBytes(built.image);
  ASSERT_TRUE(disc);
  // Each looping folder is listed but not entered, so no entry appears twice.
  EXPECT_EQ(Paths(*disc),
            (std::vector<std::string>{"a", "a/f", "a/back", "b", "b/g", "twin", "root"}));
  // Root 1, a 2, b 3.
  EXPECT_TRUE(
      HasProblem(*disc, "a/back: directory block reached twice (a cycle), not followed (block 2)"));
  EXPECT_TRUE(
      HasProblem(*disc, "twin: directory block reached twice (a cycle), not followed (block 3)"));
  EXPECT_TRUE(
      HasProblem(*disc, "root: directory block reached twice (a cycle), not followed (block 1)"));
  // Unlike renames, a cycle marks the disc damaged.
  EXPECT_TRUE(disc->damaged());
}

TEST(DiscImage, DeepNestingStopsAtItsBound) {
  DiscNode node = DiscFile("bottom", {9});
  // Wraps the file in 100 nested folders, each named "d".
  for (int depth = 0; depth < 100; ++depth) node = DiscFolder("d", {node});
  DiscRecipe recipe;
  recipe.root = {node};
  const auto disc = OpenBytes(support::BuildDisc(recipe).image);
  ASSERT_TRUE(disc);
  // Folders are followed 63 levels below the root; the 64th is listed and not entered.
  EXPECT_EQ(disc->entries().size(), 64u);
  ASSERT_EQ(disc->problems().size(), 1u);
  EXPECT_NE(disc->problems()[0].find(": folders nested deeper than 64, not followed (block "),
            std::string::npos);
  // 64 one-letter components joined by 63 slashes: 64 × 2 − 1 = 127 characters.
  EXPECT_EQ(disc->entries().back().path.size(), 64u * 2 - 1);
}

TEST(DiscImage, BlocksOutsideTheImageAreNamedAndTheRestIsRead) {
  DiscRecipe recipe;
  recipe.root = {DiscFile("gone", PatternBytes(100, 1)), DiscFolder("Lost", {DiscFile("x", {1})}),
                 DiscFile("fine", PatternBytes(100, 2)), DiscFile("tail", PatternBytes(6000, 3))};
  // 4,000,000,000 still fits in an unsigned 32-bit block field but lies far outside the image.
  recipe.root[0].firstCopyBlock = 4000000000u;
  recipe.root[1].firstCopyBlock = 70;
  support::BuiltDisc built = support::BuildDisc(recipe);
  // Root 1, Lost 2, gone 3, x 4, fine 5, tail 6 to 8: the image ends inside tail's last block.
  built.image.resize(8 * 2048 + 100);
  const auto disc = OpenBytes(built.image);
  ASSERT_TRUE(disc);
  // Unreadable entries are still listed, but Lost's child x is not, since Lost's block was never
  // read.
  EXPECT_EQ(Paths(*disc), (std::vector<std::string>{"gone", "Lost", "fine", "tail"}));
  EXPECT_TRUE(HasProblem(*disc, "gone: lies outside the image, not read (block 4000000000)"));
  EXPECT_TRUE(HasProblem(*disc, "Lost: lies outside the image, not read (block 70)"));
  EXPECT_TRUE(
      HasProblem(*disc, "tail: runs past the end of the image, read as far as it goes (block 6)"));
  EXPECT_FALSE(disc->find("gone")->readable);
  // An entry marked unreadable gets no source.
  EXPECT_EQ(disc->openFile(*disc->find("gone")), nullptr);
  EXPECT_EQ(FileBytes(*disc, "fine"), PatternBytes(100, 2));
  const std::vector<uint8_t> tail = FileBytes(*disc, "tail");
  const std::vector<uint8_t> whole = PatternBytes(6000, 3);
  EXPECT_EQ(tail, std::vector<uint8_t>(whole.begin(), whole.begin() + 2 * 2048 + 100));
  EXPECT_TRUE(disc->damaged());
}

TEST(DiscImage, DamagedDirectoryBlocksAreReportedAndSkipped) {
  DiscRecipe recipe;
  recipe.root = {DiscFolder("A", {DiscFile("a1", {1}), DiscFile("a2", {2})}),
                 DiscFolder("B", {DiscFile("b1", {3})}), DiscFolder("C", {DiscFile("c1", {4})}),
                 DiscFolder("D", {DiscFile("d1", {5})})};
  support::BuiltDisc built = support::BuildDisc(recipe);
  // Root 1, A 2, B 3, C 4, D 5.
  std::vector<uint8_t>& image = built.image;
  // Offset 64 of an entry holds its extra-copy count; 1,000 copies make a2's entry run past its
  // block, so a2 is dropped.
  support::Put32(image, built.entryOffset.at("A/a2") + 64, 1000, true);  // copies past the block
  support::Put32(image, 3 * 2048 + 12, 5000, true);  // B's entries end past its block
  support::Put32(image, 4 * 2048 + 16, 4, true);     // C's entries start inside its header
  support::Put32(image, 5 * 2048, 7, true);          // D names a next block it does not have
  support::Put32(image, built.entryOffset.at("D/d1"), 2, true);  // and its entry ends nothing
  const auto disc = OpenBytes(image);
  ASSERT_TRUE(disc);
  // a2 is gone, C lists nothing, and D still yields d1 despite its bad next-block field.
  EXPECT_EQ(Paths(*disc), (std::vector<std::string>{"A", "A/a1", "B", "B/b1", "C", "D", "D/d1"}));
  EXPECT_TRUE(HasProblem(*disc, "A: an entry runs past the end of its directory block (block 2)"));
  EXPECT_TRUE(HasProblem(*disc, "B: directory block's entries end past the block (block 3)"));
  EXPECT_TRUE(HasProblem(*disc, "C: directory block's entries start inside its header (block 4)"));
  // The reported block is D's block 5 plus the named 7, which is 12.
  EXPECT_TRUE(HasProblem(*disc, "D: directory block 7 named past its 1 blocks (block 12)"));
}

TEST(DiscImage, ExtractionWritesTheTreeByteForByteInsideItsFolder) {
  support::FixtureFolder folder;
  DiscRecipe recipe = SmallDisc();
  recipe.root.push_back(DiscFile("../../x", {1, 2}));
  recipe.root.push_back(DiscFile("/abs", {3}));
  recipe.root.push_back(DiscFolder("empty", {}));
  // 3 << 20 is 3 MiB, large enough to be copied in more than one piece.
  recipe.root.push_back(DiscFile("big", PatternBytes(3 << 20, 5)));  // larger than a copy piece
  recipe.root.push_back(DiscFile("gone", {4}));
  // Block 99,999 lies outside this small image, so gone must fail while the rest is still written.
  recipe.root.back().firstCopyBlock = 99999;
  const std::vector<uint8_t> cooked = support::BuildDisc(recipe).image;
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "cooked");
    const auto disc = OpenBytes(raw ? support::RawSectors(cooked) : cooked);
    ASSERT_TRUE(disc);
    const fs::path out = folder.path() / (raw ? "raw" : "cooked") / "ext";
    const DiscExtractSummary summary = ExtractDisc(*disc, out.string());
    EXPECT_EQ(summary.folder, out.string());
    // logo.cel, readme, ../../x, /abs and big; gone is the one failure.
    EXPECT_EQ(summary.filesWritten, 5u);
    // Art and empty.
    EXPECT_EQ(summary.directoriesMade, 2u);
    EXPECT_EQ(summary.failures,
              std::vector<std::string>{"gone: lies outside the disc image (block 99999)"});
    EXPECT_EQ(support::ReadFile((out / "Art" / "logo.cel").string()), PatternBytes(3000, 1));
    EXPECT_EQ(support::ReadFile((out / "readme").string()), PatternBytes(10, 2));
    EXPECT_EQ(support::ReadFile((out / ".._.._x").string()), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(support::ReadFile((out / "_abs").string()), std::vector<uint8_t>{3});
    EXPECT_EQ(support::ReadFile((out / "big").string()), PatternBytes(3 << 20, 5));
    EXPECT_TRUE(fs::is_directory(out / "empty"));
    // Nothing beside the folder, and no temporary file left inside it.
    size_t beside = 0;
    for (const auto& item : fs::directory_iterator(out.parent_path())) beside += item.exists();
    EXPECT_EQ(beside, 1u);
    size_t inside = 0;
    for (const auto& item : fs::recursive_directory_iterator(out)) inside += item.exists();
    // Art, Art/logo.cel, readme, .._.._x, _abs, empty and big: seven items, so no temporary files
    // remain.
    EXPECT_EQ(inside, 7u);
  }
}

TEST(DiscImage, ExtractionWritesNothingThroughALinkOrFileInTheWay) {
  support::FixtureFolder folder;
  DiscRecipe recipe;
  recipe.root = {DiscFolder("Art", {DiscFile("a", {1})}), DiscFolder("Snd", {DiscFile("s", {2})})};
  const auto disc = OpenBytes(support::BuildDisc(recipe).image);
  ASSERT_TRUE(disc);
  const fs::path out = folder.path() / "ext";
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::create_directories(out);
  fs::create_directories(elsewhere);
  // Art on disk is a link pointing outside the output folder, and Snd is a plain file where a
  // folder is needed.
  fs::create_directory_symlink(elsewhere, out / "Art");
  support::WriteFile((out / "Snd").string(), {9});
  const DiscExtractSummary summary = ExtractDisc(*disc, out.string());
  EXPECT_EQ(summary.filesWritten, 0u);
  // Nothing is written, and the failures equal the disc's four entries in number.
  EXPECT_EQ(summary.failures.size(), 4u);
  // Nothing reaches the link's target.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace lanternfish
