// "dump" of the built lanternfish-cli over a folder of every kind of file the viewer reads: the
// outputs beside their place in the tree, the index, the same tree whatever the number of
// workers, runs that pick up where a killed one stopped, and files that fail on their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/imag_builder.h"
#include "support/scratch.h"
#include "support/sound_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using cli_messages::Cli;
using cli_messages::Ran;

std::string Q(const fs::path& path) {
  return "'" + path.string() + "'";
}

bool HasVideo() {
  return Cli("--help").out.find("This build has no video command") == std::string::npos;
}

Bytes Cel(int shade) {
  support::CelRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.bitsPerPixel = 16;
  for (int i = 0; i < 8; ++i) recipe.values.push_back((i * 0x0421 + shade) & 0x7FFF);
  return support::BuildCel(recipe);
}

Bytes Aiff(const char* compression, double seconds) {
  const std::vector<int16_t> tone = support::sound::ToneSamples(22050, 2, seconds);
  support::sound::AiffRecipe recipe;
  recipe.compressed = true;
  recipe.compression = compression;
  recipe.data = std::string(compression) == "SDX2" ? support::sound::EncodeSdx2(tone, 2)
                                                   : support::sound::Pcm16(tone);
  return support::sound::BuildAiff(recipe);
}

// A small disc's worth of files, in folders.
void MakeSource(const support::FixtureFolder& folder) {
  for (const char* sub : {"art/sub", "movies", "sound", "data"}) {
    fs::create_directories(folder.path() / "src" / sub);
  }
  folder.write("src/art/ball.cel", Cel(1));
  support::ImagRecipe imag;
  imag.width = 3;
  imag.height = 2;
  imag.colours = {0x7C00, 0x03E0, 0x001F, 1, 2, 3};
  folder.write("src/art/pic.imag", support::BuildImag(imag));
  support::CelAnimationRecipe anim;
  anim.animHeader = true;
  for (int k = 0; k < 3; ++k) {
    anim.frames.push_back(support::TwoPixelCel({k, 1}, {0x7C00, 0x03E0, 0x001F}));
  }
  folder.write("src/art/sub/walk.anim", support::BuildCelAnimation(anim));
  support::sound::MovieRecipe movie;
  movie.width = 32;
  movie.height = 16;
  movie.frameCount = 6;
  support::sound::TrackRecipe track;
  track.samples = support::sound::ToneSamples(22050, 2, 0.5);
  movie.tracks.push_back(track);
  folder.write("src/movies/intro.str", support::sound::BuildMovie(movie));
  folder.write("src/sound/music.aifc", Aiff("SDX2", 0.25));
  folder.write("src/sound/beep.aiff", Aiff("NONE", 0.1));
  folder.write("src/data/pack.big", support::BuildBig({Cel(7), {'h', 'i'}, Aiff("sowt", 0.05)}));
  folder.write("src/readme.txt", {'h', 'e', 'l', 'l', 'o'});
}

// Every file under a folder but the run's own state, by path.
std::map<std::string, Bytes> Tree(const fs::path& root) {
  std::map<std::string, Bytes> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (entry.is_regular_file() && !relative.starts_with(".lanternfish-dump")) {
      tree[relative] = support::ReadFile(entry.path().string());
    }
  }
  return tree;
}

