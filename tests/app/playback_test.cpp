// Stepping and playing streams: ">" , "->", "X", the timer's pacing by frame durations, "NoDelay",
// the stop after the frame count, the row limit of playing, and "Frames to BMP" with its numbering.
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/window_fixture.h"

using lanternfish::MainWindow;
using namespace apptest;

namespace {

// Grey of every pixel of a saved frame, or -1 when the file is missing or not uniform grey with
// top byte 0.
int FrameGrey(const QString& path) {
  // ReadBmp's ok flag covers a missing or unreadable file; an empty pixel list also gives -1, so a
  // file of no pixels never counts as grey 0.
  const Bmp bmp = ReadBmp(path);
  if (!bmp.ok || bmp.pixels.empty()) return -1;
  const uint32_t first = bmp.pixels[0];
  for (uint32_t p : bmp.pixels) {
    if (p != first) return -1;
  }
  // Rebuilding a grey from the low byte and comparing it with the pixel rejects any pixel whose
  // other bytes differ from what GreyPixel makes of that level.
  if (first != GreyPixel(static_cast<uint8_t>(first & 0xFF))) return -1;
  return static_cast<int>(first & 0xFF);
}

// Only regular files matching *.bmp, sorted by name, so a test can compare the whole list in a
// fixed order.
QStringList Bmps(const QString& dir) {
  return QDir(dir).entryList({"*.bmp"}, QDir::Files, QDir::Name);
}

}  // namespace

class PlaybackTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init before and cleanup after each slot; restoring the working directory keeps a
  // slot that changes it from leaving later slots inside a temporary directory that has been
  // removed.
  void init() { startDir_ = QDir::currentPath(); }
  void cleanup() { QDir::setCurrent(startDir_); }

  // Selecting already shows frame 1 (grey 0x10), so four steps show frames 2, 3, the header and
  // frame 1, and only three of them write a file.
  void steppingWritesNumberedFramesAndRestartsAfterReselection() {
    QTemporaryDir dir;
    QVERIFY(
        WriteFile(dir.filePath("intro.stream"), CinepakStream(8, 4, 3, {{0x10}, {0x20}, {0x30}})));
    QVERIFY(WriteFile(dir.filePath("other.txt"), {'x'}));
    Window w(dir.path());
    QVERIFY(w.select("intro.stream"));
    w.form->framesToBmpBox->setChecked(true);
    // Frames 2 and 3, the header met after the wrap (nothing drawn or written), frame 1.
    for (int i = 0; i < 4; ++i) w.step();
    const QString base = dir.filePath("intro.stream");
    QCOMPARE(Bmps(dir.path()), (QStringList{"intro.stream_fr_0.bmp", "intro.stream_fr_1.bmp",
                                            "intro.stream_fr_2.bmp"}));
    QCOMPARE(FrameGrey(base + "_fr_0.bmp"), 0x20);
    QCOMPARE(FrameGrey(base + "_fr_1.bmp"), 0x30);
    QCOMPARE(FrameGrey(base + "_fr_2.bmp"), 0x10);
    // The counter counts files written, not steps: four steps, but the header step wrote nothing,
    // so it is 3.
    QCOMPARE(w.form->frameFileCounter, 3);
    QCOMPARE(w.form->pictureArea->bitmap.pixels[0], GreyPixel(0x10));

    // Another selection and back: numbering starts at 0 again and overwrites.
    QVERIFY(WriteFile(base + "_fr_0.bmp", {'o', 'l', 'd'}));
    // Selecting another file sets the counter back to 0, so the next frame of intro.stream
    // overwrites the "old" bytes in _fr_0.
    QVERIFY(w.select("other.txt"));
    QCOMPARE(w.form->frameFileCounter, 0);
    QVERIFY(w.select("intro.stream"));
    w.step();
    QCOMPARE(FrameGrey(base + "_fr_0.bmp"), 0x20);
    QCOMPARE(w.form->frameFileCounter, 1);

    // Playing on continues the same counter under the playing name.
    w.form->noDelayBox->setChecked(true);
    // With NoDelay one tick fetches one frame. Playing names its files base + "fr" + counter,
    // without the underscore stepping uses, and goes on from counter 1.
    QTest::mouseClick(w.form->playButton, Qt::LeftButton);
    w.ticks(1);
    QCOMPARE(FrameGrey(base + "fr1.bmp"), 0x30);
    QCOMPARE(w.form->frameFileCounter, 2);
    QVERIFY(w.errors.isEmpty());
  }

  void returnOnTheFocusedStepButtonSteps() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 3, {{0x10}, {0x20}, {0x30}})));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    // Return and Enter on the focused ">" button each step once: 0x10, then 0x20, then 0x30.
    QTest::keyClick(w.form->stepButton, Qt::Key_Return);
    QCOMPARE(w.form->pictureArea->bitmap.pixels[0], GreyPixel(0x20));
    QTest::keyClick(w.form->stepButton, Qt::Key_Enter);
    QCOMPARE(w.form->pictureArea->bitmap.pixels[0], GreyPixel(0x30));
  }

  // A cel has no stream, so ">" and "->" change nothing. The picture area is never hidden, because
  // no frame is drawn on the form.
  void steppingWithoutAStreamDoesNothing() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(4, 2)));
    Window w(dir.path());
    QVERIFY(w.select("a.cel"));
    w.form->framesToBmpBox->setChecked(true);
    const auto before = w.form->pictureArea->bitmap.pixels;
    w.step();
    QCOMPARE(w.form->pictureArea->bitmap.pixels, before);
    QCOMPARE(Bmps(dir.path()), QStringList());
    QTest::mouseClick(w.form->playButton, Qt::LeftButton);
    w.ticks(3);
    QVERIFY(!w.form->pictureArea->isHidden());
    QCOMPARE(w.form->pictureArea->bitmap.pixels, before);
  }

  // The header promises 3 frames. With NoDelay, ticks 1 to 3 fetch them and tick 4 finds the count
  // reached, stops and sets the fetch count to 0.
  void playingStopsAfterTheFrameCountAndPlaysOnFromThere() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 3, {{0x10}, {0x20}, {0x30}})));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->noDelayBox->setChecked(true);
    w.form->PlayClicked();
    w.ticks(1);
    QVERIFY(w.form->pictureArea->isHidden());
    // The 8 x 4 frame drawn at (8, 8) covers (8, 8) to (15, 11); checking both corners checks its
    // place and its size.
    QCOMPARE(w.formPixel(8, 8), qRgb(0x20, 0x20, 0x20));  // drawn on the form at (8, 8)
    QCOMPARE(w.formPixel(15, 11), qRgb(0x20, 0x20, 0x20));
    w.ticks(2);
    QCOMPARE(w.fetched(), 3);
    QVERIFY(w.playing());
    w.ticks(1);  // the fetch count is reached
    QVERIFY(!w.playing());
    QCOMPARE(w.fetched(), 0);
    QVERIFY(w.form->pictureArea->isHidden());
    w.ticks(1);  // the first tick that finds playing off shows pictureArea again
    QVERIFY(!w.form->pictureArea->isHidden());

    w.form->PlayClicked();
    w.ticks(3);
    QCOMPARE(w.fetched(), 3);
    w.ticks(1);
    QVERIFY(!w.playing());
  }

  // After one fetched frame "X" stops at once: two more ticks fetch nothing and show the picture
  // area again.
  void stopButtonEndsPlaying() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 3, {{0x10}, {0x20}})));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->noDelayBox->setChecked(true);
    QTest::mouseClick(w.form->playButton, Qt::LeftButton);
    w.ticks(1);
    QTest::mouseClick(w.form->stopButton, Qt::LeftButton);
    QVERIFY(!w.playing());
    w.ticks(2);
    QCOMPARE(w.fetched(), 1);
    QVERIFY(!w.form->pictureArea->isHidden());
  }

  // A frame stays for as many ticks as its duration, unless "NoDelay" is checked.
  void pacing_data() {
    QTest::addColumn<uint32_t>("duration");
    QTest::addColumn<bool>("noDelay");
    QTest::addColumn<QList<int>>("fetchedAfterEachTick");
    // Duration 3 fetches on ticks 3 and 6. Durations 1 and 0 fetch on every tick, so 0 is paced
    // like 1.
    QTest::newRow("duration 3") << 3u << false << QList<int>{0, 0, 1, 1, 1, 2};
    QTest::newRow("duration 1") << 1u << false << QList<int>{1, 2, 3, 4};
    QTest::newRow("duration 0") << 0u << false << QList<int>{1, 2, 3};
    QTest::newRow("duration 30, NoDelay") << 30u << true << QList<int>{1, 2, 3};
    // Duration 30 without NoDelay: 29 ticks with nothing fetched, then the first fetch on tick 30.
    QList<int> thirty(29, 0);
    thirty << 1;
    QTest::newRow("duration 30") << 30u << false << thirty;
  }
  void pacing() {
    QFETCH(uint32_t, duration);
    QFETCH(bool, noDelay);
    QFETCH(QList<int>, fetchedAfterEachTick);
    QTemporaryDir dir;
    // Six frames and a header count of 100, so the stop at the frame count never falls inside a
    // row's ticks.
    std::vector<StreamFrame> frames(6, StreamFrame{0x40, duration});
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 100, frames)));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->noDelayBox->setChecked(noDelay);
    w.form->PlayClicked();
    QList<int> fetched;
    for (qsizetype i = 0; i < fetchedAfterEachTick.size(); ++i) {
      w.ticks(1);
      fetched.append(w.fetched());
    }
    QCOMPARE(fetched, fetchedAfterEachTick);
  }

  // Presentation times that increase from frame to frame pace playing: a frame stays for the time
  // to the next one in 10 ms ticks, rounded, at least 1 (24 stream ticks of 184/44100 s are
  // 100.1 ms: 10 ticks; 8 are 33.4 ms: 3 ticks; 1 is 4.2 ms: 1 tick). Times that do not increase
  // leave the duration rule.
  void pacingByPresentationTimes_data() {
    QTest::addColumn<uint32_t>("firstTime");
    QTest::addColumn<int>("timeStep");
    QTest::addColumn<uint32_t>("duration");
    QTest::addColumn<bool>("noDelay");
    QTest::addColumn<QList<int>>("fetchedAfterEachTick");
    QList<int> tenTicks(9, 0);
    // 24 stream ticks are 10 timer ticks: the first fetch on tick 10, the second on tick 20.
    // Durations 1 and 30 give the same row, so rising times override the duration.
    tenTicks << QList<int>(10, 1) << 2;
    QTest::newRow("24 apart, duration 1") << 0u << 24 << 1u << false << tenTicks;
    QTest::newRow("24 apart, duration 30") << 0u << 24 << 30u << false << tenTicks;
    QTest::newRow("8 apart") << 1000u << 8 << 30u << false << QList<int>{0, 0, 1, 1, 1, 2, 2, 2, 3};
    QTest::newRow("1 apart") << 0u << 1 << 30u << false << QList<int>{1, 2, 3, 4};
    QTest::newRow("24 apart, NoDelay") << 0u << 24 << 30u << true << QList<int>{1, 2, 3};
    // Equal times fall back to the duration: 3 gives the same row as "duration 3" in pacing.
    // Falling times with duration 2 fetch every second tick.
    QTest::newRow("equal times") << 500u << 0 << 3u << false << QList<int>{0, 0, 1, 1, 1, 2};
    QTest::newRow("falling times") << 500u << -24 << 2u << false << QList<int>{0, 1, 1, 2, 2, 3};
  }
  void pacingByPresentationTimes() {
    QFETCH(uint32_t, firstTime);
    QFETCH(int, timeStep);
    QFETCH(uint32_t, duration);
    QFETCH(bool, noDelay);
    QFETCH(QList<int>, fetchedAfterEachTick);
    QTemporaryDir dir;
    std::vector<StreamFrame> frames;
    for (int i = 0; i < 8; ++i) {
      // Each frame's grey is 0x10 times its 1-based number, so the pixel tells which frame is
      // shown. The time is summed in 64 bits, so a negative step subtracts before the cast.
      frames.push_back({static_cast<uint8_t>(0x10 * (i + 1)), duration,
                        static_cast<uint32_t>(static_cast<int64_t>(firstTime) + i * timeStep)});
    }
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 100, frames)));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->noDelayBox->setChecked(noDelay);
    w.form->PlayClicked();
    QList<int> fetched;
    for (qsizetype i = 0; i < fetchedAfterEachTick.size(); ++i) {
      w.ticks(1);
      fetched.append(w.fetched());
    }
    QCOMPARE(fetched, fetchedAfterEachTick);
    // The frames fetched are the stream's next ones, in order.
    QCOMPARE(w.formPixel(8, 8) & 0xFFu, 0x10u * (1 + static_cast<uint32_t>(fetched.last())));
  }

  // Playing does not draw a frame 244 rows tall but does draw one of 241. Stepping draws any
  // height.
  void tallFramesAreNotDrawnByPlayingButByStepping() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("tall"), CinepakStream(8, 244, 5, {{0x50}, {0x60}, {0x70}})));
    QVERIFY(WriteFile(dir.filePath("fits"), CinepakStream(8, 241, 5, {{0x50}, {0x60}})));
    Window w(dir.path());
    QVERIFY(w.select("tall"));
    w.form->framesToBmpBox->setChecked(true);
    w.form->noDelayBox->setChecked(true);
    w.form->PlayClicked();
    w.ticks(1);
    QCOMPARE(w.fetched(), 1);
    // The fetch happened (count 1), yet nothing was drawn on the form and no BMP was written; the
    // picture area stays blank.
    QVERIFY(w.form->clientArea->Drawing().isNull());
    QCOMPARE(w.form->pictureArea->bitmap.pixels, std::vector<uint32_t>(8 * 244, 0u));  // blank
    QCOMPARE(Bmps(dir.path()), QStringList());
    w.form->StopClicked();
    // Playing fetched frame 2, so ">" shows frame 3 (0x70). It is the first file written, so it is
    // numbered 0.
    w.step();  // ">" still draws it
    QCOMPARE(w.form->pictureArea->bitmap.height, 244);
    QCOMPARE(w.form->pictureArea->bitmap.pixels.back(), GreyPixel(0x70));
    QCOMPARE(Bmps(dir.path()), QStringList{"tall_fr_0.bmp"});

    QVERIFY(w.select("fits"));
    w.form->PlayClicked();
    w.ticks(1);
    QCOMPARE(w.form->clientArea->Drawing().height(), 241);
    // Reselecting set the counter to 0, so the frame playing fetches (frame 2, 0x60) goes under
    // the playing name "fitsfr0".
    QCOMPARE(FrameGrey(dir.filePath("fitsfr0.bmp")), 0x60);
  }

  // Two streams joined in one file: the second film header comes between the 8 x 4 frame and the
  // 16 x 8 frame.
  void steppingFollowsAChangeOfFrameSize() {
    QTemporaryDir dir;
    Bytes file = CinepakStream(8, 4, 2, {{0x10}});
    const Bytes larger = CinepakStream(16, 8, 2, {{0x90}});
    file.insert(file.end(), larger.begin(), larger.end());
    QVERIFY(WriteFile(dir.filePath("s"), file));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    QCOMPARE(w.form->pictureArea->bitmap.width, 8);
    // A header step keeps the old picture, so its width only changes at the first frame of the new
    // size.
    w.step();  // the second film header: nothing decoded
    QCOMPARE(w.form->pictureArea->bitmap.width, 8);
    w.step();
    QCOMPARE(w.form->pictureArea->bitmap.width, 16);
    QCOMPARE(w.form->pictureArea->bitmap.height, 8);
    QCOMPARE(w.form->pictureArea->bitmap.pixels.back(), GreyPixel(0x90));
  }

  // Files cut short at many lengths: selecting, stepping, playing and saving each one must
  // neither crash nor hang; whatever is shown stays within the picture.
  void damagedFilesAreShownOrLeftBlank() {
    QTemporaryDir dir;
    Bytes twoSizes = CinepakStream(8, 4, 4, {{0x10}, {0x20}});
    const Bytes larger = CinepakStream(16, 8, 4, {{0x30}});
    twoSizes.insert(twoSizes.end(), larger.begin(), larger.end());
    const std::vector<Bytes> whole = {UnpackedCel16(9, 5),
                                      PackedCel16TransparentFirst(0x1234),
                                      ImagPicture(5, 3),
                                      Banner(6, 2),
                                      twoSizes,
                                      BigArchive({{1, 2, 3}, {4}})};
    Window w(dir.path());
    w.form->noDelayBox->setChecked(true);
    w.form->framesToBmpBox->setChecked(true);
    int file = 0;
    for (const Bytes& bytes : whole) {
      // Cuts from 0 bytes up to the last 5-byte step before the full length, so every file is
      // truncated. ChangeDirectory rescans the directory, so each new name can be selected.
      for (size_t cut = 0; cut < bytes.size(); cut += 5) {
        const QString name = QStringLiteral("f%1_%2").arg(file).arg(cut);
        QVERIFY(WriteFile(dir.filePath(name), Bytes(bytes.begin(), bytes.begin() + cut)));
        w.form->ChangeDirectory(dir.path());
        QVERIFY(w.select(name));
        const auto& bitmap = w.form->pictureArea->bitmap;
        // Right after selecting, the bitmap's pixel count must equal width times height, whatever
        // was read.
        QCOMPARE(bitmap.pixels.size(), static_cast<size_t>(bitmap.width) * bitmap.height);
        w.step();
        w.form->PlayClicked();
        w.ticks(4);
        w.form->StopClicked();
        w.form->SaveClicked();
      }
      ++file;
    }
    QVERIFY(w.errors.isEmpty());
  }

  void aFrameThatCannotBeSavedStopsPlayingWithOneError() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 50, {{0x10}, {0x20}})));
    // A directory already named like the first played frame ("s" + "fr0.bmp") makes saving that
    // frame fail.
    QVERIFY(QDir(dir.path()).mkdir("sfr0.bmp"));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->framesToBmpBox->setChecked(true);
    w.form->noDelayBox->setChecked(true);
    w.form->PlayClicked();
    w.ticks(5);
    // Five ticks, yet only one error: the failure stops playing, so no later frame is fetched or
    // saved, and the counter stays at 0.
    QCOMPARE(w.errors.size(), 1);
    QVERIFY(!w.playing());
    QCOMPARE(w.form->frameFileCounter, 0);
  }

 private:
  // The working directory saved by init for cleanup to restore.
  QString startDir_;
};

QTEST_MAIN(PlaybackTest)
#include "playback_test.moc"
