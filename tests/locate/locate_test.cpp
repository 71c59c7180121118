// Paths as a user types them, turned into bytes: IMAGE//PATH inside a disc, ARCHIVE//ITEM inside
// a BIG archive (on disk or inside a disc), the reasons a path cannot be opened, where the outputs
// of a file inside a container go, and whole files read for the loaders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "locate/read_file.h"
#include "locate/source_path.h"
#include "support/big_builder.h"
#include "support/bytes.h"
#include "support/disc_builder.h"
#include "support/scratch.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using support::DiscFile;
using support::DiscFolder;
using support::DiscRecipe;
using support::PatternBytes;

// Sizes the buffer from size() and reads it all from offset 0. A refused read clears the buffer,
// so comparing it against expected bytes fails instead of matching on leftover zeros.
std::vector<uint8_t> ReadAll(const ByteSource& source) {
  std::vector<uint8_t> bytes(static_cast<size_t>(source.size()));
  if (!source.read(0, bytes)) bytes.clear();
  return bytes;
}

// Label in block 0, root in 1, Art in 2, Art/logo.cel (3,000 bytes: 2 blocks) at 3 and its second
// copy at 5, readme at 7: 8 blocks.
DiscRecipe SmallDisc() {
  DiscRecipe recipe;
  recipe.volumeName = "SAMPLE";
  recipe.root = {DiscFolder("Art", {DiscFile("logo.cel", PatternBytes(3000, 1), 2)}),
                 DiscFile("readme", PatternBytes(10, 2))};
  return recipe;
}

// Each test gets a fresh scratch folder. It holds a built disc image and a 5,000-byte file of
// sevens that is no disc, so splitting and opening are checked against both a container and a
// plain file.
class DiscPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // write returns the path of the file it wrote, which the tests then extend with "//" and inner
    // names.
    image = folder.write("game.iso", support::BuildDisc(SmallDisc()).image);
    notDisc = folder.write("plain.bin", std::vector<uint8_t>(5000, 7));
  }
  support::FixtureFolder folder;
  std::string image;
  std::string notDisc;
};

TEST_F(DiscPaths, SplitAtTheFirstDoubleSlashAfterARegularFile) {
  std::string left;
  std::string inner;
  // The split comes at the first "//" whose left side is a regular file, so the image path splits
  // off "Art/logo.cel".
  EXPECT_TRUE(SplitDiscPath(image + "//Art/logo.cel", left, inner));
  EXPECT_EQ(left, image);
  EXPECT_EQ(inner, "Art/logo.cel");
  // With three slashes the extra slash is dropped from the inner path, which comes back as "Art".
  EXPECT_TRUE(SplitDiscPath(image + "///Art", left, inner));
  EXPECT_EQ(inner, "Art");
  // A doubled slash in a folder's path is no disc path.
  const std::string folderPath = folder.path().string();
  // Here the first "//" follows a folder, so nothing splits, and both outputs are left empty even
  // though they held the previous split.
  EXPECT_FALSE(SplitDiscPath(folderPath + "//game.iso", left, inner));
  EXPECT_TRUE(left.empty() && inner.empty());
  // A path with no "//" at all is not a disc path.
  EXPECT_FALSE(SplitDiscPath(image, left, inner));
  // The "//" after the folder is passed over and the one after game.iso is taken, so the inner
  // path is "readme".
  EXPECT_TRUE(SplitDiscPath(folderPath + "//game.iso//readme", left, inner));
  EXPECT_EQ(inner, "readme");
}

TEST_F(DiscPaths, OpenSourceGivesTheBytesOrTheReason) {
  // Inner names match regardless of case: "art/LOGO.cel" finds Art/logo.cel and yields its 3,000
  // bytes.
  const auto inside = OpenSource(image + "//art/LOGO.cel");
  ASSERT_TRUE(inside);
  EXPECT_EQ(ReadAll(**inside), PatternBytes(3000, 1));
  // A path with no "//" opens the file itself, even when it is no disc, so its size is the whole
  // 5,000 bytes.
  const auto plain = OpenSource(notDisc);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)->size(), 5000u);

  // Each path must fail with exactly this reason text. A name after "//" on a plain file is
  // refused because of the file's content. Inside the disc, a missing name, a folder and a ".."
  // escape each get their own reason.
  const std::pair<std::string, std::string> cases[] = {
      {folder.file("missing"), "no such file"},
      {folder.path().string(), "is a directory"},
      {notDisc + "//x", "not a 3DO disc image or BIG archive"},
      {image + "//Art/none.cel", "no such file in the disc"},
      {image + "//Art", "is a directory"},
      {image + "//../readme", "no such file in the disc"}};
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    const auto opened = OpenSource(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.reason(), expected);
  }
  if (::geteuid() != 0) {  // the superuser reads whatever the mode says
    ::chmod(notDisc.c_str(), 0);
    EXPECT_EQ(OpenSource(notDisc).reason(), "permission denied");
  }
}

