// The window's sound through a real sound server: a film with known sound plays through the
// window while the sink's monitor is recorded with parec; the loudness of what came out follows
// the sound "lanternfish-cli audio" writes for the film, and the frame on screen when "X" is
// pressed is within two frames of where the sound stopped. Skips where no PulseAudio server
// answers.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/window_fixture.h"
#include "support/sound_builder.h"

using namespace apptest;
namespace snd = support::sound;

namespace {

constexpr int kRecordRate = 44100;
constexpr int kTicksPerFrame = 8;  // about 30 frames a second
constexpr double kSecondsPerTick = 184.0 / 44100.0;
constexpr int kWindowsPerSecond = 100;  // loudness is compared every 10 ms

// Stereo sound whose loudness changes every 100 ms between 15 % and 90 % of full scale, so that
// its loudness curve has a shape to follow.
std::vector<int16_t> SteppedLoudness(uint32_t rate, double seconds) {
  std::vector<int16_t> samples;
  uint32_t seed = 12345;
  double level = 0.5;
  const auto frames = static_cast<size_t>(seconds * rate);
  for (size_t i = 0; i < frames; ++i) {
    if (i % (rate / 10) == 0) {
      seed = seed * 1103515245u + 12345u;
      level = 0.15 + 0.75 * static_cast<double>((seed >> 16) % 1000) / 1000.0;
    }
    const double time = static_cast<double>(i) / rate;
    for (const double hz : {440.0, 660.0}) {
      samples.push_back(static_cast<int16_t>(
          std::lround(32767 * level * std::sin(2 * 3.14159265358979 * hz * time))));
    }
  }
  return samples;
}

// Interleaved 16-bit samples to the loudness (RMS over all channels) of every 10 ms.
std::vector<double> Loudness(const int16_t* samples, size_t frames, int channels, int rate) {
  std::vector<double> windows;
  for (size_t k = 0;; ++k) {
    const size_t from = k * static_cast<size_t>(rate) / kWindowsPerSecond;
    const size_t to = (k + 1) * static_cast<size_t>(rate) / kWindowsPerSecond;
    if (to > frames) break;
    double sum = 0;
    for (size_t i = from * channels; i < to * channels; ++i) sum += double(samples[i]) * samples[i];
    windows.push_back(std::sqrt(sum / static_cast<double>((to - from) * channels)));
  }
  return windows;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = a.size();
  double meanA = 0, meanB = 0;
  for (size_t i = 0; i < n; ++i) {
    meanA += a[i] / n;
    meanB += b[i] / n;
  }
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
};

// The 16-bit PCM WAV "audio" writes: "fmt " and "data" chunks after the RIFF header.
Wav ReadWav(const Bytes& file) {
  Wav wav;
  const auto le = [&file](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file[at + i];
    return value;
  };
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = le(at + 4, 4);
    if (std::memcmp(&file[at], "fmt ", 4) == 0 && at + 16 <= file.size()) {
      wav.channels = static_cast<int>(le(at + 10, 2));
      wav.rate = static_cast<int>(le(at + 12, 4));
    } else if (std::memcmp(&file[at], "data", 4) == 0) {
      const size_t count = std::min<size_t>(size, file.size() - at - 8) / 2;
      wav.samples.resize(count);
      std::memcpy(wav.samples.data(), &file[at + 8], count * 2);
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

QString Run(const QString& program, const QStringList& arguments, bool* ok);

// The latency the sink was configured with, in seconds ("Latency: N usec, configured M usec" in
// "pactl list sinks"); 0 when it cannot be read. A null sink renders up to that far ahead of the
// clock that tells what is heard, and its monitor records what was rendered.
double ConfiguredSinkLatency(const QString& sink) {
  bool ok = false;
  const QString sinks =
      Run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")}, &ok);
  if (!ok) return 0;
  const QString nameLine = QStringLiteral("Name: ") + sink;
  bool inSink = false;
  for (const QString& line : sinks.split('\n')) {
    const QString text = line.trimmed();
    if (text.startsWith(QStringLiteral("Name: "))) inSink = text == nameLine;
    const qsizetype at = text.indexOf(QStringLiteral("configured "));
    if (inSink && text.startsWith(QStringLiteral("Latency: ")) && at >= 0) {
      return text.mid(at + 11).section(' ', 0, 0).toDouble() / 1e6;
    }
  }
  return 0;
}

QString Run(const QString& program, const QStringList& arguments, bool* ok) {
  QProcess process;
  process.start(program, arguments);
  *ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

}  // namespace

class PulseTest : public QObject {
  Q_OBJECT

 private slots:
  void aFilmSoundsAsItsExportAndKeepsItsFramesWithIt() {
    bool ok = false;
    Run(QStringLiteral("pactl"), {QStringLiteral("info")}, &ok);
    if (!ok) QSKIP("no PulseAudio server answers (pactl info failed): the sound is not checked");
    const QString sink = Run(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}, &ok);
    if (!ok || sink.isEmpty()) QSKIP("the PulseAudio server has no default sink");

    QTemporaryDir dir;
    snd::MovieRecipe movie;
    movie.frameCount = 150;
    movie.ticksPerFrame = kTicksPerFrame;
    movie.streamHeader = true;
    snd::TrackRecipe track;
    track.samples = SteppedLoudness(track.rate, 5.2);
    movie.tracks.push_back(std::move(track));
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(movie)));
    Run(QStringLiteral(LANTERNFISH_CLI),
        {QStringLiteral("audio"), dir.filePath("movie"), dir.filePath("movie.wav")}, &ok);
    QVERIFY(ok);
    const Wav exported = ReadWav(ReadFile(dir.filePath("movie.wav")));
    QVERIFY(exported.rate > 0 && exported.channels > 0);

    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=%1").arg(kRecordRate), QStringLiteral("--channels=2"),
                    QStringLiteral("-d"), sink + QStringLiteral(".monitor")});
    QVERIFY(recorder.waitForStarted(5000));
    QTest::qWait(400);

    Window w(dir.path());
    w.form->playTimer->start();
    QVERIFY(w.select("movie"));
    w.form->PlayClicked();
    QTest::qWait(3500);
    QVERIFY2(w.form->SoundClockRunning(), qPrintable(w.form->logMemo->Lines().join('\n')));
    // Read while the sound plays, before the moment of stopping is taken.
    const double renderAhead = ConfiguredSinkLatency(sink);
    const double shownSeconds = w.form->Player().film()->presentationTime * kSecondsPerTick;
    const double heardSeconds = *w.form->HeardStreamTime() * kSecondsPerTick;
    w.form->StopClicked();
    QTest::qWait(600);
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(5000));
    const QByteArray raw = recorder.readAllStandardOutput();

    // By the device's clock: the frame on screen is the one the sound has reached.
    const double frameSeconds = kTicksPerFrame * kSecondsPerTick;
    qInfo("frame on screen at %.3f s, sound heard at %.3f s", shownSeconds, heardSeconds);
    QVERIFY(std::abs(shownSeconds - heardSeconds) <= 2 * frameSeconds);

    // The recording: where it is loud, it follows the export's loudness at some offset.
    const std::vector<double> heard = Loudness(reinterpret_cast<const int16_t*>(raw.constData()),
                                               static_cast<size_t>(raw.size()) / 4, 2, kRecordRate);
    const std::vector<double> wanted =
        Loudness(exported.samples.data(), exported.samples.size() / exported.channels,
                 exported.channels, exported.rate);
    const double loudest = heard.empty() ? 0 : *std::max_element(heard.begin(), heard.end());
    QVERIFY2(loudest > 1000, "the recording is silent");
    size_t first = 0;
    while (heard[first] < 0.05 * loudest) ++first;
    size_t last = heard.size() - 1;
    while (heard[last] < 0.05 * loudest) --last;
    // A few windows in from each end, where the sound may start or stop inside a window.
    first += 2;
    last -= 2;
    QVERIFY(last > first + 100);
    const std::vector<double> played(heard.begin() + first, heard.begin() + last + 1);
    double best = -1;
    size_t bestStart = 0;
    for (size_t start = 0; start + played.size() <= wanted.size(); ++start) {
      const std::vector<double> part(wanted.begin() + start,
                                     wanted.begin() + start + played.size());
      const double c = Correlation(played, part);
      if (c > best) {
        best = c;
        bestStart = start;
      }
    }
    // Where the played sound stopped, on the export's time line.
    const double stoppedSeconds =
        static_cast<double>(bestStart + played.size() + 2) / kWindowsPerSecond;
    qInfo(
        "loudness correlation %.3f over %zu windows; the sound stopped at %.3f s; the sink "
        "renders up to %.3f s ahead",
        best, played.size(), stoppedSeconds, renderAhead);
    QVERIFY2(best >= 0.9, qPrintable(QString::number(best)));
    // The recording ends where the sink stopped rendering, which is up to its latency past the
    // sound heard when "X" was pressed; 10 ms for the loudness windows.
    const QString where = QStringLiteral("stopped at %1 s, frame at %2 s, sink ahead by up to %3 s")
                              .arg(stoppedSeconds)
                              .arg(shownSeconds)
                              .arg(renderAhead);
    QVERIFY2(stoppedSeconds - shownSeconds >= -(2 * frameSeconds + 0.01), qPrintable(where));
    QVERIFY2(stoppedSeconds - shownSeconds <= 2 * frameSeconds + 0.01 + renderAhead,
             qPrintable(where));
  }
};

QTEST_MAIN(PulseTest)
#include "pulse_test.moc"
