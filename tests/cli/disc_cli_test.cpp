// lanternfish-cli on 3DO disc images from the builder: list, info and extract.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/bytes.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/imag_builder.h"
#include "support/scratch.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using support::DiscFile;
using support::DiscFolder;
using support::PatternBytes;

using cli_test::Quoted;
using cli_test::RunCli;
using cli_test::RunResult;

// Builds a 4 by 2 cel at 16 bits per pixel with one value for each of its eight pixels. The tests
// rebuild it to get the expected size and bytes, so each call has to give the same bytes.
std::vector<uint8_t> SmallCel() {
  support::CelRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.bitsPerPixel = 16;
  recipe.values = {1, 2, 3, 4, 5, 6, 7, 8};
  return support::BuildCel(recipe);
}

// Builds a 2 by 2 IMAG picture whose four pixels take the four colours in order.
std::vector<uint8_t> SmallImag() {
  support::ImagRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.colours = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
  return support::BuildImag(recipe);
}

// Label 0, root 1, Art 2; Art/logo.cel 3 (and its copy after it), Art/title.img, readme.
support::DiscRecipe SmallDisc() {
  // Builds the disc most tests share. The third argument of DiscFile stores logo.cel in two
  // copies. readme is ten bytes from PatternBytes(10, 2), which is why the listings show a size of
  // 10 for it.
  support::DiscRecipe recipe;
  recipe.volumeName = "SAMPLE";
  recipe.root = {
      DiscFolder("Art", {DiscFile("logo.cel", SmallCel(), 2), DiscFile("title.img", SmallImag())}),
      DiscFile("readme", PatternBytes(10, 2))};
  // Gives logo.cel the four-character type "cel " with its trailing space. list shows it as "cel"
  // and JSON gives it as "cel ". title.img and readme get no type, so list shows "-" and their
  // JSON objects have no "type" key.
  recipe.root[0].children[0].type = "cel ";
  return recipe;
}

// Plain list writes one line per entry with its path from the root. The size is right-aligned in
// ten columns, so the padding is 10 minus the digit count: a 3-digit size gets 7 spaces. A folder
// reports one 2048-byte block as its size.
TEST(DiscCli, ListPrintsOneLinePerEntry) {
  support::FixtureFolder folder;
  const std::string image = folder.write("game.iso", support::BuildDisc(SmallDisc()).image);
  const RunResult listed = RunCli("list " + Quoted(image));
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.err, "");
  const std::string cel = std::to_string(SmallCel().size());
  const std::string imag = std::to_string(SmallImag().size());
  EXPECT_EQ(listed.out,
            "directory       2048 *dir Art\n"
            "file      " +
                std::string(10 - cel.size(), ' ') + cel +
                " cel  Art/logo.cel\n"
                "file      " +
                std::string(10 - imag.size(), ' ') + imag +
                " -    Art/title.img\n"
                "file              10 -    readme\n");

  // Blocks: logo.cel at 3 and 4 (one block each copy), title.img 5, readme 6.
  const RunResult detailed = RunCli("list --long " + Quoted(image));
  EXPECT_EQ(detailed.exitCode, 0);
  // In --long the type is followed by the first block, the number of copies and the kind found
  // from the content. Art sits at block 2 with one copy.
  EXPECT_NE(detailed.out.find(" *dir        2  1 -      Art\n"), std::string::npos);
  // logo.cel starts at block 3 and takes two blocks in all, one per copy. That pushes title.img to
  // block 5 and readme to block 6.
  EXPECT_NE(detailed.out.find(" cel         3  2 cel    Art/logo.cel\n"), std::string::npos);
  // title.img has no type, yet its kind is IMAG, so the kind comes from the bytes and not from the
  // type field.
  EXPECT_NE(detailed.out.find(" -           5  1 IMAG   Art/title.img\n"), std::string::npos);
  EXPECT_NE(detailed.out.find(" -           6  1 -      readme\n"), std::string::npos);
}

// RawSectors turns each 2048-byte block into a 2352-byte sector, and list output must match the
// cooked image's byte for byte. In info, 7 blocks counts label 0 through readme at 6. "1 folder"
// counts Art but not the root.
TEST(DiscCli, RawImagesListAndInfoAsTheirCookedTwin) {
  support::FixtureFolder folder;
  const std::vector<uint8_t> cooked = support::BuildDisc(SmallDisc()).image;
  const std::string iso = folder.write("game.iso", cooked);
  const std::string bin = folder.write("game.bin", support::RawSectors(cooked));
  EXPECT_EQ(RunCli("list " + Quoted(bin)).out, RunCli("list " + Quoted(iso)).out);
  const RunResult info = RunCli("info " + Quoted(iso) + " " + Quoted(bin));
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.out, iso +
                          ": 3DO disc image (2,048-byte blocks), volume \"SAMPLE\", 7 blocks, "
                          "3 files in 1 folder\n" +
                          bin +
                          ": 3DO disc image (raw 2,352-byte sectors), volume \"SAMPLE\", 7 "
                          "blocks, 3 files in 1 folder\n");
}

