// How often lanternfish-cli opens its inputs, counted by strace (the test is skipped where strace
// is not installed): a disc image is opened once per command, its directory read once for every
// file of it that the command reads; a loose file is opened once by each command that reads it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/big_builder.h"
#include "support/bytes.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/imag_builder.h"
#include "support/scratch.h"
#include "support/sound_builder.h"
#include "support/stream_picture_builder.h"

namespace lanternfish {
namespace {

using cli_test::Quoted;
using cli_test::RunResult;

bool HasStrace() {
  return std::system("command -v strace >/dev/null 2>&1") == 0;
}

// What strace logs of the command's system calls of the given kinds (strace options).
std::string TraceOf(const support::FixtureFolder& folder, const std::string& trace,
                    const std::string& arguments) {
  const std::string log = folder.file("strace.log");
  const std::string command = "strace -f -qq " + trace + " -o " + Quoted(log) + " " +
                              LANTERNFISH_CLI + " " + arguments + " >/dev/null 2>&1";
  (void)std::system(command.c_str());
  const std::vector<uint8_t> bytes = support::ReadWholeFile(log);
  return std::string(bytes.begin(), bytes.end());
}

// Where needle occurs in text.
std::vector<size_t> Mentions(const std::string& text, const std::string& needle) {
  std::vector<size_t> at;
  for (size_t found = text.find(needle); found != std::string::npos;
       found = text.find(needle, found + 1)) {
    at.push_back(found);
  }
  return at;
}

// The number of times the command opens the file, by its path as given.
int OpensOf(const support::FixtureFolder& folder, const std::string& arguments,
            const std::string& file) {
  const std::string text = TraceOf(folder, "-e trace=open,openat", arguments);
  return static_cast<int>(Mentions(text, "\"" + file + "\"").size());
}

// The bytes the command reads from the file, by its path as given (each read on one line: the
// command runs on one thread).
uint64_t BytesReadOf(const support::FixtureFolder& folder, const std::string& arguments,
                     const std::string& file) {
  const std::string text = TraceOf(folder, "-y -e trace=read,pread64", arguments);
  uint64_t read = 0;
  for (const size_t at : Mentions(text, "<" + file + ">")) {
    const size_t result = text.rfind("= ", text.find('\n', at));
    if (result != std::string::npos && result > at) {
      read += std::strtoull(text.c_str() + result + 2, nullptr, 10);
    }
  }
  return read;
}

std::vector<uint8_t> SmallCel(uint16_t shade) {
  support::CelRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.bitsPerPixel = 16;
  recipe.uncoded = true;
  for (int i = 0; i < 8; ++i) recipe.values.push_back(shade + i);
  return support::BuildCel(recipe);
}

TEST(CliOpens, ADiscImageIsOpenedOncePerCommand) {
  if (!HasStrace()) GTEST_SKIP() << "strace is not installed";
  support::FixtureFolder folder;
  support::DiscRecipe recipe;
  recipe.root = {support::DiscFolder("Art", {support::DiscFile("a.cel", SmallCel(1)),
                                             support::DiscFile("b.cel", SmallCel(9))}),
                 support::DiscFile("readme", {'r'})};
  const std::string image = folder.write("game.iso", support::BuildDisc(recipe).image);
  const std::string out = folder.file("out");
  const std::string commands[] = {
      "list --long " + Quoted(image),
      "list --json " + Quoted(image),
      "info " + Quoted(image),
      "info " + Quoted(image + "//Art/a.cel") + " " + Quoted(image + "//readme"),
      "info --verbose " + Quoted(image + "//Art/a.cel") + " " + Quoted(image + "//readme"),
      "convert " + Quoted(image + "//Art") + " -o " + Quoted(out + "/convert"),
      "extract " + Quoted(image) + " -o " + Quoted(out + "/extract"),
      "dump " + Quoted(image) + " " + Quoted(out + "/dump") + " -j 2 -q",
  };
  for (const std::string& command : commands) {
    EXPECT_EQ(OpensOf(folder, command, image), 1) << command;
  }
}

// A BIG archive on disk, and an archive packed inside it, list their items and what each item is
// from the one opening of the file.
TEST(CliOpens, AnArchiveIsOpenedOncePerListing) {
  if (!HasStrace()) GTEST_SKIP() << "strace is not installed";
  support::FixtureFolder folder;
  const std::string archive = folder.write(
      "pack.big", support::BuildBig({SmallCel(1), support::BuildBig({SmallCel(2), {1, 2, 3}})}));
  const std::string inner = archive + "//1.big";
  const RunResult listed = cli_test::RunCli("list --long " + Quoted(inner));
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(" cel    0.big\n"), std::string::npos) << listed.out;
  const std::string commands[] = {
      "list --long " + Quoted(archive),
      "list --json " + Quoted(archive),
      "list " + Quoted(inner),
      "list --long " + Quoted(inner),
  };
  for (const std::string& command : commands) {
    EXPECT_EQ(OpensOf(folder, command, archive), 1) << command;
  }
}

// True when this build writes movies: without the movie library, video is a usage error (2).
bool HasVideo() {
  const std::string command =
      std::string(LANTERNFISH_CLI) + " video /nonexistent/input.stream out.mkv >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// A slide show: two IMAG pictures, each joined from pieces on the stream's channel 0.
std::vector<uint8_t> SlideShow() {
  std::vector<uint8_t> stream;
  for (uint32_t slide = 0; slide < 2; ++slide) {
    support::ImagRecipe imag;
    imag.width = 2;
    imag.height = 2;
    imag.colours = {static_cast<uint16_t>(0x7c00 >> (5 * slide)), 0x03e0, 0x001f, 0x7fff};
    for (const std::vector<uint8_t>& chunk :
         support::JoinChunks(support::BuildImag(imag), 16, 100 * slide)) {
      stream.insert(stream.end(), chunk.begin(), chunk.end());
    }
  }
  return stream;
}

TEST(CliOpens, ALooseFileIsOpenedOnceByEachCommandThatReadsIt) {
  if (!HasStrace()) GTEST_SKIP() << "strace is not installed";
  support::FixtureFolder folder;
  support::CelAnimationRecipe cels;
  cels.frames = {support::TwoPixelCel({1, 2}, {}), support::TwoPixelCel({2, 1}, {})};
  support::sound::MovieRecipe film;
  film.frameCount = 3;
  film.tracks.emplace_back();
  film.tracks.back().samples = support::sound::ToneSamples(22050, 2, 0.1);
  support::sound::AiffRecipe aiff;
  aiff.data.assign(400, 0x10);
  // Each file with the commands that read it as its kind.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> commands;
  } files[] = {
      {"a.cel", SmallCel(1), {"convert", "frames"}},
      {"walk.anim", support::BuildCelAnimation(cels), {"convert", "frames"}},
      {"film.stream", support::sound::BuildMovie(film), {"convert", "frames", "audio", "video"}},
      {"slides.stream", SlideShow(), {"frames", "video"}},
      {"tone.aiff", support::sound::BuildAiff(aiff), {"audio"}},
      {"pack.big", support::BuildBig({SmallCel(3), support::BuildCelAnimation(cels)}), {}},
  };
  const std::string out = folder.file("out");
  std::filesystem::create_directories(out);
  const std::string source = folder.file("source");
  std::filesystem::create_directories(source);
  for (const auto& file : files) {
    const std::string path = folder.write("source/" + std::string(file.name), file.bytes);
    std::vector<std::string> commands = {"info " + Quoted(path), "info --json " + Quoted(path),
                                         "info --verbose " + Quoted(path)};
    for (const std::string& name : file.commands) {
      if (name == "convert") commands.push_back("convert " + Quoted(path) + " -o " + Quoted(out));
      if (name == "frames") commands.push_back("frames " + Quoted(path) + " -o " + Quoted(out));
      if (name == "audio")
        commands.push_back("audio " + Quoted(path) + " " + Quoted(out + "/a.wav"));
      if (name == "video" && HasVideo()) {
        commands.push_back("video " + Quoted(path) + " " + Quoted(out + "/v.mkv"));
      }
    }
    for (const std::string& command : commands) {
      EXPECT_EQ(OpensOf(folder, command, path), 1) << command;
    }
  }
  // dump opens and reads each file of a folder once for every output it writes.
  for (const auto& file : files) {
    const std::string dump =
        "dump " + Quoted(source) + " " + Quoted(out + "/dump-" + file.name) + " -q -j 1";
    EXPECT_EQ(OpensOf(folder, dump, source + "/" + file.name), 1) << file.name;
    const std::string reread = dump + " --force";
    EXPECT_EQ(BytesReadOf(folder, reread, source + "/" + file.name), file.bytes.size())
        << file.name;
  }
}

// A file a command does not take is opened once all the same: the reason it is refused comes from
// that one opening.
TEST(CliOpens, ARefusedFileIsOpenedOnce) {
  if (!HasStrace()) GTEST_SKIP() << "strace is not installed";
  support::FixtureFolder folder;
  std::vector<uint8_t> rootless = support::BuildDisc(support::DiscRecipe{}).image;
  support::Put32(rootless, 100, 8, true);  // the root directory's block lies past the image
  const std::string files[] = {folder.write("plain.bin", std::vector<uint8_t>(4096, 3)),
                               folder.write("rootless.iso", rootless)};
  const std::string out = folder.file("out");
  for (const std::string& path : files) {
    const std::string commands[] = {
        "dump " + Quoted(path) + " " + Quoted(out + "/dump") + " -q",
        "extract " + Quoted(path) + " -o " + Quoted(out + "/extract"),
        "list " + Quoted(path),
        "convert " + Quoted(path) + " -o " + Quoted(out),
    };
    for (const std::string& command : commands) {
      EXPECT_EQ(OpensOf(folder, command, path), 1) << command;
    }
  }
}

}  // namespace
}  // namespace lanternfish
