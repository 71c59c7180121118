// Animations in the window: files of many cels, cel animations carried in streams ("SANM") and
// joined pictures ("JOIN") step with ">", play with "->" and "X" like a film, wrap at the end,
// are paced by their frame rate or chunk times, and export their frames under the film names.
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/fixtures.h"
#include "app/frame_player.h"
#include "app/main_window.h"
#include "app/window_fixture.h"
#include "formats/picture.h"
#include "media/frame_sources.h"
#include "support/anim_builder.h"
#include "support/stream_picture_builder.h"

using lanternfish::MainWindow;
using namespace apptest;
using namespace support::pure;

namespace {

// The colour of a one-colour two-pixel cel as the window's bitmap holds it (display order).
uint32_t Shown(uint32_t pictureWord) {
  return lanternfish::ExchangeRedBlue(pictureWord);
}

support::CelRecipe Plain(uint16_t colour) {
  return support::TwoPixelCel({0, 0}, {colour});
}

// A file of three cels, red, green and blue, with or without its "ANIM" header (frame rate 30:
// half a second a frame).
Bytes CelFile(bool animHeader) {
  support::CelAnimationRecipe recipe;
  recipe.frames = {Plain(kRed), Plain(kGreen), Plain(kBlue)};
  recipe.animHeader = animHeader;
  return support::BuildCelAnimation(recipe);
}

void Append(Bytes& to, const Bytes& chunk) {
  to.insert(to.end(), chunk.begin(), chunk.end());
}

// A stream carrying the red, green, blue animation on channel 0 at the given chunk times, with a
// second animation (all blue) on channel 1 between its frames.
Bytes AnimationStream(const std::vector<uint32_t>& times) {
  Bytes stream;
  Append(stream, support::AnimHeaderChunk(3, 0));
  Append(stream, support::AnimControlChunk(Plain(kRed), 0));
  Append(stream, support::AnimHeaderChunk(3, 1));
  Append(stream, support::AnimControlChunk(Plain(kBlue), 1));
  const uint16_t colours[] = {kRed, kGreen, kBlue};
  for (size_t k = 0; k < 3; ++k) {
    Append(stream, support::AnimFrameChunk(Plain(colours[k]), 1, times[k], 0));
    Append(stream, support::AnimFrameChunk(Plain(kBlue), 1, times[k], 1));
  }
  return stream;
}

// Two IMAG pictures joined from pieces: the first red, the second green.
Bytes JoinStream() {
  Bytes stream;
  for (const uint16_t colour : {kRed, kGreen}) {
    const Bytes picture = ImagPicture(4, 2, [colour](int, int) { return colour; });
    for (const Bytes& chunk : support::JoinChunks(picture, 16)) Append(stream, chunk);
  }
  return stream;
}

uint32_t FirstPixel(const Window& w) {
  return w.form->pictureArea->bitmap.pixels.at(0);
}

}  // namespace

class AnimationTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { startDir_ = QDir::currentPath(); }
  void cleanup() { QDir::setCurrent(startDir_); }

  // Every kind steps from its first frame through the rest and wraps to the first again.
  void steppingWalksTheFramesAndWraps_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<uint32_t>>("colours");
    const auto bytes = [](const Bytes& b) {
      return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    };
    const QList<uint32_t> rgb{kRedWord, kGreenWord, kBlueWord, kRedWord};
    QTest::newRow("cels behind ANIM") << bytes(CelFile(true)) << rgb;
    QTest::newRow("cels alone") << bytes(CelFile(false)) << rgb;
    QTest::newRow("SANM, first channel") << bytes(AnimationStream({0, 24, 48})) << rgb;
    QTest::newRow("JOIN") << bytes(JoinStream()) << QList<uint32_t>{kRedWord, kGreenWord, kRedWord};
  }
  void steppingWalksTheFramesAndWraps() {
    QFETCH(QByteArray, file);
    QFETCH(QList<uint32_t>, colours);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("anim"), Bytes(file.begin(), file.end())));
    Window w(dir.path());
    QVERIFY(w.select("anim"));
    QVERIFY(w.form->Player().open());
    QCOMPARE(FirstPixel(w), Shown(colours[0]));
    w.form->framesToBmpBox->setChecked(true);
    for (qsizetype k = 1; k < colours.size(); ++k) {
      w.step();
      QCOMPARE(FirstPixel(w), Shown(colours[k]));
    }
    // Exported under the film's names, at the picture's own size.
    const Bmp first = ReadBmp(dir.filePath("anim_fr_0.bmp"));
    QVERIFY(first.ok);
    QCOMPARE(first.width, w.form->Viewer().picture.width);
    QCOMPARE(first.at(0, 0), Shown(colours[1]));
    QCOMPARE(w.form->frameFileCounter, static_cast<int32_t>(colours.size() - 1));
  }

  // Playing fetches every frame once, the first again last, then stops; "->" plays on.
  void playingStopsAfterEveryFrameAndPlaysOn() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("anim"), CelFile(true)));
    Window w(dir.path());
    QVERIFY(w.select("anim"));
    w.form->noDelayBox->setChecked(true);
    w.form->framesToBmpBox->setChecked(true);
    QTest::mouseClick(w.form->playButton, Qt::LeftButton);
    w.ticks(3);
    QVERIFY(w.form->pictureArea->isHidden());
    QCOMPARE(w.form->FramesPlayed(), 3);
    QCOMPARE(ReadBmp(dir.filePath("animfr0.bmp")).at(0, 0), Shown(kGreenWord));
    QCOMPARE(ReadBmp(dir.filePath("animfr2.bmp")).at(0, 0), Shown(kRedWord));
    w.ticks(1);
    QVERIFY(!w.form->Playing());
    QCOMPARE(w.form->FramesPlayed(), 0);
    w.ticks(1);
    QVERIFY(!w.form->pictureArea->isHidden());
    w.form->PlayClicked();
    w.ticks(1);
    QCOMPARE(ReadBmp(dir.filePath("animfr3.bmp")).at(0, 0), Shown(kGreenWord));
    QTest::mouseClick(w.form->stopButton, Qt::LeftButton);
    QVERIFY(!w.form->Playing());
  }

  // Ticks of 10 ms each frame stays: the "ANIM" rate (30/60 s), the chunk times (24 stream
  // ticks are 100 ms), and 12 frames a second where neither is known.
  void pacing_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("ticksPerFrame");
    const auto bytes = [](const Bytes& b) {
      return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    };
    QTest::newRow("ANIM rate 30") << bytes(CelFile(true)) << 50;
    QTest::newRow("no header") << bytes(CelFile(false)) << 8;
    QTest::newRow("SANM times") << bytes(AnimationStream({100, 124, 148})) << 10;
    QTest::newRow("SANM equal times") << bytes(AnimationStream({7, 7, 7})) << 8;
  }
  void pacing() {
    QFETCH(QByteArray, file);
    QFETCH(int, ticksPerFrame);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("anim"), Bytes(file.begin(), file.end())));
    Window w(dir.path());
    QVERIFY(w.select("anim"));
    w.form->PlayClicked();
    w.ticks(ticksPerFrame - 1);
    QCOMPARE(w.form->FramesPlayed(), 0);
    w.ticks(1);
    QCOMPARE(w.form->FramesPlayed(), 1);
    QCOMPARE(w.formPixel(8, 8), QColor(0, 0xF8, 0).rgb());
  }

  void animHeaderRateIsReadWithinTheChunk() {
    const Bytes file = CelFile(true);
    QCOMPARE(lanternfish::AnimHeaderFrameRate(file), std::optional<uint32_t>(30));
    // Cut inside the rate, or a chunk too short to hold it: no rate, nothing read past the end.
    const Bytes cut(file.begin(), file.begin() + 22);
    QCOMPARE(lanternfish::AnimHeaderFrameRate(cut), std::nullopt);
    Bytes shortChunk = file;
    shortChunk[7] = 16;
    QCOMPARE(lanternfish::AnimHeaderFrameRate(shortChunk), std::nullopt);
    QCOMPARE(lanternfish::AnimHeaderFrameRate(CelFile(false)), std::nullopt);
  }

  // A single cel stays a picture; a stream that carries pictures converts its first one; files cut
  // short anywhere are shown or left blank and step and play without harm.
  void otherFilesAndDamage() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("one.cel"), UnpackedCel16(4, 2)));
    Window w(dir.path());
    QVERIFY(w.select("one.cel"));
    QVERIFY(!w.form->Player().open());

    QVERIFY(WriteFile(dir.filePath("sanm"), AnimationStream({0, 24, 48})));
    w.form->ChangeDirectory(dir.path());
    w.form->ConvertDirClicked();
    QCOMPARE(ReadBmp(dir.filePath("sanm.bmp")).at(0, 0), Shown(kRedWord));

    w.form->noDelayBox->setChecked(true);
    w.form->framesToBmpBox->setChecked(true);
    for (const Bytes& whole : {CelFile(true), AnimationStream({0, 24, 48}), JoinStream()}) {
      for (size_t cut = 0; cut < whole.size(); cut += 7) {
        QVERIFY(WriteFile(dir.filePath("cut"), Bytes(whole.begin(), whole.begin() + cut)));
        w.form->ChangeDirectory(dir.path());
        QVERIFY(w.select("cut"));
        const auto& bitmap = w.form->pictureArea->bitmap;
        QCOMPARE(bitmap.pixels.size(), static_cast<size_t>(bitmap.width) * bitmap.height);
        w.step();
        w.form->PlayClicked();
        w.ticks(5);
        w.form->StopClicked();
      }
    }
    QVERIFY(w.errors.isEmpty());
  }

 private:
  QString startDir_;
};

QTEST_MAIN(AnimationTest)
#include "animation_test.moc"