TEST(Dump, WritesEveryKindsOutputsAndTheIndex) {
  support::FixtureFolder folder("dump");
  MakeSource(folder);
  const Ran ran =
      Cli("dump " + Q(folder.path() / "src") + " " + Q(folder.path() / "out") + " --jobs 1");
  ASSERT_EQ(ran.status, 0) << ran.out;
  // The writers dump calls report to it, not to the terminal: only the summary is printed.
  EXPECT_EQ(ran.out.find(" written"), std::string::npos) << ran.out;
  const std::map<std::string, Bytes> tree = Tree(folder.path() / "out");
  std::vector<std::string> expected = {"art/ball.cel.png",
                                       "art/pic.imag.png",
                                       "art/sub/walk.anim_fr_0.png",
                                       "art/sub/walk.anim_fr_1.png",
                                       "art/sub/walk.anim_fr_2.png",
                                       "movies/intro.str.track-0.wav",
                                       "sound/music.aifc.wav",
                                       "sound/beep.aiff.wav",
                                       "data/pack.big/pack.big.bigh",
                                       "data/pack.big/0.big",
                                       "data/pack.big/0.big.png",
                                       "data/pack.big/1.big",
                                       "data/pack.big/2.big",
                                       "data/pack.big/2.big.wav",
                                       "readme.txt",
                                       "index.csv"};
  if (HasVideo()) expected.push_back("movies/intro.str.mp4");
  for (const std::string& name : expected) EXPECT_TRUE(tree.count(name)) << name << ran.out;
  EXPECT_EQ(tree.size(), expected.size()) << ran.out;
  EXPECT_EQ(tree.at("readme.txt"), Bytes({'h', 'e', 'l', 'l', 'o'}));

  // The same bytes the single-file commands write.
  fs::copy_file(folder.path() / "src/art/ball.cel", folder.path() / "ball.cel");
  ASSERT_EQ(Cli("convert --format png " + Q(folder.path() / "ball.cel")).status, 0);
  EXPECT_EQ(tree.at("art/ball.cel.png"), support::ReadFile(folder.file("ball.cel.png")));
  ASSERT_EQ(Cli("audio " + Q(folder.path() / "src/sound/music.aifc") + " " +
                Q(folder.path() / "music.wav"))
                .status,
            0);
  EXPECT_EQ(tree.at("sound/music.aifc.wav"), support::ReadFile(folder.file("music.wav")));

  const std::string index(tree.at("index.csv").begin(), tree.at("index.csv").end());
  EXPECT_EQ(index.substr(0, index.find('\n')), "path,size,kind,outputs,status,reason");
  for (const char* row :
       {"\nart/ball.cel,", ",cel,art/ball.cel.png,ok,\n", "\nart/sub/walk.anim,",
        ",cel animation,art/sub/walk.anim_fr_0.png;art/sub/walk.anim_fr_1.png;", ",sound file,",
        "\ndata/pack.big,", ",BIG archive,data/pack.big/pack.big.bigh;data/pack.big/0.big;",
        "\ndata/pack.big/0.big,", "\nreadme.txt,5,other,readme.txt,ok,\n", ",stream,"}) {
    EXPECT_NE(index.find(row), std::string::npos) << row << "\n" << index;
  }
  // Sorted by path.
  EXPECT_LT(index.find("\nart/ball.cel,"), index.find("\nart/pic.imag,"));
  EXPECT_LT(index.find("\ndata/pack.big/2.big,"), index.find("\nmovies/intro.str,"));
  EXPECT_NE(ran.out.find("failed: 0"), std::string::npos) << ran.out;
}