// Adds a root file named "../../x". Extraction must write it as ".._.._x" inside the extraction
// folder, with each slash turned into an underscore, so it never lands above that folder.
TEST(DiscCli, ExtractWritesTheTreeBesideTheImageOrIntoOut) {
  support::FixtureFolder folder;
  support::DiscRecipe recipe = SmallDisc();
  recipe.root.push_back(DiscFile("../../x", {1}));
  const std::string image = folder.write("game.iso", support::BuildDisc(recipe).image);
  const RunResult beside = RunCli("extract " + Quoted(image));
  EXPECT_EQ(beside.exitCode, 0);
  // Without --out, the tree goes to a folder named "ext_" plus the image's file name, beside the
  // image. "4 of 4" counts files, not folders.
  const std::string ext = folder.file("ext_game.iso");
  EXPECT_EQ(beside.out, image + ": 4 of 4 files extracted to " + ext + "\n");
  EXPECT_EQ(support::ReadFile(ext + "/Art/logo.cel"), SmallCel());
  EXPECT_EQ(support::ReadFile(ext + "/Art/title.img"), SmallImag());
  EXPECT_EQ(support::ReadFile(ext + "/readme"), PatternBytes(10, 2));
  EXPECT_EQ(support::ReadFile(ext + "/.._.._x"), std::vector<uint8_t>{1});

  // With --out, the tree is written under the chosen folder and not beside the image.
  const std::string out = folder.file("chosen");
  const RunResult chosen = RunCli("extract --out " + Quoted(out) + " " + Quoted(image));
  EXPECT_EQ(chosen.exitCode, 0);
  EXPECT_EQ(support::ReadFile(out + "/Art/logo.cel"), SmallCel());
  // The folder holds the image, the two extractions and nothing else.
  size_t items = 0;
  // Three items are expected: game.iso, ext_game.iso and chosen. A fourth would mean the "../../x"
  // entry or something else was written outside both extraction folders.
  for (const auto& item : fs::directory_iterator(folder.path())) items += item.exists();
  EXPECT_EQ(items, 3u);
  // --out with no value is a usage error, so the exit code is 2 and not 1.
  EXPECT_EQ(RunCli("extract --out").exitCode, 2);
}

// SmallDisc fills blocks 0 to 6, so the added second "readme" lands at block 7. "gone" claims
// block 123456, far past the image's end.
TEST(DiscCli, DamagedDiscListsWhatCanBeReadAndNamesTheRest) {
  support::FixtureFolder folder;
  support::DiscRecipe recipe = SmallDisc();
  recipe.root.push_back(DiscFile("readme", {5}));
  recipe.root.push_back(DiscFile("gone", {6}));
  recipe.root.back().firstCopyBlock = 123456;
  const std::string image = folder.write("bad.iso", support::BuildDisc(recipe).image);

  const RunResult listed = RunCli("list " + Quoted(image));
  // Listing goes on past both problems and shows every entry, yet it exits 1. Each problem gets
  // its own stderr line naming the entry and its block.
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_NE(listed.out.find(" readme~2\n"), std::string::npos);
  EXPECT_NE(listed.out.find(" gone\n"), std::string::npos);
  EXPECT_EQ(listed.err,
            "lanternfish-cli: " + image +
                ": readme~2: renamed: a second entry named \"readme\" in this folder (block 7)\n"
                "lanternfish-cli: " +
                image + ": gone: lies outside the image, not read (block 123456)\n");

  // The renamed duplicate is extracted under its new name readme~2 and gone is skipped, giving 4
  // of 5. One unreadable file sets the exit code to 1 even though the rest were written.
  const RunResult extracted = RunCli("extract " + Quoted(image));
  EXPECT_EQ(extracted.exitCode, 1);
  EXPECT_EQ(extracted.out,
            image + ": 4 of 5 files extracted to " + folder.file("ext_bad.iso") + "\n");
  EXPECT_NE(
      extracted.err.find(": not extracted: gone: lies outside the disc image (block 123456)\n"),
      std::string::npos);
  EXPECT_EQ(support::ReadFile(folder.file("ext_bad.iso/readme~2")), std::vector<uint8_t>{5});
}

