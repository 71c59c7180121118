// Sound in the window, with an output whose clock the tests set: a film with sound plays its
// clock track from the frame on screen and the sound's clock decides which frame is due; stepping,
// "NoDelay" and "Mute" are silent, "X" stops both; an output that does not start is said once in
// the log and the film plays by its frame times; sound-only streams show a waveform and play.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/playback_sound.h"
#include "app/sound_output.h"
#include "app/window_fixture.h"
#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/sound_builder.h"
#include "support/stream_picture_builder.h"

using lanternfish::MainWindow;
using namespace apptest;
namespace snd = support::sound;

namespace {

// What the window did with the output, and the clock the test moves.
struct FakeDevice {
  bool works = true;
  std::vector<int64_t> starts;  // first sample frame of each start
  int stops = 0;
  bool running = false;
  int64_t playedMicroseconds = 0;
  std::shared_ptr<const lanternfish::SoundTrack> sound;
};

class FakeOutput : public lanternfish::SoundOutput {
 public:
  explicit FakeOutput(std::shared_ptr<FakeDevice> device) : device_(std::move(device)) {}
  bool Start(std::shared_ptr<const lanternfish::SoundTrack> sound, int64_t first,
             std::string& reason) override {
    if (!device_->works) {
      reason = "no sound device";
      return false;
    }
    device_->starts.push_back(first);
    device_->sound = std::move(sound);
    device_->running = true;
    device_->playedMicroseconds = 0;
    return true;
  }
  void Stop() override {
    if (device_->running) ++device_->stops;
    device_->running = false;
  }
  bool Running() const override { return device_->running; }
  int64_t PlayedMicroseconds() const override { return device_->playedMicroseconds; }

 private:
  std::shared_ptr<FakeDevice> device_;
};

// Twelve frames of 64 x 48, one every 20 stream ticks from tick 40, with 22,050 Hz stereo sound
// from tick 0 (a frame every 83.4 ms).
snd::MovieRecipe Movie() {
  snd::MovieRecipe movie;
  movie.firstFrameTime = 40;
  snd::TrackRecipe track;
  track.samples = snd::ToneSamples(track.rate, track.channels, 1.5);
  movie.tracks.push_back(std::move(track));
  return movie;
}

struct SoundWindow : Window {
  explicit SoundWindow(const QString& dir) : Window(dir), device(std::make_shared<FakeDevice>()) {
    form->CreateSoundOutput = [d = device] { return std::make_unique<FakeOutput>(d); };
  }
  uint32_t frameTime() const { return form->Player().film()->presentationTime; }
  void play(int64_t microseconds) {
    device->playedMicroseconds = microseconds;
    ticks(1);
  }
  std::shared_ptr<FakeDevice> device;
};

constexpr double kMicrosecondsPerTick = 1e6 * 184 / 44100;

int64_t AtTick(double ticks) {
  return static_cast<int64_t>(ticks * kMicrosecondsPerTick);
}

}  // namespace

class SoundTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { startDir_ = QDir::currentPath(); }
  void cleanup() { QDir::setCurrent(startDir_); }

  void theSoundClockDecidesWhichFrameIsDue() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(Movie())));
    SoundWindow w(dir.path());
    QVERIFY(w.select("movie"));
    QCOMPARE(w.frameTime(), 40u);
    w.step();  // stepping is silent
    QVERIFY(w.device->starts.empty());
    QCOMPARE(w.frameTime(), 60u);

    w.form->PlayClicked();
    w.play(0);
    // Started with the frame on screen: tick 60 is sample frame 60 x 184 x 22050 / 44100.
    QCOMPARE(w.device->starts, std::vector<int64_t>{5520});
    QVERIFY(w.form->SoundClockRunning());
    QCOMPARE(w.frameTime(), 60u);
    w.play(AtTick(19.5));
    QCOMPARE(w.frameTime(), 60u);
    w.play(AtTick(20.5));
    QCOMPARE(w.frameTime(), 80u);
    // However many timer ticks pass, the frame waits for the sound.
    w.ticks(50);
    QCOMPARE(w.frameTime(), 80u);
    // A busy moment: the sound ran on by three frames; the pictures catch up at once.
    w.play(AtTick(80.5));
    QCOMPARE(w.frameTime(), 140u);
    QCOMPARE(w.fetched(), 4);

    QTest::mouseClick(w.form->stopButton, Qt::LeftButton);
    QVERIFY(!w.device->running);
    QVERIFY(!w.form->SoundClockRunning());
    QVERIFY(!w.form->logMemo->Lines().join('\n').contains("sound"));
  }

  // AIFF (16-bit PCM) and AIFF-C (SDX2) files show their waveform and play from their start; a
  // compression that cannot be played is said in the log and shows nothing.
  void aiffFilesShowTheirWaveformAndPlay() {
    QTemporaryDir dir;
    const std::vector<int16_t> tone = snd::ToneSamples(22050, 2, 0.4);
    snd::AiffRecipe pcm;
    pcm.data = snd::Pcm16(tone);
    snd::AiffRecipe sdx2;
    sdx2.compressed = true;
    sdx2.compression = "SDX2";
    sdx2.sampleSize = 8;
    sdx2.rate = 44100;
    sdx2.data = snd::EncodeSdx2(tone, 2);
    snd::AiffRecipe adp4 = sdx2;
    adp4.compression = "ADP4";
    QVERIFY(WriteFile(dir.filePath("a.aiff"), snd::BuildAiff(pcm)));
    QVERIFY(WriteFile(dir.filePath("b.aifc"), snd::BuildAiff(sdx2)));
    QVERIFY(WriteFile(dir.filePath("c.aifc"), snd::BuildAiff(adp4)));
    SoundWindow w(dir.path());
    for (const auto& [name, rate] : {std::pair{"a.aiff", 22050u}, std::pair{"b.aifc", 44100u}}) {
      QVERIFY(w.select(name));
      QCOMPARE(w.form->pictureArea->bitmap.width, lanternfish::kWaveformWidth);
      QVERIFY2(w.form->statusLine->text().startsWith("sound file, ") &&
                   w.form->statusLine->text().endsWith(
                       QStringLiteral(", %1 Hz, 2 channels, %2 s")
                           .arg(rate)
                           .arg(static_cast<double>(tone.size()) / 2 / rate, 0, 'f', 1)),
               qPrintable(w.form->statusLine->text()));
      w.form->PlayClicked();
      w.play(0);
      QVERIFY(w.device->running);
      QCOMPARE(w.device->starts.back(), int64_t{0});
      QCOMPARE(w.device->sound->sampleRate, rate);
      QCOMPARE(w.device->sound->channels, 2u);
      QCOMPARE(w.device->sound->sampleFrames(), uint64_t{tone.size() / 2});
      w.form->StopClicked();
    }
    const qsizetype lines = w.form->logMemo->Lines().size();
    QVERIFY(w.select("c.aifc"));
    QCOMPARE(w.form->pictureArea->bitmap.width, 0);
    QCOMPARE(w.form->logMemo->Lines().size(), lines + 1);
    QVERIFY(w.form->logMemo->Lines().last().startsWith(QStringLiteral("Sound not played: ")));
  }

  // A stream carrying a cel animation and sound: the animation's chunk times follow the sound.
  void carriedPicturesFollowTheSoundToo() {
    QTemporaryDir dir;
    snd::MovieRecipe recipe = Movie();
    recipe.frameCount = 0;
    Bytes stream = snd::BuildMovie(recipe);
    const support::CelRecipe cel = support::TwoPixelCel({0, 1}, {0x7C00, 0x03E0});
    const auto add = [&stream](const Bytes& chunk) {
      stream.insert(stream.end(), chunk.begin(), chunk.end());
    };
    add(support::AnimHeaderChunk(3));
    add(support::AnimControlChunk(cel));
    for (const uint32_t time : {12u, 36u, 60u}) add(support::AnimFrameChunk(cel, 1, time));
    QVERIFY(WriteFile(dir.filePath("anim"), stream));
    SoundWindow w(dir.path());
    QVERIFY(w.select("anim"));
    QVERIFY(w.form->Player().open());
    w.form->PlayClicked();
    w.play(0);
    QCOMPARE(w.device->starts, std::vector<int64_t>{12 * 92});
    w.play(AtTick(23.5));
    QCOMPARE(w.form->Player().index(), size_t{0});
    w.play(AtTick(24.5));
    QCOMPARE(w.form->Player().index(), size_t{1});
    w.ticks(30);
    QCOMPARE(w.form->Player().index(), size_t{1});
  }

  // "NoDelay" and "Mute" play without sound, by the frame times; unticking "Mute" brings it back.
  void noDelayAndMuteAreSilent() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(Movie())));
    SoundWindow w(dir.path());
    QVERIFY(w.select("movie"));
    w.form->noDelayBox->setChecked(true);
    w.form->PlayClicked();
    w.ticks(2);
    QCOMPARE(w.fetched(), 2);
    QVERIFY(w.device->starts.empty());
    w.form->noDelayBox->setChecked(false);
    w.form->muteBox->setChecked(true);
    w.ticks(8);  // 20 stream ticks are 83 ms: 8 timer ticks
    QCOMPARE(w.fetched(), 3);
    QVERIFY(w.device->starts.empty());
    w.form->muteBox->setChecked(false);
    w.ticks(1);
    QCOMPARE(w.device->starts.size(), size_t{1});
    w.form->muteBox->setChecked(true);
    w.ticks(1);
    QVERIFY(!w.device->running);
  }

  // Without a device the film plays silently by its frame times, and the log says so once a run.
  void noDeviceIsSaidOnceAndPlaysByFrameTimes() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(Movie())));
    SoundWindow w(dir.path());
    w.device->works = false;
    QVERIFY(w.select("movie"));
    const qsizetype before = w.form->logMemo->Lines().size();
    w.form->PlayClicked();
    w.ticks(8);
    QCOMPARE(w.fetched(), 1);
    QCOMPARE(w.form->logMemo->Lines().size(), before + 1);
    QCOMPARE(w.form->logMemo->Lines().last(),
             QStringLiteral("No sound (no sound device): playing without sound."));
    w.form->StopClicked();
    w.form->PlayClicked();
    w.ticks(8);
    QCOMPARE(w.form->logMemo->Lines().size(), before + 1);
  }

  // The device is fed silence before a track's first sample and after its last; a frame before
  // the track starts is a negative sample frame.
  void soundBytesAreSilentOutsideTheSamples() {
    lanternfish::SoundTrack sound;
    sound.sampleRate = 22050;
    sound.channels = 1;
    sound.samples = {0x0102, 0x0304};
    char samples[4];
    std::memcpy(samples, sound.samples.data(), 4);
    const auto bytes = [&sound](int64_t from, size_t size) {
      std::vector<char> out(size, 'x');
      lanternfish::CopySoundBytes(sound, from, out);
      return out;
    };
    QCOMPARE(bytes(-2, 6),
             (std::vector<char>{0, 0, samples[0], samples[1], samples[2], samples[3]}));
    QCOMPARE(bytes(2, 6), (std::vector<char>{samples[2], samples[3], 0, 0, 0, 0}));
    QCOMPARE(bytes(10, 2), (std::vector<char>{0, 0}));
    QCOMPARE(bytes(-10, 2), (std::vector<char>{0, 0}));

    const lanternfish::TrackSound track{std::make_shared<lanternfish::SoundTrack>(sound), 100};
    QCOMPARE(lanternfish::SampleFrameAt(40, track), int64_t{-60 * 92});
    QCOMPARE(lanternfish::SampleFrameAt(100, track), int64_t{0});
  }

  // The real output with no sound server to reach: the same silent playing and one log line.
  void withoutASoundServerTheFilmPlaysSilently() {
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(Movie())));
    Window w(dir.path());
    QVERIFY(w.select("movie"));
    w.form->PlayClicked();
    w.ticks(8);
    QCOMPARE(w.fetched(), 1);
    QVERIFY(!w.form->SoundClockRunning());
    QVERIFY2(w.form->logMemo->Lines().last().startsWith(QStringLiteral("No sound (")),
             qPrintable(w.form->logMemo->Lines().last()));
  }

  // When the film runs round to its start, the sound goes back with it.
  void theSoundFollowsTheFilmRoundToItsStart() {
    QTemporaryDir dir;
    snd::MovieRecipe recipe = Movie();
    recipe.frameCount = 3;
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(recipe)));
    SoundWindow w(dir.path());
    QVERIFY(w.select("movie"));
    w.form->PlayClicked();
    w.play(0);
    w.play(AtTick(40.5));
    QCOMPARE(w.frameTime(), 80u);
    // The last frame: no next time, so its duration paces it; after the three fetches the
    // header counts "->" plays on, and the film starts again.
    for (int i = 0; i < 80 && w.frameTime() != 40u; ++i) {
      if (!w.playing()) w.form->PlayClicked();
      w.play(AtTick(41));
    }
    QCOMPARE(w.frameTime(), 40u);
    w.ticks(1);
    QCOMPARE(w.device->starts.back(), int64_t{40 * 184 / 2});
  }

  void soundOnlyStreamShowsItsWaveformAndPlays() {
    QTemporaryDir dir;
    snd::TrackRecipe track;
    track.rate = 22050;
    track.channels = 1;
    track.samples = snd::ToneSamples(track.rate, 1, 0.5);
    Bytes stream = snd::SoundHeaderChunk(0, track.rate, 1, "NONE", 16);
    const Bytes data = snd::SoundDataChunk(0, 0, snd::Pcm16(track.samples));
    stream.insert(stream.end(), data.begin(), data.end());
    QVERIFY(WriteFile(dir.filePath("sound"), stream));
    QVERIFY(WriteFile(dir.filePath("movie"), snd::BuildMovie(Movie())));
    SoundWindow w(dir.path());
    // Coming from a film that was playing, the image area is shown again.
    QVERIFY(w.select("movie"));
    w.form->noDelayBox->setChecked(true);
    w.form->PlayClicked();
    w.ticks(1);
    QVERIFY(w.form->pictureArea->isHidden());
    w.form->noDelayBox->setChecked(false);
    QVERIFY(w.select("sound"));
    w.ticks(1);
    QVERIFY(!w.form->pictureArea->isHidden());
    const auto& bitmap = w.form->pictureArea->bitmap;
    QCOMPARE(bitmap.width, lanternfish::kWaveformWidth);
    QCOMPARE(bitmap.height, lanternfish::kWaveformHeight);
    // The trace reaches well above and below the middle line of the tone's band.
    const uint32_t ground = bitmap.pixels[0];
    int traced = 0;
    for (int y = 0; y < bitmap.height; ++y)
      traced += bitmap.pixels[y * bitmap.width + 100] != ground;
    QVERIFY2(traced > 60, qPrintable(QString::number(traced)));

    w.step();  // no frames: nothing happens
    QCOMPARE(w.form->pictureArea->bitmap.pixels, bitmap.pixels);
    w.form->PlayClicked();
    w.play(0);
    QCOMPARE(w.device->starts, std::vector<int64_t>{0});
    QVERIFY(w.form->Playing());
    w.play(251000);
    QVERIFY(w.form->Playing());
    // Half the sound heard: a line across the middle of the waveform, not in the picture saved.
    QCOMPARE(bitmap.pixels[160], 0x00F0F000u);
    QCOMPARE(bitmap.pixels[239 * 320 + 160], 0x00F0F000u);
    QVERIFY(w.form->Viewer().picture.pixels[160] != 0x00F0F000u);
    w.play(400000);
    QVERIFY(w.form->Playing());
    w.play(500100);
    QVERIFY(!w.form->Playing());
    QVERIFY(!w.device->running);
    QVERIFY(std::find(bitmap.pixels.begin(), bitmap.pixels.end(), 0x00F0F000u) ==
            bitmap.pixels.end());
    // "Convert Current Dir" converts pictures only.
    w.form->ConvertDirClicked();
    QVERIFY(!QFile::exists(dir.filePath("sound.bmp")));
  }

 private:
  QString startDir_;
};

QTEST_MAIN(SoundTest)
#include "sound_test.moc"