// Any number of workers gives the same tree; a second run does nothing again, and a run killed
// half way (rows and outputs missing, a temporary file left) is finished by the next one.
TEST(Dump, SameTreeForAnyWorkersAndResumesAKilledRun) {
  support::FixtureFolder folder("dump");
  MakeSource(folder);
  const fs::path src = folder.path() / "src";
  ASSERT_EQ(Cli("dump " + Q(src) + " " + Q(folder.path() / "one") + " --jobs 1").status, 0);
  const Ran many = Cli("dump " + Q(src) + " " + Q(folder.path() / "many") + " --jobs 4 --quiet");
  ASSERT_EQ(many.status, 0) << many.out;
  const std::map<std::string, Bytes> whole = Tree(folder.path() / "one");
  EXPECT_EQ(Tree(folder.path() / "many"), whole);

  const Ran again = Cli("dump " + Q(src) + " " + Q(folder.path() / "many"));
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("0 files done in this run, 8 skipped"), std::string::npos) << again.out;

  // The state of a killed run: some files never finished, one output's temporary file left.
  const fs::path killed = folder.path() / "many";
  fs::remove(killed / ".lanternfish-dump/art/sub/walk.anim.row");
  fs::remove(killed / "art/sub/walk.anim_fr_2.png");
  fs::remove(killed / ".lanternfish-dump/data/pack.big.row");
  fs::remove_all(killed / "data/pack.big");
  fs::remove(killed / "index.csv");
  folder.write("many/sound/.music.aifc.wav.4242.0.part", {1, 2, 3});
  const Ran resumed = Cli("dump " + Q(src) + " " + Q(killed) + " --jobs 2");
  ASSERT_EQ(resumed.status, 0) << resumed.out;
  EXPECT_NE(resumed.out.find("2 files done in this run, 6 skipped"), std::string::npos)
      << resumed.out;
  EXPECT_EQ(Tree(killed), whole);

  // An output removed by hand makes its file count as not done; --force does every file again.
  fs::remove(killed / "art/pic.imag.png");
  EXPECT_NE(Cli("dump " + Q(src) + " " + Q(killed)).out.find("1 files done in this run"),
            std::string::npos);
  EXPECT_NE(
      Cli("dump " + Q(src) + " " + Q(killed) + " --force").out.find("8 files done in this run"),
      std::string::npos);
  EXPECT_EQ(Tree(killed), whole);
}

