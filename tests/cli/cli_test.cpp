// Runs the built lanternfish-cli on files from the builders and checks its outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "formats/bmp_writer.h"
#include "show/show_file.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_builder.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;

using cli_test::Quoted;
using cli_test::RunCli;
using cli_test::RunResult;

// 15 values for the 5 x 3 pixels, 8 bits each, packed and uncoded; one pixel is the transparent
// value.
std::vector<uint8_t> PackedCel() {
  support::CelRecipe recipe;
  recipe.width = 5;
  recipe.height = 3;
  recipe.bitsPerPixel = 8;
  recipe.packed = true;
  recipe.uncoded = true;
  recipe.values = {0xE0, 0x1C, 0x03, support::kTransparent, 0xFF, 1, 1, 1, 1, 1, 0, 0x24,
                   0x48, 0x90, 0x11};
  return support::BuildCel(recipe);
}

std::vector<uint8_t> Imag() {
  support::ImagRecipe recipe;
  recipe.width = 3;
  recipe.height = 3;
  // 15-bit colours: red 0x7C00, green 0x03E0 and blue 0x001F across the top row; 0x4210 is the
  // middle of the bottom row.
  recipe.colours = {0x7C00, 0x03E0, 0x001F, 1, 2, 3, 0x7FFF, 0x4210, 0x0842};
  return support::BuildImag(recipe);
}

std::vector<uint8_t> Banner() {
  support::ImagRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.colours = {1, 2, 3, 4};
  std::vector<uint8_t> file = support::BuildBanner(recipe);
  // Resized to 84 + 8 bytes, as the banner's pixel words are checked against the file's length
  // less 84: 8 bytes for 2 x 2 pixels of 16 bits.
  file.resize(84 + 8, 0);
  return file;
}

std::vector<uint8_t> TwoFrameStream() {
  return support::streams::TwoGreyFrameStream();
}

// What the window saves for the file: the dispatch, then the one BMP writer.
std::vector<uint8_t> WindowSave(const std::string& path) {
  ViewerState viewer;
  // ShowFile's result is ignored; whatever picture it leaves in the viewer is what gets encoded.
  ShowFile(viewer, path);
  return EncodeBmp(viewer.picture);
}

TEST(CliConvert, ConvertsEveryPictureOfADirectoryAsTheWindowSaves) {
  support::FixtureFolder folder;
  const std::vector<std::string> pictures = {
      folder.write("a.cel", PackedCel()), folder.write("b.imag", Imag()),
      folder.write("c.banner", Banner()), folder.write("d.stream", TwoFrameStream())};
  folder.write("e.txt", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  fs::create_directories(folder.path() / "sub");
  folder.write("sub/f.cel", PackedCel());

  // Converting a folder takes only its own files: sub/f.cel is neither converted nor counted,
  // while e.txt is counted and refused, giving 4 of 5.
  const RunResult run = RunCli("convert " + Quoted(folder.path().string()));
  EXPECT_EQ(run.exitCode, 0) << run.out;
  for (const std::string& picture : pictures) {
    // Each saved picture's line says "Cel saved as BMP", whatever kind it was.
    EXPECT_NE(run.out.find(picture + " - Cel saved as BMP.\n"), std::string::npos) << run.out;
    EXPECT_EQ(support::ReadWholeFile(picture + ".bmp"), WindowSave(picture)) << picture;
  }
  EXPECT_NE(run.out.find("Converted 4 of 5 files.\n"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(folder.file("e.txt.bmp")));
  EXPECT_FALSE(fs::exists(folder.file("sub/f.cel.bmp")));

  // The BMP files of the first run are files like any other in a second run.
  const RunResult again = RunCli("convert " + Quoted(folder.path().string()));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.out.find("Converted 4 of 9 files.\n"), std::string::npos) << again.out;
}

TEST(CliConvert, NamedFilesMustBeAccepted) {
  support::FixtureFolder folder;
  const std::string cel = folder.write("a.cel", PackedCel());
  const std::string text = folder.write("b.txt", {'x'});
  EXPECT_EQ(RunCli("convert " + Quoted(cel)).exitCode, 0);
  // One named file that no loader accepts makes the whole run exit 1, even though the cel is
  // converted.
  EXPECT_EQ(RunCli("convert " + Quoted(cel) + " " + Quoted(text)).exitCode, 1);
  EXPECT_EQ(RunCli("convert " + Quoted(folder.file("missing"))).exitCode, 1);
  // A folder with the output's name makes the BMP impossible to write, which gives exit code 1.
  fs::create_directories(folder.path() / "x.cel.bmp");  // the output cannot be created
  const std::string blocked = folder.write("x.cel", PackedCel());
  EXPECT_EQ(RunCli("convert " + Quoted(blocked)).exitCode, 1);
}

TEST(CliConvert, AnIndependentReaderSeesTheSameColours) {
  if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  support::FixtureFolder folder;
  const std::string imag = folder.write("p.imag", Imag());
  ASSERT_EQ(RunCli("convert " + Quoted(imag)).exitCode, 0);
  const std::string raw = folder.file("p.raw");
  const std::string decode = "ffmpeg -loglevel error -y -i " + Quoted(imag + ".bmp") +
                             " -f rawvideo -pix_fmt rgb24 " + Quoted(raw) + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(decode.c_str()), 0);
  const std::vector<uint8_t> rgb = support::ReadWholeFile(raw);
  // 3 x 3 pixels of 3 bytes each in rgb24.
  ASSERT_EQ(rgb.size(), 27u);
  // Top-left pure red, then green, blue; 0x4210 in the middle of the bottom row.
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 9),
            (std::vector<uint8_t>{0xF8, 0, 0, 0, 0xF8, 0, 0, 0, 0xF8}));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 21, rgb.begin() + 24),
            (std::vector<uint8_t>{0x80, 0x80, 0x80}));
}

