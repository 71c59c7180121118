// Times lanternfish-cli's video command on a 60-second 320 x 240 stream (12 frames a second,
// SDX2 stereo at 44,100 Hz, woven into 32 KiB blocks) with the process pinned to one core, best of
// a few runs per container, and reports how many times faster than real time each ran. The CPU
// time the command spends is what one core needs however busy the machine is; the wall time is
// shown beside it. Exits 1 when either container is below the floor of 10.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sound_builder.h"

extern char** environ;

namespace {

constexpr double kSeconds = 60.0;
constexpr double kFloor = 10.0;

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the command with its output discarded; the CPU seconds it used (user and system), or a
// negative number when it failed.
double RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {LANTERNFISH_CLI};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // One core for this process and the command it starts (the encoders see one CPU).
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(sched_getcpu(), 0), &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) std::perror("sched_setaffinity");

  namespace snd = support::sound;
  snd::MovieRecipe movie;
  movie.width = 320;
  movie.height = 240;
  movie.ticksPerFrame = 20;
  movie.frameCount = static_cast<int>(kSeconds * 44100.0 / 184.0 / movie.ticksPerFrame);
  movie.streamHeader = true;
  movie.blockSize = 32768;
  snd::TrackRecipe track;
  track.rate = 44100;
  track.channels = 2;
  track.samples = snd::ToneSamples(track.rate, track.channels, kSeconds);
  track.chunkFrames = 4096;
  movie.tracks.push_back(std::move(track));

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("movie_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string stream = (folder / "movie.str").string();
  const snd::Bytes bytes = snd::BuildMovie(movie);
  if (!support::streams::WriteBytes(stream, bytes)) {
    std::fprintf(stderr, "movie_bench: cannot write %s\n", stream.c_str());
    return 1;
  }
  std::printf("stream: %d frames of 320 x 240, %.0f s of SDX2 stereo at 44100 Hz, %zu bytes\n",
              movie.frameCount, kSeconds, bytes.size());

  bool ok = true;
  for (const char* extension : {"mkv", "mp4"}) {
    const std::string target = (folder / (std::string("movie.") + extension)).string();
    double best = -1;
    double wall = 0;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu = RunCli({"video", stream, target});
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (cpu < 0) {
        std::fprintf(stderr, "movie_bench: lanternfish-cli video failed for %s\n", extension);
        ok = false;
        break;
      }
      if (best < 0 || cpu < best) {
        best = cpu;
        wall = took.count();
      }
    }
    if (best < 0) continue;
    const double factor = kSeconds / best;
    std::printf(
        "%s: %.2f s of CPU (%.2f s wall) for %.0f s of movie on one core, %.1f times "
        "faster than real time (floor %.0f), %ju bytes\n",
        extension, best, wall, kSeconds, factor, kFloor,
        static_cast<uintmax_t>(std::filesystem::file_size(target)));
    if (factor < kFloor) ok = false;
  }
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