TEST_F(DiscPaths, OutputsOfFilesInsideADiscGoUnderItsExtractionFolder) {
  // The extraction folder sits beside the image and is named "ext_" followed by the image's file
  // name.
  EXPECT_EQ(DiscExtractFolder(image), folder.file("ext_game.iso"));
  // For a file on disk the suffix is simply appended to its path.
  EXPECT_EQ(OutputPathFor(notDisc, ".bmp"), notDisc + ".bmp");
  // The inner path is kept under the extraction folder, and the call also creates the folders it
  // needs, as the next check shows.
  const std::string target = OutputPathFor(image + "//Art/logo.cel", ".bmp");
  EXPECT_EQ(target, folder.file("ext_game.iso/Art/logo.cel.bmp"));
  EXPECT_TRUE(fs::is_directory(folder.file("ext_game.iso/Art")));
  // "..", "." steps are dropped rather than followed, so the output stays inside ext_game.iso/Art.
  EXPECT_EQ(OutputPathFor(image + "//../../Art/./x", "_fr_0.bmp"),
            folder.file("ext_game.iso/Art/x_fr_0.bmp"));
}

// pack.big of twelve items (numbered 00 to 11), on disk and inside a disc as Data/pack.big.
class ArchivePaths : public ::testing::Test {
 protected:
  // Item i holds 100+i bytes of pattern i, so its length and content identify it. The same packed
  // bytes are written both as pack.big on disk and as Data/pack.big inside the disc.
  void SetUp() override {
    std::vector<std::vector<uint8_t>> items;
    for (uint8_t i = 0; i < 12; ++i) items.push_back(PatternBytes(100 + i, i));
    packed = support::BuildBig(items);
    archive = folder.write("pack.big", packed);
    DiscRecipe recipe;
    recipe.root = {DiscFolder("Data", {DiscFile("pack.big", packed)})};
    image = folder.write("game.iso", support::BuildDisc(recipe).image);
  }
  support::FixtureFolder folder;
  std::vector<uint8_t> packed;
  std::string archive;
  std::string image;
};

TEST_F(ArchivePaths, AnItemOpensByTheNameExtractionGivesIt) {
  // Both containers must behave alike: the archive on disk and the same bytes inside the disc.
  for (const std::string& container : {archive, image + "//Data/pack.big"}) {
    SCOPED_TRACE(container);
    const auto item = OpenSource(container + "//03.big");
    ASSERT_TRUE(item) << item.reason();
    EXPECT_EQ(ReadAll(**item), PatternBytes(103, 3));
    // The directory item: 16 bytes of header and 12 entries of 12 bytes.
    const auto directory = OpenSource(container + "//pack.big.bigh");
    ASSERT_TRUE(directory) << directory.reason();
    // 160 = 16 header bytes + 12 entries × 12 bytes, the start of the packed archive.
    EXPECT_EQ(ReadAll(**directory), std::vector<uint8_t>(packed.begin(), packed.begin() + 160));
  }
  // "3.big" fails where "03.big" works, and "12.big" is one past the last item. After "image//",
  // the second "//" follows Data, which is a folder in the disc.
  const std::pair<std::string, std::string> cases[] = {
      {archive + "//3.big", "no such item in the archive"},
      {archive + "//12.big", "no such item in the archive"},
      {archive + "//", "no such item in the archive"},
      {image + "//Data//03.big", "is a directory"},
      {image + "//Data/pack.big//99.big", "no such item in the archive"},
      {folder.write("plain.bin", std::vector<uint8_t>(5000, 7)) + "//01.big",
       "not a 3DO disc image or BIG archive"}};
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    const auto opened = OpenSource(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.reason(), expected);
  }
}