TEST(CliInfo, DescribesEachFile) {
  support::FixtureFolder folder;
  const std::string cel = folder.write("a.cel", PackedCel());
  const std::string stream = folder.write("d.stream", TwoFrameStream());
  const std::string big = folder.write("s.big", support::BuildBig({{1, 2}, {3}}));
  const std::string text = folder.write("t.txt", {'x'});
  RunResult run =
      RunCli("info --verbose " + Quoted(cel) + " " + Quoted(stream) + " " + Quoted(big));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find(cel + ": " + std::to_string(PackedCel().size()) +
                         " bytes, cel 5 x 3, DepthCode 5 (8 bits per pixel), packed, uncoded"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  loader codes: LoadCel 0 (loaded), DecodeCel 0\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(stream + ": " + std::to_string(TwoFrameStream().size()) +
                         " bytes, stream 16 x 4, 2 frames"),
            std::string::npos)
      << run.out;
  // BuildBig with two items gives a 43-byte archive that no picture loader takes, hence "nothing".
  EXPECT_NE(run.out.find(big + ": 43 bytes, nothing, BIG archive of 2 packed files"),
            std::string::npos)
      << run.out;
  // With --verbose, the loaders' return codes and reasons are listed for a file they refused.
  EXPECT_NE(run.out.find("LoadCel 3 (no \"CCB \" at the start), LoadImag 3"), std::string::npos)
      << run.out;

  // The loaders' codes only when asked for.
  run = RunCli("info " + Quoted(text));
  EXPECT_EQ(run.exitCode, 1);
  // Without --verbose the line has no loader codes. The unusable file makes info exit 1, with the
  // reason on standard error only.
  EXPECT_EQ(run.out, text + ": 1 byte, nothing\n");
  // A file of no kind is a failure of info, said on standard error.
  EXPECT_EQ(run.err, "lanternfish-cli: " + text + ": no loader accepts it\n");

  // The same facts as JSON, one object per file in the order given.
  run = RunCli("info --json " + Quoted(stream) + " " + Quoted(big) + " " + Quoted(text));
  EXPECT_EQ(run.exitCode, 1);
  // duration is frames over the rate: 2 / 12 = 0.167 s. The failed file still gets an object, with
  // an "error" field, and the exit code is 1.
  EXPECT_EQ(run.out,
            "[\n{\"path\":\"" + stream + "\",\"size\":" + std::to_string(TwoFrameStream().size()) +
                ",\"kind\":\"stream\",\"width\":16,\"height\":4,\"frames\":2,"
                "\"frame_rate\":12.000,\"duration\":0.167},\n"
                "{\"path\":\"" +
                big +
                "\",\"size\":43,\"kind\":\"BIG archive\",\"items\":2},\n"
                "{\"path\":\"" +
                text + "\",\"size\":1,\"kind\":\"other\",\"error\":\"no loader accepts it\"}\n]\n");
}

