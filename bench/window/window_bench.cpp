// Plays a 320 x 240 movie of about 30 frames a second with SDX2 stereo sound in the real window
// for a minute (or the seconds given) and reports the process's CPU time as a share of one core,
// and how late frames were drawn: against the sound heard while the sound clock paces them,
// otherwise against the wall clock. Exits 1 when the share reaches 10 % or a frame is more than
// 50 ms late.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/main_window.h"
#include "support/sound_builder.h"

namespace {

constexpr double kCpuGoalPercent = 10.0;
constexpr double kLatenessGoalMs = 50.0;
constexpr double kMsPerStreamTick = 1000.0 * 184.0 / 44100.0;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;

  namespace snd = support::sound;
  snd::MovieRecipe movie;
  movie.width = 320;
  movie.height = 240;
  movie.ticksPerFrame = 8;  // 29.97 frames a second
  movie.frameCount = static_cast<int>((seconds + 2) * 44100.0 / 184.0 / movie.ticksPerFrame);
  movie.streamHeader = true;
  movie.blockSize = 32768;
  snd::TrackRecipe track;
  track.rate = 44100;
  track.channels = 2;
  track.samples = snd::ToneSamples(track.rate, track.channels, seconds + 2);
  track.chunkFrames = 4096;
  movie.tracks.push_back(std::move(track));
  QTemporaryDir dir;
  {
    const snd::Bytes bytes = snd::BuildMovie(movie);
    std::ofstream out(dir.filePath("movie").toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  lanternfish::MainWindow form;
  form.show();
  form.OpenAt(dir.filePath("movie"));

  QElapsedTimer wall;
  std::vector<double> lateMs;
  uint32_t firstTime = 0;
  bool first = true;
  form.FrameDrawn = [&] {
    const uint32_t time = form.Viewer().stream.presentationTime;
    if (first) {
      firstTime = time;
      first = false;
    }
    if (const std::optional<double> heard = form.HeardStreamTime()) {
      lateMs.push_back((*heard - time) * kMsPerStreamTick);
    } else {
      lateMs.push_back(static_cast<double>(wall.elapsed()) - (time - firstTime) * kMsPerStreamTick);
    }
  };

  form.PlayClicked();
  wall.start();
  const double cpuBefore = CpuSeconds();
  QTimer::singleShot(static_cast<int>(seconds * 1000), &application, &QApplication::quit);
  QApplication::exec();
  const double cpu = CpuSeconds() - cpuBefore;
  const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;

  const bool sound = form.SoundClockRunning();
  const double share = 100.0 * cpu / elapsed;
  const double worst = lateMs.empty() ? 0 : *std::max_element(lateMs.begin(), lateMs.end());
  const auto late =
      std::count_if(lateMs.begin(), lateMs.end(), [](double ms) { return ms > kLatenessGoalMs; });
  std::printf("played %.1f s: %zu frames drawn (%.2f a second), paced by %s\n", elapsed,
              lateMs.size(), static_cast<double>(lateMs.size()) / elapsed,
              sound ? "the sound clock" : "the frame times (no sound)");
  std::printf("CPU time %.2f s: %.1f %% of one core (goal under %.0f %%)\n", cpu, share,
              kCpuGoalPercent);
  std::printf("latest frame %.1f ms late, %ld frames more than %.0f ms late\n", worst,
              static_cast<long>(late), kLatenessGoalMs);
  // The late frames themselves, the first ten: when (at the start, or spread) says why.
  for (size_t k = 0, shown = 0; k < lateMs.size() && shown < 10; ++k) {
    if (lateMs[k] <= kLatenessGoalMs) continue;
    std::printf("  frame %zu drawn %.1f ms late\n", k, lateMs[k]);
    ++shown;
  }
  for (const QString& line : form.logMemo->Lines()) {
    if (line.startsWith(QStringLiteral("No sound"))) std::printf("%s\n", qPrintable(line));
  }
  return share < kCpuGoalPercent && late == 0 && !lateMs.empty() ? 0 : 1;
}
