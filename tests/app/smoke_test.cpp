// The real window on a real X server: started on a sample directory the way the program starts
// with a file argument, the cel selected, and a screenshot of the screen checked for the cel's
// pixels at (8, 8) of the client area.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/fixtures.h"
#include "app/main_window.h"

using namespace apptest;

class SmokeTest : public QObject {
  Q_OBJECT

 private slots:
  void celPixelsAppearAtTheImageOrigin() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("notes.txt"), {'x'}));
    QVERIFY(WriteFile(dir.filePath("sample.cel"), UnpackedCel16(64, 48)));
    lanternfish::MainWindow form;
    form.OpenAt(dir.filePath("sample.cel"));
    QCOMPARE(form.fileList->currentItem()->text(), QStringLiteral("sample.cel"));
    form.move(0, 0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(300);

    const QPoint origin = form.clientArea->mapToGlobal(QPoint(8, 8));
    QCOMPARE(form.pictureArea->mapToGlobal(QPoint(0, 0)), origin);
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen != nullptr);
    const QImage shot = screen->grabWindow(0).toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.rect().contains(origin + QPoint(63, 47)));
    for (const QPoint p :
         {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(63, 47), QPoint(17, 9)}) {
      const QRgb expected = 0xFF000000u | DisplayColour(DefaultPattern(p.x(), p.y()));
      QCOMPARE(shot.pixel(origin + p), expected);
    }
    // Beside the picture the image area is blank.
    QCOMPARE(shot.pixel(origin + QPoint(64, 0)), qRgb(255, 255, 255));
  }
};

QTEST_MAIN(SmokeTest)
#include "smoke_test.moc"