TEST(CliExtract, UnpacksArchivesAndRefusesOtherFiles) {
  support::FixtureFolder folder;
  const std::string big = folder.write("S.BIG", support::BuildBig({{1, 2}, {3}}));
  const RunResult run = RunCli("extract " + Quoted(big));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("3 of 3 items extracted"), std::string::npos) << run.out;
  // Items are unpacked into "ext_" plus the archive's name beside it, numbered from 0: 1.big is
  // the second item, {3}.
  EXPECT_EQ(support::ReadWholeFile(folder.file("ext_S.BIG/1.big")), (std::vector<uint8_t>{3}));
  EXPECT_TRUE(fs::exists(folder.file("ext_S.BIG/S.BIG.bigh")));
  EXPECT_EQ(RunCli("extract " + Quoted(folder.write("c.cel", PackedCel()))).exitCode, 1);
}

TEST(CliFrames, WritesFramesInTheWalksOrder) {
  support::FixtureFolder folder;
  const std::string stream = folder.write("intro.stream", TwoFrameStream());
  fs::create_directories(folder.path() / "out");
  const RunResult run =
      RunCli("frames " + Quoted(stream) + " --count 3 --out " + Quoted(folder.file("out")));
  // Frame 1 and frame 2, and no more: the walk does not run round to frame 1 again.
  EXPECT_EQ(run.exitCode, 1) << run.out;
  const auto frame = [&](int n) {
    return support::ReadWholeFile(folder.file("out/intro.stream_fr_" + std::to_string(n) + ".bmp"));
  };
  const std::vector<uint8_t> first = frame(0);
  // A 54-byte BMP header, then 4 bytes for each of the 16 x 4 pixels.
  ASSERT_EQ(first.size(), 54u + 16u * 4u * 4u);
  EXPECT_NE(frame(1), first);
  // The fourth byte of every pixel is zero.
  for (size_t i = 54 + 3; i < first.size(); i += 4) ASSERT_EQ(first[i], 0) << i;
  EXPECT_FALSE(fs::exists(folder.file("out/intro.stream_fr_2.bmp")));

  // Without options: the header's frame count, beside the stream.
  EXPECT_EQ(RunCli("frames " + Quoted(stream)).exitCode, 0);
  EXPECT_EQ(support::ReadWholeFile(folder.file("intro.stream_fr_0.bmp")), first);
  EXPECT_TRUE(fs::exists(folder.file("intro.stream_fr_1.bmp")));
  EXPECT_FALSE(fs::exists(folder.file("intro.stream_fr_2.bmp")));
  // frames refuses a file that is not a stream.
  EXPECT_EQ(RunCli("frames " + Quoted(folder.write("x.cel", PackedCel()))).exitCode, 1);
}

TEST(CliUsage, ExitCodes) {
  const struct {
    const char* arguments;
    int exitCode;
  } cases[] = {
      {"", 2},
      {"--help", 0},
      {"--version", 0},
      {"frobnicate x", 2},
      {"convert", 2},
      {"info", 2},
      {"extract", 2},
      {"frames", 2},
      {"frames a b", 2},
      {"frames a --count", 2},
      {"frames a --count -1", 2},
      {"frames a --bogus 1", 2},
  };
  // 2 for usage errors, whether the command is missing or unknown, or an argument or option is
  // wrong; 0 for --help and --version.
  for (const auto& c : cases) EXPECT_EQ(RunCli(c.arguments).exitCode, c.exitCode) << c.arguments;
  EXPECT_NE(RunCli("--help").out.find("Usage: lanternfish-cli"), std::string::npos);
  EXPECT_EQ(RunCli("--version").out, "lanternfish-cli " PROJECT_VERSION "\n");
}

