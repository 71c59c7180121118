// lanternfish-cli under write failures: a file-size limit that strikes in the middle of a file, a
// directory it may not write into, and a SIGKILL at random moments. Whatever happens, every file
// under a final name is absent, an earlier run's file untouched, or complete and correct.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_builder.h"
#include "support/track_image.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Limits {
  rlim_t fileSize = RLIM_INFINITY;
  bool asNobody = false;  // drop root's right to write anywhere, for the read-only directory
  std::string program = LANTERNFISH_CLI;
};

// Starts lanternfish-cli with the arguments; its standard error goes to errorFd (closed here),
// or nowhere when errorFd is -1.
pid_t StartCli(const std::vector<std::string>& arguments, const Limits& limits, int errorFd) {
  const pid_t child = fork();
  if (child != 0) {
    if (errorFd >= 0) close(errorFd);
    return child;
  }
  // A write past the limit fails with EFBIG instead of ending the process.
  signal(SIGXFSZ, SIG_IGN);
  const int out = open("/dev/null", O_WRONLY);
  const int err = errorFd >= 0 ? errorFd : out;
  if (out < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(121);
  if (limits.fileSize != RLIM_INFINITY) {
    const rlimit limit{limits.fileSize, limits.fileSize};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
  }
  if (limits.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(122);
  std::vector<char*> argv{const_cast<char*>(limits.program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(limits.program.c_str(), argv.data());
  _exit(127);
}

struct CliRun {
  int exitCode = -1;
  std::string errors;
};

// Runs to the end; standard error comes through a pipe, which no file-size limit cuts.
CliRun RunCli(const std::vector<std::string>& arguments, const Limits& limits = {}) {
  CliRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  const pid_t child = StartCli(arguments, limits, pipeFds[1]);
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    run.errors.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  return run;
}

Bytes PackedCel(int32_t width, int32_t height, int seed) {
  support::CelRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bitsPerPixel = 8;
  recipe.packed = true;
  recipe.uncoded = true;
  for (int32_t i = 0; i < width * height; ++i) recipe.values.push_back((i * 7 + seed) % 251);
  return support::BuildCel(recipe);
}

Bytes Imag(int32_t width, int32_t height) {
  support::ImagRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  for (int32_t i = 0; i < width * height; ++i) {
    recipe.colours.push_back(static_cast<uint16_t>(i * 0x0421 & 0x7FFF));
  }
  return support::BuildImag(recipe);
}

Bytes Stream(uint16_t width, uint16_t height, int frames) {
  using namespace support::streams;
  std::vector<Bytes> chunks;
  const size_t blocks = static_cast<size_t>(width / 4) * (height / 4);
  for (int f = 0; f < frames; ++f) {
    Bytes indices(blocks);
    for (size_t b = 0; b < blocks; ++b) indices[b] = static_cast<uint8_t>((b + f) % 3);
    chunks.push_back(
        OneStripFrame(width, height,
                      {FlatGreyV1Codebook({0x10, 0x80, static_cast<uint8_t>(0x20 * f)}),
                       CinepakChunk(0x3200, indices)}));
  }
  return FilmStream(width, height, chunks);
}

// The BMP file of every input of the folder, from a run of the command line without limits; the
// files are removed again.
std::map<std::string, Bytes> CompleteOutputs(const fs::path& folder,
                                             const std::vector<std::string>& inputs) {
  std::map<std::string, Bytes> outputs;
  const CliRun run = RunCli({"convert", folder.string()});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const std::string& input : inputs) {
    const std::string target = input + ".bmp";
    outputs[target] = support::ReadWholeFile(target);
    EXPECT_GT(outputs[target].size(), 54u) << target;
    fs::remove(target);
  }
  return outputs;
}

// Pictures whose BMP files run from 118 bytes to about 120 KB, so that a size limit cuts some of
// them in the middle and lets others through.
struct PictureFolder {
  support::FixtureFolder folder;
  std::map<std::string, Bytes> expected;  // final name -> the complete BMP

  PictureFolder() {
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"a.cel", PackedCel(4, 4, 1)},
        {"b.cel", PackedCel(32, 32, 2)},
        {"c.cel", PackedCel(96, 96, 3)},
        {"d.imag", Imag(200, 150)},
        {"e.imag", Imag(3, 5)},
        {"f.stream", Stream(64, 32, 2)},
        {"g.cel", PackedCel(160, 120, 4)},
    };
    std::vector<std::string> inputs;
    for (const auto& [name, bytes] : files) inputs.push_back(folder.write(name, bytes));
    expected = CompleteOutputs(folder.path(), inputs);
  }
};

const Bytes kOldContents = {'o', 'l', 'd', ' ', 'r', 'u', 'n'};

// Every file in the folder: inputs unchanged, outputs absent, old or complete, and no temporary
// file left behind by a process that ended on its own.
void ExpectNoHalfWrittenFile(const fs::path& folder, const std::map<std::string, Bytes>& expected,
                             const std::map<std::string, Bytes>& old, bool temporariesAllowed) {
  for (const auto& [path, complete] : expected) {
    if (!fs::exists(path)) {
      EXPECT_EQ(old.count(path), 0u) << path << ": an earlier file was removed";
      continue;
    }
    const Bytes now = support::ReadWholeFile(path);
    const auto before = old.find(path);
    if (before != old.end() && now == before->second) continue;
    EXPECT_EQ(now.size(), complete.size()) << path;
    EXPECT_TRUE(now == complete) << path << ": neither the earlier file nor the complete one";
  }
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".part")) {
      EXPECT_TRUE(temporariesAllowed) << entry.path();
    }
  }
}