TEST_F(ArchivePaths, AnArchiveRewrittenUnderItsNameIsReadAgain) {
  // This first open reads the twelve-item archive; the rewrite below puts a two-item archive under
  // the same path.
  ASSERT_TRUE(OpenSource(archive + "//03.big"));
  folder.write("pack.big", support::BuildBig({PatternBytes(7, 1), PatternBytes(9, 2)}));
  // With two items the names take one digit, so "1.big" is the 9-byte second item and "03.big" no
  // longer exists. This shows the archive is read again rather than kept from the first open.
  const auto item = OpenSource(archive + "//1.big");
  ASSERT_TRUE(item) << item.reason();
  EXPECT_EQ(ReadAll(**item), PatternBytes(9, 2));
  EXPECT_FALSE(OpenSource(archive + "//03.big"));
}

TEST_F(ArchivePaths, OutputsOfItemsGoWhereExtractionPutsThem) {
  // Archive outputs go in "ext_" plus the archive's name, beside it.
  EXPECT_EQ(ExtractFolderFor(archive), folder.file("ext_pack.big"));
  EXPECT_EQ(OutputPathFor(archive + "//03.big", ".png"), folder.file("ext_pack.big/03.big.png"));
  // An archive inside a disc gets its extraction folder at its own place under the disc's, in
  // ext_game.iso/Data/ext_pack.big.
  EXPECT_EQ(ExtractFolderFor(image + "//Data/pack.big"),
            folder.file("ext_game.iso/Data/ext_pack.big"));
  EXPECT_EQ(OutputPathFor(image + "//Data/pack.big//03.big", "_fr_0.bmp"),
            folder.file("ext_game.iso/Data/ext_pack.big/03.big_fr_0.bmp"));
  // Asking for the output path created that nested folder.
  EXPECT_TRUE(fs::is_directory(folder.file("ext_game.iso/Data/ext_pack.big")));
}

TEST_F(ArchivePaths, AnArchiveNamedAsAFolderGivesItsPackedFiles) {
  std::vector<std::string> files;
  // An archive named with a trailing "//" lists every item as a full openable path, from 00.big to
  // 11.big in index order.
  ASSERT_TRUE(DiscFolderFiles(archive + "//", files));
  ASSERT_EQ(files.size(), 12u);
  EXPECT_EQ(files.front(), archive + "//00.big");
  EXPECT_EQ(files.back(), archive + "//11.big");
  // An item is no folder, so listing it fails.
  EXPECT_FALSE(DiscFolderFiles(archive + "//03.big", files));
}

TEST_F(DiscPaths, ADiscImageOpensOnceOrGivesItsReason) {
  const Result<std::shared_ptr<const DiscImage>> disc = OpenDiscImage(image);
  ASSERT_TRUE(disc) << disc.reason();
  EXPECT_EQ((*disc)->label().volumeName, "SAMPLE");
  // Kept while the image is unchanged: naming its files reads its directories once.
  EXPECT_EQ(OpenDiscImage(image)->get(), disc->get());
  // The reason here names only the disc kind, not the BIG alternative that OpenSource gives after
  // "//".
  EXPECT_EQ(OpenDiscImage(notDisc).reason(), "not a 3DO disc image");
  EXPECT_EQ(OpenDiscImage(folder.file("missing")).reason(), "no such file");
}

TEST_F(DiscPaths, WholeFilesAreReadOrGiveTheirReason) {
  // The second argument is the largest length accepted, and the 3,000-byte file fits it exactly.
  const Result<FileImage> inside = ReadFileImage(image + "//Art/logo.cel", 3000);
  ASSERT_TRUE(inside) << inside.reason();
  EXPECT_EQ(std::vector<uint8_t>(inside->file().begin(), inside->file().end()),
            PatternBytes(3000, 1));
  // The buffer holds kFileImageSpare bytes past the file, while file() gives just the 3,000 file
  // bytes.
  EXPECT_EQ(inside->bytes.size(), 3000 + kFileImageSpare);
  // One byte under the file's length is refused, and the reason carries the limit.
  EXPECT_EQ(ReadFileImage(image + "//Art/logo.cel", 2999).reason(), "longer than 2999 bytes");
  EXPECT_EQ(ReadFileImage(image + "//Art/none.cel", 3000).reason(), "no such file in the disc");

  uint8_t start[10] = {};
  // ReadFileStart must fill the whole buffer from the file's start; the 10-byte readme fills 10
  // exactly.
  EXPECT_TRUE(ReadFileStart(image + "//readme", start));
  uint8_t more[11] = {};
  // An 11-byte buffer is one past the readme, and the reason says how many bytes did come.
  EXPECT_EQ(ReadFileStart(image + "//readme", more).reason(), "cut short: 10 of 11 bytes");
  EXPECT_EQ(ReadFileStart(folder.file("missing"), start).reason(), "no such file");
}

}  // namespace
}  // namespace lanternfish