// A command's --help (or -h) gives its own synopsis, as the usage text lists it, and its options,
// short names included; the short names do what the long ones do.
TEST(CliUsage, EachCommandHelpComesFromItsOptions) {
  const std::string usage = RunCli("--help").out;
  const struct {
    const char* command;
    std::vector<const char*> lines;
  } cases[] = {
      {"frames",
       {"Usage: lanternfish-cli frames STREAM [--count N] [--out DIR]", "  -o,--out DIR ",
        "  --count N "}},
      {"dump", {"  -j,--jobs N ", "  -q,--quiet ", "  --video mp4|mkv "}},
      {"video", {"[--track N|--all-tracks] [--channel N]"}},
      {"info", {"Usage: lanternfish-cli info FILE... [--json]", "  --verbose "}},
  };
  for (const auto& c : cases) {
    // -h and --help must give the same lines.
    for (const char* help : {"--help", "-h"}) {
      const RunResult run = RunCli(std::string(c.command) + " " + help);
      EXPECT_EQ(run.exitCode, 0) << c.command;
      for (const char* line : c.lines) {
        EXPECT_NE(run.out.find(line), std::string::npos) << c.command << ": " << line;
      }
    }
  }
  // The global usage text carries the video synopsis with its track and channel options.
  EXPECT_NE(usage.find("  video STREAM OUT.mkv|OUT.mp4 [--track N|--all-tracks] [--channel N]"),
            std::string::npos);

  support::FixtureFolder folder;
  const std::string stream = folder.write("s.stream", TwoFrameStream());
  // -o does what --out does, and makes the folder "o", which does not exist yet.
  EXPECT_EQ(RunCli("frames " + Quoted(stream) + " -o " + Quoted(folder.file("o"))).exitCode, 0);
  EXPECT_TRUE(fs::exists(folder.file("o/s.stream_fr_1.bmp")));
  const RunResult dump =
      RunCli("dump " + Quoted(stream) + " " + Quoted(folder.file("d")) + " -j 2 -q");
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_TRUE(fs::exists(folder.file("d/index.csv")));
}

// Usage errors name what was wrong: the command, the option, the value.
TEST(CliUsage, MessagesNameTheCommandOrOption) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"frobnicate x", "unknown command 'frobnicate'"},
      {"-r", "unknown option -r"},
      {"convert -r x", "convert has no option -r"},
      {"frames a --bogus=1", "frames has no option --bogus"},
      {"frames a --count", "--count needs a value: N"},
      {"frames a --count=-1", "--count needs a number from 0 to 100000000, not '-1'"},
      {"frames a --channel 70000", "--channel needs a number from 0 to 65535, not '70000'"},
      {"frames a --format=gif", "--format takes png or bmp, not 'gif'"},
      {"frames a b", "frames takes one stream"},
      {"make-cel a b --bpp 7", "--bpp takes 1, 2, 4, 6, 8 or 16, not '7'"},
      {"make-cel a b --bpp=eight", "--bpp takes 1, 2, 4, 6, 8 or 16, not 'eight'"},
      {"make-cel a b --transparent red", "--transparent needs a colour as RRGGBB, not 'red'"},
      {"audio a b.mp3", "the sound file must end in .wav: b.mp3"},
      {"audio a b.wav --track=x", "--track needs a number from 0 to 65535, not 'x'"},
      {"video a b.avi", "the movie file must end in .mkv or .mp4: b.avi"},
      {"video a b.mkv --track 1 --all-tracks", "--track and --all-tracks exclude each other"},
      {"extract --out", "--out needs a value: DIR"},
      {"extract -o", "--out needs a value: DIR"},
      {"frames a --count --out b", "--count needs a value: N"},
      {"make-cel a b --coded --uncoded", "--coded and --uncoded exclude each other"},
      {"dump a b --jobs 0", "--jobs needs a number from 1 to 256, not '0'"},
      {"dump a b -j x", "--jobs needs a number from 1 to 256, not 'x'"},
      {"dump a b --video avi", "--video takes mp4 or mkv, not 'avi'"},
      {"info --long a", "info has no option --long"},
  };
  // Each usage error exits 2, and standard error is exactly the message plus the "Try" line:
  // nothing about the missing file "a" is added.
  for (const auto& c : cases) {
    const RunResult run = RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_EQ(run.err,
              "lanternfish-cli: " + std::string(c.message) + "\nTry 'lanternfish-cli --help'.\n")
        << c.arguments;
  }
}