// A damaged file and an output name taken by another file of the source fail on their own: the
// rest is written, the index and stderr say why, and the exit status is 1.
TEST(Dump, FilesFailOnTheirOwn) {
  support::FixtureFolder folder("dump");
  fs::create_directories(folder.path() / "src");
  folder.write("src/a.cel", Cel(3));
  folder.write("src/a.cel.png", {'p', 'n', 'g'});
  Bytes cut = Aiff("SDX2", 0.1);
  cut.resize(cut.size() / 2);
  folder.write("src/cut.aifc", cut);
  folder.write("src/ima.aifc", Aiff("ima4", 0.1));
  folder.write("src/z.cel", Cel(5));
  folder.write("src/index.csv", {'a', ',', 'b'});
  const Ran ran = Cli("dump " + Q(folder.path() / "src") + " " + Q(folder.path() / "out"));
  EXPECT_EQ(ran.status, 1) << ran.out;
  const std::string index = folder.text("out/index.csv");
  EXPECT_NE(index.find("\na.cel,"), std::string::npos) << index;
  EXPECT_NE(index.find(",cel,,failed,the output a.cel.png would replace the file of that name in "
                       "the source\n"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("\nima.aifc,"), std::string::npos);
  EXPECT_NE(index.find(",sound file,,failed,\"compression \"\"ima4\"\" (IMA 4:1 ADPCM) is not "
                       "supported\"\n"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find(",sound file,cut.aifc.wav,failed,\"the sound data holds"), std::string::npos)
      << index;
  EXPECT_NE(index.find("\nz.cel,"), std::string::npos);
  EXPECT_NE(index.find(",cel,z.cel.png,ok,\n"), std::string::npos);
  EXPECT_NE(ran.out.find("lanternfish-cli: dump: ima.aifc: compression"), std::string::npos)
      << ran.out;
  // The file of the source keeps its name; with --no-copy it is left out and the name stays free.
  EXPECT_EQ(folder.text("out/a.cel.png"), "png");
  EXPECT_EQ(Cli("dump " + Q(folder.path() / "src") + " " + Q(folder.path() / "bare") + " --no-copy")
                .status,
            1);
  EXPECT_FALSE(folder.exists("bare/a.cel.png"));
  EXPECT_TRUE(folder.exists("bare/z.cel.png"));
  EXPECT_TRUE(folder.exists("out/z.cel.png"));
  EXPECT_NE(ran.out.find("failed: 4"), std::string::npos) << ran.out;
  // A source file of the index's name is no index.
  EXPECT_EQ(index.substr(0, index.find('\n')), "path,size,kind,outputs,status,reason");
  EXPECT_NE(index.find("\nindex.csv,3,other,,failed,the output index.csv would replace the dump's "
                       "own index.csv\n"),
            std::string::npos)
      << index;
}

// Files longer than any picture are read whole only when they begin like a sound file, an archive,
// cels or a stream: anything else is copied in blocks, and one longer than any 3DO kind is no
// failure. Sparse files keep the fixture cheap.
TEST(Dump, LongFilesOfOtherKindsAreCopiedWithoutBeingReadWhole) {
  support::FixtureFolder folder("dump");
  fs::create_directories(folder.path() / "src");
  // A file of the given start and size, "end" in its last bytes.
  const auto sparse = [&folder](const std::string& name, uintmax_t size, const Bytes& start) {
    const fs::path path = folder.path() / "src" / name;
    folder.write("src/" + name, start);
    fs::resize_file(path, size);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, -3, SEEK_END);
    std::fputs("end", file);
    std::fclose(file);
  };
  constexpr uintmax_t kLong = 101000000;  // longer than any picture
  const std::string text = "not a 3DO file";
  const Bytes plain(text.begin(), text.end());
  sparse("long.bin", kLong, plain);
  sparse("huge.bin", (uintmax_t{1} << 30) + 16, plain);  // longer than any stream
  // Cels at the start of a file longer than any file of cels make no animation.
  Bytes cels = Cel(1);
  const Bytes second = Cel(2);
  cels.insert(cels.end(), second.begin(), second.end());
  sparse("cels.bin", kLong, cels);

  const Ran bare = Cli("dump " + Q(folder.path() / "src") + " " + Q(folder.path() / "bare") +
                       " --no-copy --jobs 1");
  EXPECT_EQ(bare.status, 0) << bare.out;
  const std::string index = folder.text("bare/index.csv");
  EXPECT_NE(index.find("\nhuge.bin,1073741840,other,,ok,\n"), std::string::npos) << index;
  EXPECT_NE(index.find("\nlong.bin,101000000,other,,ok,\n"), std::string::npos) << index;
  EXPECT_NE(index.find("\ncels.bin,101000000,other,,ok,\n"), std::string::npos) << index;

  fs::remove(folder.path() / "src" / "huge.bin");
  fs::remove(folder.path() / "src" / "cels.bin");
  const Ran copied = Cli("dump " + Q(folder.path() / "src") + " " + Q(folder.path() / "out"));
  EXPECT_EQ(copied.status, 0) << copied.out;
  const fs::path copy = folder.path() / "out" / "long.bin";
  ASSERT_EQ(fs::file_size(copy), kLong);
  std::FILE* file = std::fopen(copy.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char start[15] = {};
  char end[4] = {};
  EXPECT_EQ(std::fread(start, 1, 14, file), 14u);
  std::fseek(file, -3, SEEK_END);
  EXPECT_EQ(std::fread(end, 1, 3, file), 3u);
  std::fclose(file);
  EXPECT_STREQ(start, "not a 3DO file");
  EXPECT_STREQ(end, "end");
}

// An output that cannot be written whole (here: a file-size limit, as a disk that fills up) is
// absent, never cut short; the index says which file failed and why.
TEST(Dump, AnOutputThatCannotBeWrittenIsAbsentAndNamed) {
  support::FixtureFolder folder("dump");
  fs::create_directories(folder.path() / "src");
  folder.write("src/big.bin", Bytes(64 * 1024, 0x5A));
  folder.write("src/small.cel", Cel(6));
  // Writes past 32 KiB fail with "File too large" instead of ending the program.
  const Ran ran = cli_messages::Shell("trap '' XFSZ; ulimit -f 32; " LANTERNFISH_CLI " dump " +
                                      Q(folder.path() / "src") + " " + Q(folder.path() / "full"));
  EXPECT_EQ(ran.status, 1) << ran.out;
  EXPECT_FALSE(folder.exists("full/big.bin"));
  EXPECT_TRUE(folder.exists("full/small.cel.png"));
  const std::string index = folder.text("full/index.csv");
  EXPECT_NE(index.find("\nbig.bin,65536,other,,failed,cannot write big.bin: File too large\n"),
            std::string::npos)
      << index;
  EXPECT_TRUE(Tree(folder.path() / "full").size() == 2u);
}

// A disc image is the tree: each file read inside the image, its outputs under OUTDIR by its path
// on the disc, and the image itself never written to.
TEST(Dump, ADiscImageAsTheSource) {
  support::FixtureFolder folder("dump");
  support::DiscRecipe recipe;
  recipe.root = {
      support::DiscFolder("Art", {support::DiscFile("ball.cel", Cel(8), 2),
                                  support::DiscFile("pack.big", support::BuildBig({Cel(9)}))}),
      support::DiscFolder("Sound", {support::DiscFile("music.aifc", Aiff("SDX2", 0.1))}),
      support::DiscFile("ReadMe.txt", {'d', 'i', 's', 'c'})};
  const Bytes image = support::BuildDisc(recipe).image;
  const std::string disc = folder.write("game.iso", image);
  const Ran ran = Cli("dump " + Q(disc) + " " + Q(folder.path() / "out") + " --jobs 2");
  ASSERT_EQ(ran.status, 0) << ran.out;
  const std::map<std::string, Bytes> tree = Tree(folder.path() / "out");
  for (const char* name :
       {"Art/ball.cel.png", "Art/pack.big/pack.big.bigh", "Art/pack.big/0.big",
        "Art/pack.big/0.big.png", "Sound/music.aifc.wav", "ReadMe.txt", "index.csv"}) {
    EXPECT_TRUE(tree.count(name)) << name << ran.out;
  }
  EXPECT_EQ(tree.size(), 7u) << ran.out;
  EXPECT_EQ(tree.at("ReadMe.txt"), Bytes({'d', 'i', 's', 'c'}));
  // The same picture as from a loose copy of the file.
  fs::create_directories(folder.path() / "loose");
  folder.write("loose/ball.cel", Cel(8));
  ASSERT_EQ(Cli("dump " + Q(folder.path() / "loose") + " " + Q(folder.path() / "loose-out")).status,
            0);
  EXPECT_EQ(tree.at("Art/ball.cel.png"), support::ReadFile(folder.file("loose-out/ball.cel.png")));
  EXPECT_EQ(support::ReadFile(disc), image);
  EXPECT_FALSE(fs::exists(folder.path() / "ext_game.iso"));

  // An entry whose bytes lie outside the image fails with the reason, and the rest is dumped.
  recipe.root.push_back(support::DiscFile("gone", {6}));
  recipe.root.back().firstCopyBlock = 123456;
  const std::string damaged = folder.write("bad.iso", support::BuildDisc(recipe).image);
  const Ran bad = Cli("dump " + Q(damaged) + " " + Q(folder.path() / "bad"));
  EXPECT_EQ(bad.status, 1) << bad.out;
  const std::string index = folder.text("bad/index.csv");
  EXPECT_NE(index.find("\ngone,1,other,,failed,cannot open: lies outside the disc image\n"),
            std::string::npos)
      << index;
  EXPECT_TRUE(folder.exists("bad/Art/ball.cel.png"));
}

// A file the image ends inside is dumped as far as it goes and fails with what is missing.
TEST(Dump, AFileTheImageCutsShortFails) {
  support::FixtureFolder folder("dump");
  support::DiscRecipe recipe;
  recipe.root = {support::DiscFile("a.cel", Cel(2)),
                 support::DiscFile("z.bin", support::PatternBytes(5000, 3))};
  const support::BuiltDisc built = support::BuildDisc(recipe);
  Bytes image = built.image;
  const size_t start = size_t{built.blockOf.at("z.bin")} * 2048;
  image.resize(start + 1000);
  const std::string disc = folder.write("cut.iso", image);
  const Ran ran = Cli("dump " + Q(disc) + " " + Q(folder.path() / "out"));
  EXPECT_EQ(ran.status, 1) << ran.out;
  const std::string index = folder.text("out/index.csv");
  EXPECT_NE(index.find("\nz.bin,1000,other,z.bin,failed,cut short: 1000 of 5000 bytes\n"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find(",cel,a.cel.png,ok,\n"), std::string::npos) << index;
  EXPECT_EQ(support::ReadFile(folder.file("out/z.bin")),
            Bytes(image.begin() + static_cast<long>(start), image.end()));
}

// A folder that cannot be read is named with the reason: dump gives it a failed row and goes on,
// convert fails. (Root reads every folder, so the commands then run as another user.)
TEST(Dump, AnUnreadableFolderIsAFailedRow) {
  support::FixtureFolder folder("dump");
  fs::create_directories(folder.path() / "src/locked");
  folder.write("src/a.cel", Cel(1));
  folder.write("src/locked/b.cel", Cel(2));
  std::string runAs;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv to run as another";
    runAs = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (cli_messages::Shell(runAs + LANTERNFISH_CLI " --version").status != 0) {
      GTEST_SKIP() << "the other user cannot run the built program";
    }
    fs::permissions(folder.path(), fs::perms::all);
  }
  fs::permissions(folder.path() / "src/locked", fs::perms::none);
  const Ran dumped = cli_messages::Shell(runAs + LANTERNFISH_CLI " dump " +
                                         Q(folder.path() / "src") + " " + Q(folder.path() / "out"));
  const Ran converted =
      cli_messages::Shell(runAs + LANTERNFISH_CLI " convert " + Q(folder.path() / "src/locked"));
  fs::permissions(folder.path() / "src/locked", fs::perms::owner_all);
  EXPECT_EQ(dumped.status, 1) << dumped.out;
  const std::string index = folder.text("out/index.csv");
  EXPECT_NE(index.find("\nlocked,0,folder,,failed,cannot read the folder: permission denied\n"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("\na.cel,"), std::string::npos) << index;
  EXPECT_NE(dumped.out.find("lanternfish-cli: dump: locked: cannot read the folder: permission "
                            "denied\n"),
            std::string::npos)
      << dumped.out;
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(converted.out, "lanternfish-cli: " + (folder.path() / "src/locked").string() +
                               ": cannot read the folder: permission denied\nConverted 0 of 0 "
                               "files.\n");
}

// A BIG archive given as the source is the tree: its items and their outputs go straight into
// OUTDIR. An archive inside it is unpacked in place of its item; one that lists itself is not
// unpacked again.
TEST(Dump, AnArchiveAsTheSource) {
  support::FixtureFolder folder("dump");
  const Bytes inner = support::BuildBig({Cel(4)});
  const std::string archive = folder.write("pack.big", support::BuildBig({Cel(2), {'x'}, inner}));
  const Ran ran = Cli("dump " + Q(archive) + " " + Q(folder.path() / "out"));
  ASSERT_EQ(ran.status, 0) << ran.out;
  const std::map<std::string, Bytes> tree = Tree(folder.path() / "out");
  for (const char* name : {"pack.big.bigh", "0.big", "0.big.png", "1.big", "2.big/2.big.bigh",
                           "2.big/0.big", "2.big/0.big.png", "index.csv"}) {
    EXPECT_TRUE(tree.count(name)) << name;
  }
  EXPECT_EQ(tree.size(), 8u);

  // One entry: the whole file, the archive itself.
  Bytes itself = support::BigDirectory(1, {{0, 28, 0}});
  const std::string loop = folder.write("loop.big", itself);
  const Ran looped = Cli("dump " + Q(loop) + " " + Q(folder.path() / "loop"));
  ASSERT_EQ(looped.status, 0) << looped.out;
  EXPECT_EQ(Tree(folder.path() / "loop").size(), 3u);  // loop.big.bigh, 0.big, index.csv
  EXPECT_EQ(support::ReadFile(folder.file("loop/0.big")), itself);
}

}  // namespace