TEST(AtomicOutput, ConvertUnderAFileSizeLimitKeepsEveryFileWholeOrOld) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{5000}, rlim_t{50000}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    PictureFolder pictures;
    // Half of the targets hold an earlier run's file.
    std::map<std::string, Bytes> old;
    bool keep = true;
    for (const auto& entry : pictures.expected) {
      if ((keep = !keep)) continue;
      ASSERT_TRUE(support::WriteFile(entry.first, kOldContents));
      old[entry.first] = kOldContents;
    }
    const CliRun run = RunCli({"convert", pictures.folder.path().string()}, {limit, false});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
    ExpectNoHalfWrittenFile(pictures.folder.path(), pictures.expected, old, false);
    // The pictures that fit were written all the same.
    for (const auto& [path, complete] : pictures.expected) {
      if (complete.size() <= limit) {
        EXPECT_TRUE(support::ReadWholeFile(path) == complete) << path;
      }
    }
  }
}

TEST(AtomicOutput, FramesAndExtractUnderAFileSizeLimit) {
  support::FixtureFolder folder;
  const std::string stream = folder.write("film.stream", Stream(64, 32, 3));
  const fs::path out = folder.path() / "frames";
  fs::create_directory(out);
  const std::string frame0 = (out / "film.stream_fr_0.bmp").string();
  ASSERT_TRUE(support::WriteFile(frame0, kOldContents));
  // Each frame is 8246 bytes.
  CliRun run = RunCli({"frames", stream, "--out", out.string()}, {6000, false});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
  EXPECT_TRUE(support::ReadWholeFile(frame0) == kOldContents);
  EXPECT_FALSE(fs::exists(out / "film.stream_fr_1.bmp"));

  const std::vector<Bytes> members = {Bytes(300, 1), Bytes(9000, 2), Bytes(40, 3), Bytes(7000, 4)};
  const std::string archive = folder.write("pack.big", support::BuildBig(members));
  const fs::path extracted = folder.path() / "ext_pack.big";
  fs::create_directory(extracted);
  ASSERT_TRUE(support::WriteFile((extracted / "1.big").string(), kOldContents));
  run = RunCli({"extract", archive}, {5000, false});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
  EXPECT_TRUE(support::ReadWholeFile((extracted / "0.big").string()) == members[0]);
  EXPECT_TRUE(support::ReadWholeFile((extracted / "1.big").string()) == kOldContents);
  EXPECT_TRUE(support::ReadWholeFile((extracted / "2.big").string()) == members[2]);
  EXPECT_FALSE(fs::exists(extracted / "3.big"));
  ExpectNoHalfWrittenFile(folder.path(), {}, {}, false);
}

TEST(AtomicOutput, ReadOnlyDirectoryKeepsEarlierFiles) {
  PictureFolder pictures;
  std::map<std::string, Bytes> old;
  const std::string first = pictures.expected.begin()->first;
  ASSERT_TRUE(support::WriteFile(first, kOldContents));
  old[first] = kOldContents;
  const fs::path dir = pictures.folder.path();
  const fs::perms readAndEnter = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
  // Root writes into any directory, so the run drops to nobody, who must reach the program: the
  // build folder may lie inside a folder only root may enter, so a copy goes beside the pictures.
  support::FixtureFolder programFolder;
  Limits limits{RLIM_INFINITY, true};
  if (geteuid() == 0) {
    limits.program = (programFolder.path() / "lanternfish-cli").string();
    fs::copy_file(LANTERNFISH_CLI, limits.program);
    fs::permissions(limits.program, readAndEnter);
    fs::permissions(programFolder.path(), readAndEnter);
  }
  fs::permissions(dir, readAndEnter);
  const CliRun run = RunCli({"convert", dir.string()}, limits);
  fs::permissions(programFolder.path(), fs::perms::owner_all);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("Permission denied"), std::string::npos) << run.errors;
  ExpectNoHalfWrittenFile(dir, pictures.expected, old, false);
  EXPECT_TRUE(support::ReadWholeFile(first) == kOldContents);
}

TEST(AtomicOutput, KilledConvertLeavesNoTruncatedFile) {
  support::FixtureFolder folder;
  // Large pictures, so that much of the run is spent writing.
  std::vector<std::string> inputs;
  for (int i = 0; i < 40; ++i) {
    inputs.push_back(folder.write("p" + std::to_string(100 + i) + ".cel", PackedCel(256, 192, i)));
  }
  const auto started = std::chrono::steady_clock::now();
  const std::map<std::string, Bytes> expected = CompleteOutputs(folder.path(), inputs);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  std::mt19937 random(18);
  std::uniform_int_distribution<long long> moment(0, whole.count());
  std::map<std::string, Bytes> none;
  for (int kill = 0; kill < 12; ++kill) {
    const pid_t child = StartCli({"convert", folder.path().string()}, {}, -1);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    SCOPED_TRACE("kill " + std::to_string(kill));
    ExpectNoHalfWrittenFile(folder.path(), expected, none, true);
  }
}

}  // namespace
}  // namespace lanternfish
