// The zoom of the "Options" menu: 1x by default, 2x and 3x draw every pixel as a whole square,
// the image area, the controls and the window make room, saving and frame export keep the
// picture's own size, and the choice is there again in the next window.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/window_fixture.h"

using lanternfish::MainWindow;
using namespace apptest;

class ZoomTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The settings file of these tests lives in a scratch folder, never in the user's own.
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }
  void init() { startDir_ = QDir::currentPath(); }
  void cleanup() {
    QDir::setCurrent(startDir_);
    QSettings(QStringLiteral("lanternfish"), QStringLiteral("lanternfish")).clear();
  }

  void theOptionsMenuOffersThreeZoomsAndStartsAt1x() {
    MainWindow f;
    QStringList options;
    for (QAction* a : f.optionsMenu->actions()) options.append(a->text());
    QCOMPARE(options, (QStringList{"Zoom 1x", "Zoom 2x", "Zoom 3x"}));
    QCOMPARE(f.Zoom(), 1);
    QVERIFY(f.zoom1xAction->isChecked());
    QCOMPARE(f.pictureArea->geometry(), QRect(8, 8, 320, 240));
    QCOMPARE(f.clientArea->size(), QSize(733, 564));
  }

  void aZoomedPictureIsDrawnInWholeSquaresAndSavedAtItsSize() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(4, 2)));
    Window w(dir.path());
    QVERIFY(w.select("a.cel"));
    // A screen with room for the whole zoomed form.
    w.form->AvailableScreenSize = [] { return QSize(2560, 1600); };
    w.form->zoom3xAction->trigger();
    QCOMPARE(w.form->Zoom(), 3);
    QCOMPARE(w.form->pictureArea->geometry(), QRect(8, 8, 960, 720));
    QCOMPARE(w.form->clientArea->size(), QSize(733 + 640, 564 + 480));
    QCOMPARE(w.form->logMemo->geometry(), QRect(8, 264 + 480, 422 + 640, 289));
    QCOMPARE(w.form->stepButton->geometry(), QRect(363 + 640, 8, 41, 25));
    QCOMPARE(w.form->fileList->geometry(), QRect(436 + 640, 240, 289, 313 + 480));
    QVERIFY(w.form->size().width() >= 733 + 640);
    // Pixel (1, 1) of the picture covers screen pixels (3, 3) to (5, 5); beyond the picture the
    // area stays blank.
    const QImage shown = w.form->pictureArea->grab().toImage();
    const QRgb pixel = (w.form->pictureArea->bitmap.pixels[1 * 4 + 1] & 0xFFFFFFu) | 0xFF000000u;
    for (const QPoint at : {QPoint(3, 3), QPoint(5, 5), QPoint(4, 3)}) {
      QCOMPARE(shown.pixel(at), pixel);
    }
    QVERIFY(shown.pixel(6, 3) != pixel);
    QCOMPARE(shown.pixel(12, 6), qRgb(255, 255, 255));

    w.form->SaveClicked();
    const Bmp saved = ReadBmp(dir.filePath("a.cel.bmp"));
    QCOMPARE(saved.width, 4);
    QCOMPARE(saved.height, 2);

    // Back to 1x: the places and the window's size of the form again.
    w.form->zoom1xAction->trigger();
    QCOMPARE(w.form->pictureArea->geometry(), QRect(8, 8, 320, 240));
    QCOMPARE(w.form->clientArea->size(), QSize(733, 564));
    QCOMPARE(w.form->logMemo->geometry(), QRect(8, 264, 422, 289));
  }

  void playingDrawsZoomedFramesAndExportsThemAtTheirSize() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 3, {{0x10}, {0x20}})));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->SetZoom(2);
    w.form->noDelayBox->setChecked(true);
    w.form->framesToBmpBox->setChecked(true);
    w.form->PlayClicked();
    w.ticks(1);
    QCOMPARE(w.form->clientArea->Drawing().size(), QSize(16, 8));
    QCOMPARE(w.formPixel(8 + 15, 8 + 7), qRgb(0x20, 0x20, 0x20));
    const Bmp frame = ReadBmp(dir.filePath("sfr0.bmp"));
    QCOMPARE(frame.width, 8);
    QCOMPARE(frame.height, 4);
  }

  // On a screen too small for the zoomed form the window stays within the screen; the picture
  // area takes the room there is and scrolls, and playing shows frames through it.
  void onASmallScreenThePictureAreaScrolls() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(320, 240)));
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(320, 240, 3, {{0x10}, {0x20}})));
    Window w(dir.path());
    MainWindow& f = *w.form;
    const QSize screen(1024, 768);
    f.AvailableScreenSize = [screen] { return screen; };
    f.show();
    QVERIFY(w.select("a.cel"));
    f.zoom3xAction->trigger();
    QVERIFY(f.frameGeometry().width() <= screen.width());
    QVERIFY(f.frameGeometry().height() <= screen.height());
    const QRect area = f.pictureArea->geometry();
    QCOMPARE(area.topLeft(), QPoint(8, 8));
    QVERIFY(area.width() < 960 && area.width() >= 320);
    QVERIFY(area.height() < 720 && area.height() >= 240);
    // The controls keep their places beside and below the area.
    QCOMPARE(f.stepButton->geometry(), QRect(363 + area.width() - 320, 8, 41, 25));
    QCOMPARE(f.logMemo->geometry().top(), 264 + area.height() - 240);
    // Scrolled to the end, the area shows the picture's bottom-right pixel in its corner.
    QScrollBar* across = f.pictureArea->horizontalScrollBar();
    QScrollBar* down = f.pictureArea->verticalScrollBar();
    QVERIFY(across->maximum() > 0 && down->maximum() > 0);
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    const QImage shown = f.pictureArea->viewport()->grab().toImage();
    const QRgb corner = 0xFF000000u | DisplayColour(DefaultPattern(319, 239));
    QCOMPARE(shown.pixel(shown.width() - 1, shown.height() - 1), corner);

    // Playing draws the frame within the area, shifted as the area is scrolled.
    QVERIFY(w.select("s"));
    f.noDelayBox->setChecked(true);
    f.PlayClicked();
    w.ticks(1);
    QVERIFY(f.pictureArea->isHidden());
    const QImage form = f.clientArea->grab().toImage();
    const QRect visible(f.pictureArea->viewport()->mapTo(f.clientArea, QPoint()),
                        f.pictureArea->viewport()->size());
    QCOMPARE(form.pixel(visible.bottomRight()), qRgb(0x20, 0x20, 0x20));
    // Right of the area the form shows no frame.
    QVERIFY(form.pixel(area.right() + 2, area.top() + 2) != qRgb(0x20, 0x20, 0x20));

    // Back to 1x: the form's own places, no scroll bars.
    f.zoom1xAction->trigger();
    QCOMPARE(f.pictureArea->geometry(), QRect(8, 8, 320, 240));
    QCOMPARE(f.pictureArea->horizontalScrollBar()->maximum(), 0);
  }

  void theChoiceIsKeptForTheNextWindow() {
    {
      MainWindow first;
      first.zoom2xAction->trigger();
    }
    MainWindow second;
    QCOMPARE(second.Zoom(), 2);
    QVERIFY(second.zoom2xAction->isChecked());
    QCOMPARE(second.pictureArea->zoom, 2);
    QCOMPARE(second.pictureArea->AreaSize(), QSize(640, 480));
    // A value no menu entry offers is not taken.
    QSettings(QStringLiteral("lanternfish"), QStringLiteral("lanternfish"))
        .setValue(QStringLiteral("window/zoom"), 7);
    MainWindow third;
    QCOMPARE(third.Zoom(), 1);
  }

 private:
  QTemporaryDir config_;
  QString startDir_;
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
