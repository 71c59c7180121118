// The zoom of the "Options" menu: 1x by default, 2x and 3x draw every pixel as a whole square,
// the image area, the controls and the window make room, saving and frame export keep the
// picture's own size, and the choice is there again in the next window.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/fixtures.h"
#include "app/unit1.h"
#include "app/window_fixture.h"

using lanternfish::TForm1;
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
    TForm1 f;
    QStringList options;
    for (QAction* a : f.About1->actions()) options.append(a->text());
    QCOMPARE(options, (QStringList{"Zoom 1x", "Zoom 2x", "Zoom 3x"}));
    QCOMPARE(f.Zoom(), 1);
    QVERIFY(f.Zoom1x->isChecked());
    QCOMPARE(f.Image1->geometry(), QRect(8, 8, 320, 240));
    QCOMPARE(f.ClientArea->size(), QSize(733, 564));
  }

  void aZoomedPictureIsDrawnInWholeSquaresAndSavedAtItsSize() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(4, 2)));
    Window w(dir.path());
    QVERIFY(w.select("a.cel"));
    w.form->Zoom3x->trigger();
    QCOMPARE(w.form->Zoom(), 3);
    QCOMPARE(w.form->Image1->geometry(), QRect(8, 8, 960, 720));
    QCOMPARE(w.form->ClientArea->size(), QSize(733 + 640, 564 + 480));
    QCOMPARE(w.form->Memo1->geometry(), QRect(8, 264 + 480, 422 + 640, 289));
    QCOMPARE(w.form->Button1->geometry(), QRect(363 + 640, 8, 41, 25));
    QCOMPARE(w.form->FileListBox1->geometry(), QRect(436 + 640, 240, 289, 313 + 480));
    QVERIFY(w.form->size().width() >= 733 + 640);
    // Pixel (1, 1) of the picture covers screen pixels (3, 3) to (5, 5); beyond the picture the
    // area stays blank.
    const QImage shown = w.form->Image1->grab().toImage();
    const QRgb pixel = (w.form->Image1->bitmap.pixels[1 * 4 + 1] & 0xFFFFFFu) | 0xFF000000u;
    for (const QPoint at : {QPoint(3, 3), QPoint(5, 5), QPoint(4, 3)}) {
      QCOMPARE(shown.pixel(at), pixel);
    }
    QVERIFY(shown.pixel(6, 3) != pixel);
    QCOMPARE(shown.pixel(12, 6), qRgb(255, 255, 255));

    w.form->Save1Click();
    const Bmp saved = ReadBmp(dir.filePath("a.cel.bmp"));
    QCOMPARE(saved.width, 4);
    QCOMPARE(saved.height, 2);

    // Back to 1x: the places and the window's size of the form again.
    w.form->Zoom1x->trigger();
    QCOMPARE(w.form->Image1->geometry(), QRect(8, 8, 320, 240));
    QCOMPARE(w.form->ClientArea->size(), QSize(733, 564));
    QCOMPARE(w.form->Memo1->geometry(), QRect(8, 264, 422, 289));
  }

  void playingDrawsZoomedFramesAndExportsThemAtTheirSize() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("s"), CinepakStream(8, 4, 3, {{0x10}, {0x20}})));
    Window w(dir.path());
    QVERIFY(w.select("s"));
    w.form->SetZoom(2);
    w.form->NoDelay->setChecked(true);
    w.form->Frame2BMP->setChecked(true);
    w.form->Button2Click();
    w.ticks(1);
    QCOMPARE(w.form->ClientArea->Drawing().size(), QSize(16, 8));
    QCOMPARE(w.formPixel(8 + 15, 8 + 7), qRgb(0x20, 0x20, 0x20));
    const Bmp frame = ReadBmp(dir.filePath("sfr0.bmp"));
    QCOMPARE(frame.width, 8);
    QCOMPARE(frame.height, 4);
  }

  void theChoiceIsKeptForTheNextWindow() {
    {
      TForm1 first;
      first.Zoom2x->trigger();
    }
    TForm1 second;
    QCOMPARE(second.Zoom(), 2);
    QVERIFY(second.Zoom2x->isChecked());
    QCOMPARE(second.Image1->geometry(), QRect(8, 8, 640, 480));
    // A value no menu entry offers is not taken.
    QSettings(QStringLiteral("lanternfish"), QStringLiteral("lanternfish"))
        .setValue(QStringLiteral("window/zoom"), 7);
    TForm1 third;
    QCOMPARE(third.Zoom(), 1);
  }

 private:
  QTemporaryDir config_;
  QString startDir_;
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