// A file that cannot be used is named once, with the reason; the loaders' codes only with
// --verbose.
TEST(CliMessages, EachFileOnceWithItsReason) {
  support::FixtureFolder folder;
  const std::string cel = folder.write("a.cel", PackedCel());
  const std::string text = folder.write("b.txt", {'x'});
  const std::string missing = folder.file("missing.cel");
  const std::string dir = folder.path().string();
  fs::create_directories(folder.path() / "x.cel.bmp");  // the output cannot be created
  const std::string blocked = folder.write("x.cel", PackedCel());
  // Cut inside the pixel data, beyond the zeros a reader may take past the end.
  std::vector<uint8_t> cutCel = PackedCel();
  const size_t celEnd = cutCel.size();
  // 12 bytes are cut from the cel's end, so the message names the cut length and the full length.
  cutCel.resize(celEnd - 12);
  const std::string shortCel = folder.write("short.cel", cutCel);
  // The IMAG loader counts the pixel bytes from the "PDAT" chunk's start: 20 of its 32 bytes go.
  std::vector<uint8_t> cutImag = Imag();
  // 32 − 20 leaves 12 bytes of the PDAT chunk; counted from its start, the 3 x 3 picture's 18
  // bytes of 16-bit pixels end 6 bytes past the file's end, hence size − 12 + 18.
  cutImag.resize(cutImag.size() - 20);
  const std::string shortImag = folder.write("short.imag", cutImag);
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"convert " + Quoted(missing), missing + ": cannot open: no such file"},
      {"info " + Quoted(missing), missing + ": cannot open: no such file"},
      {"frames " + Quoted(missing), missing + ": cannot open: no such file"},
      {"audio " + Quoted(missing) + " o.wav", missing + ": cannot open: no such file"},
      {"extract " + Quoted(missing), missing + ": cannot open: no such file"},
      {"frames " + Quoted(dir), dir + ": cannot open: is a directory"},
      {"convert " + Quoted(text), text + ": not converted: no loader accepts it"},
      {"convert --verbose " + Quoted(text),
       text + ": not converted: no loader accepts it (LoadCel 3 (no \"CCB \" at the start), " +
           "LoadImag 3 (no \"IMAG\" with \"PDAT\" and no banner signature), OpenStream 2 (no " +
           "stream chunk at the start))"},
      {"convert " + Quoted(shortCel), shortCel + ": not converted: cel data ends at byte " +
                                          std::to_string(celEnd - 12) + ", the header asks for " +
                                          std::to_string(celEnd)},
      {"frames " + Quoted(text), text + ": not a stream"},
      {"frames --verbose " + Quoted(text),
       text + ": not a stream (OpenStream 2 (no stream chunk at the start))"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments;
    EXPECT_EQ(run.err, "lanternfish-cli: " + c.err + "\n") << c.arguments;
  }
  const RunResult imag = RunCli("convert " + Quoted(shortImag));
  // rfind at position 0 checks that the error starts with this line; anything after it is not
  // checked.
  EXPECT_EQ(imag.err.rfind("lanternfish-cli: " + shortImag +
                               ": not converted: IMAG pixel data ends at byte " +
                               std::to_string(cutImag.size()) + ", the header asks for " +
                               std::to_string(cutImag.size() - 12 + 18) + "\n",
                           0),
            0u)
      << imag.err;
  // An output that cannot be written: one line, no second "not converted".
  const RunResult run = RunCli("convert " + Quoted(blocked));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(
      run.err.rfind("lanternfish-cli: " + blocked + ": cannot write " + blocked + ".bmp: ", 0), 0u)
      << run.err;
  // A single newline: the write failure is reported once, with no "not converted" line after it.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // With one file, "file" is singular.
  EXPECT_EQ(run.out, "Converted 0 of 1 file.\n");
  // Without --verbose, info names no loader codes.
  EXPECT_EQ(RunCli("info " + Quoted(cel)).out.find("LoadCel"), std::string::npos);
}