// list --json gives an object per entry with its kind; IMAGE//FOLDER lists that folder's tree.
TEST(DiscCli, ListAsJsonAndOneFolder) {
  support::FixtureFolder folder;
  const std::string image = folder.write("game.iso", support::BuildDisc(SmallDisc()).image);
  const std::string cel = std::to_string(SmallCel().size());
  const std::string imag = std::to_string(SmallImag().size());
  // The JSON kind comes from the content: folder, cel, IMAG, or other for readme. title.img's
  // object has no "type" key because it has no type, while "block" and "copies" match the --long
  // columns.
  const RunResult json = RunCli("list --json " + Quoted(image));
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n"
            "{\"path\":\"Art\",\"kind\":\"folder\",\"size\":2048,\"type\":\"*dir\",\"block\":2,"
            "\"copies\":1},\n"
            "{\"path\":\"Art/logo.cel\",\"kind\":\"cel\",\"size\":" +
                cel +
                ",\"type\":\"cel \",\"block\":3,\"copies\":2},\n"
                "{\"path\":\"Art/title.img\",\"kind\":\"IMAG\",\"size\":" +
                imag +
                ",\"block\":5,\"copies\":1},\n"
                "{\"path\":\"readme\",\"kind\":\"other\",\"size\":10,\"block\":6,\"copies\":1}\n"
                "]\n");

  // Each case gives arguments and the exact exit code, stdout and stderr. "//art" finds the folder
  // "Art" despite the case difference and lists only its children, without a line for Art itself.
  // A file path or a missing name exits 1 with the whole path in the message.
  const struct {
    std::string arguments;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {"list " + Quoted(image + "//art"), 0,
       "file      " + std::string(10 - cel.size(), ' ') + cel + " cel  Art/logo.cel\n" +
           "file      " + std::string(10 - imag.size(), ' ') + imag + " -    Art/title.img\n",
       ""},
      {"list " + Quoted(image + "//readme"), 1, "",
       "lanternfish-cli: " + image + "//readme: not a folder or BIG archive\n"},
      {"list " + Quoted(image + "//Sound"), 1, "",
       "lanternfish-cli: " + image + "//Sound: no such file in the disc\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }

  // One missing path makes info exit 1, but the image and the cel inside it are still reported.
  // The missing path gets an "error" object in the same array.
  const RunResult info =
      RunCli("info --json " + Quoted(image) + " " + Quoted(image + "//Art/logo.cel") + " " +
             Quoted(folder.file("none")));
  EXPECT_EQ(info.exitCode, 1);
  // A cooked image has exactly size / 2048 blocks, so both "blocks" and "image_blocks" are derived
  // from the file size. "coded":true follows from the recipe leaving the cel coded.
  const std::string size = std::to_string(fs::file_size(image));
  EXPECT_EQ(info.out,
            "[\n{\"path\":\"" + image + "\",\"size\":" + size +
                ",\"kind\":\"disc image\",\"layout\":\"cooked\",\"volume\":\"SAMPLE\",\"blocks\":" +
                std::to_string(fs::file_size(image) / 2048) +
                ",\"image_blocks\":" + std::to_string(fs::file_size(image) / 2048) +
                ",\"files\":3,\"folders\":1,\"damaged\":false},\n"
                "{\"path\":\"" +
                image + "//Art/logo.cel\",\"size\":" + cel +
                ",\"kind\":\"cel\",\"width\":4,\"height\":2,\"bits_per_pixel\":16,\"packed\":false,"
                "\"coded\":true},\n"
                "{\"path\":\"" +
                folder.file("none") + "\",\"error\":\"cannot open: no such file\"}\n]\n");
}

// 4096 bytes of 3 match neither a disc nor a BIG archive. extract names only the BIG archive in
// its message, unlike list.
TEST(DiscCli, WhatIsNoDiscIsNamed) {
  support::FixtureFolder folder;
  const std::string plain = folder.write("plain.bin", std::vector<uint8_t>(4096, 3));
  const struct {
    std::string arguments;
    int exitCode;
    std::string err;
  } cases[] = {
      {"list " + Quoted(plain), 1,
       "lanternfish-cli: " + plain + ": not a 3DO disc image or BIG archive\n"},
      {"list " + Quoted(folder.file("none.iso")), 1,
       "lanternfish-cli: " + folder.file("none.iso") + ": no such file\n"},
      {"list", 2,
       "lanternfish-cli: list needs a disc image or BIG archive\nTry 'lanternfish-cli --help'.\n"},
      {"extract " + Quoted(plain), 1, "lanternfish-cli: " + plain + ": not a BIG archive\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
  }
}

// An empty DiscRecipe still gives a label. After the Put32, all four commands must fail with exit
// 1 and the same reason. dump puts "dump: " before the image path.
TEST(DiscCli, ADiscLabelWithoutItsRootIsNamed) {
  support::FixtureFolder folder;
  std::vector<uint8_t> rootless = support::BuildDisc(support::DiscRecipe{}).image;
  support::Put32(rootless, 100, 8, true);  // the root directory's block lies past the image
  const std::string image = folder.write("rootless.iso", rootless);
  const std::string reason = ": a 3DO disc label without a readable root directory\n";
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"list " + Quoted(image), "lanternfish-cli: " + image + reason},
      {"info " + Quoted(image), "lanternfish-cli: " + image + reason},
      {"extract " + Quoted(image), "lanternfish-cli: " + image + reason},
      {"dump " + Quoted(image) + " " + Quoted(folder.file("out")) + " -q",
       "lanternfish-cli: dump: " + image + reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace lanternfish