// --out makes its folder and takes the pictures by their names; a PNG line says what the picture
// was, a BMP line keeps the window's words.
TEST(CliConvert, OutFolderAndWhatEachPictureWas) {
  support::FixtureFolder folder;
  fs::create_directories(folder.path() / "in");
  const std::string cel = folder.write("in/a.cel", PackedCel());
  const std::string imag = folder.write("in/b.imag", Imag());
  const std::string banner = folder.write("in/c.banner", Banner());
  const std::string stream = folder.write("in/d.stream", TwoFrameStream());
  const std::string out = folder.file("made/for/it");
  // --out=PATH and --format png; the nested folder made/for/it is created by the command.
  RunResult run =
      RunCli("convert " + Quoted(folder.file("in")) + " --out=" + Quoted(out) + " --format png");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // PNG lines name each picture's kind, while the BMP line below keeps "Cel" even for an IMAG.
  EXPECT_EQ(run.out, cel + " - Cel saved as PNG.\n" + imag + " - IMAG picture saved as PNG.\n" +
                         banner + " - Banner saved as PNG.\n" + stream +
                         " - Stream frame saved as PNG.\nConverted 4 of 4 files.\n");
  for (const char* name : {"a.cel.png", "b.imag.png", "c.banner.png", "d.stream.png"}) {
    EXPECT_TRUE(fs::exists(fs::path(out) / name)) << name;
  }
  // With --out, nothing is written beside the input.
  EXPECT_FALSE(fs::exists(imag + ".png"));
  run = RunCli("convert " + Quoted(imag) + " --out " + Quoted(out));
  EXPECT_EQ(run.out, imag + " - Cel saved as BMP.\nConverted 1 of 1 file.\n");
  EXPECT_EQ(support::ReadWholeFile(out + "/b.imag.bmp"), WindowSave(imag));
  const std::string frames = folder.file("made/frames");
  EXPECT_EQ(RunCli("frames " + Quoted(stream) + " --out=" + Quoted(frames)).exitCode, 0);
  EXPECT_TRUE(fs::exists(frames + "/d.stream_fr_1.bmp"));
  // A file where the folder should be.
  run = RunCli("convert " + Quoted(imag) + " --out " + Quoted(cel));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(cel + ": cannot create the folder: "), std::string::npos) << run.err;
}

// Words separated by single blanks, so that line breaks and alignment do not count.
std::string Words(const std::string& text) {
  // Blanks and newlines are collapsed into single blanks, and trailing ones are dropped: "a  b\n c
  // " becomes "a b c". Other whitespace is kept.
  std::string words;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// The README's command table is the usage text's: each command line there, without its comment,
// stands in --help, and every command --help names is in the table.
TEST(CliUsage, TheReadmeTableIsTheUsageText) {
  const std::vector<uint8_t> bytes = support::ReadWholeFile(PROJECT_SOURCE_DIR "/README.md");
  const std::string readme(bytes.begin(), bytes.end());
  const size_t section = readme.find("## lanternfish-cli\n");
  ASSERT_NE(section, std::string::npos);
  // 6 skips the "```sh\n" fence; the table runs up to the next fence.
  const size_t start = readme.find("```sh\n", section) + 6;
  const std::string table = readme.substr(start, readme.find("```", start) - start);
  std::vector<std::string> synopses;
  size_t at = 0;
  while (at < table.size()) {
    const size_t end = table.find('\n', at);
    std::string line = table.substr(at, end - at);
    at = end == std::string::npos ? table.size() : end + 1;
    // The "  #" comment is cut off each line before it is classified.
    line = line.substr(0, line.find("  #"));
    // A line that starts with the program's name begins a synopsis; any other line continues the
    // one before it.
    if (line.starts_with("lanternfish-cli ")) {
      // 16 is the length of "lanternfish-cli ", so only the command and its arguments are kept.
      synopses.push_back(line.substr(16));
    } else if (!synopses.empty()) {
      synopses.back() += " " + line;
    }
  }
  const std::string usage = Words(RunCli("--help").out);
  // The commands are the lines of the usage text's command list indented by two blanks and a
  // lower-case letter.
  const std::string all = RunCli("--help").out;
  const size_t list = all.find("Commands:\n");
  ASSERT_NE(list, std::string::npos);
  // The block runs from "Commands:" to the first blank line, keeping the newline that ends its
  // last line.
  const std::string help = all.substr(list, all.find("\n\n", list) - list + 1);
  std::set<std::string> inTable;
  for (const std::string& synopsis : synopses) {
    EXPECT_NE(usage.find(Words(synopsis)), std::string::npos) << synopsis;
    inTable.insert(synopsis.substr(0, synopsis.find(' ')));
  }
  std::set<std::string> inHelp;
  for (size_t line = 0; line < help.size(); line = help.find('\n', line) + 1) {
    // A command line is two blanks and a lower-case letter; its name runs up to the next blank or
    // newline.
    if (help.compare(line, 2, "  ") == 0 &&
        std::islower(static_cast<unsigned char>(help[line + 2]))) {
      inHelp.insert(help.substr(line + 2, help.find_first_of(" \n", line + 2) - line - 2));
    }
    if (help.find('\n', line) == std::string::npos) break;
  }
  // Both ways: every table command is in --help's list, and every listed command is in the table;
  // there are ten of them.
  EXPECT_EQ(inTable, inHelp);
  EXPECT_EQ(inTable.size(), 10u);
}

}  // namespace
}  // namespace lanternfish
