// The window driven through its real widgets: layout and texts, browsing, what each kind of file
// shows, the dispatch order, "Save", "Convert Current Dir", "Save Log", "Help", "About", the memo.
#include <sys/stat.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "formats/bmp_writer.h"

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "app/window_fixture.h"

using lanternfish::MainWindow;
using namespace apptest;

namespace {

// Compares memo lines with expected ones: "" stands for a line of our own wording (present, not
// empty), "(empty)" for an empty line.
void CompareLines(const QStringList& actual, const QStringList& expected) {
  // The counts are compared first; a failed QCOMPARE returns from this function, so the loop below
  // never indexes past the end of a shorter actual list.
  QCOMPARE(actual.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    // "(empty)" is tested before the empty-string case because the two mean opposite things: one
    // demands an empty line, the other any line with visible text.
    if (expected[i] == QStringLiteral("(empty)")) {
      // The failure message is the one-based position in the memo, so a mismatch names which line
      // differed.
      QVERIFY2(actual[i].isEmpty(), qPrintable(QString::number(i + 1)));
    } else if (expected[i].isEmpty()) {
      // trimmed() makes a line of only spaces fail, since it carries no wording.
      QVERIFY2(!actual[i].trimmed().isEmpty(), qPrintable(QString::number(i + 1)));
    } else {
      QCOMPARE(actual[i], expected[i]);
    }
  }
}

// Only files, sorted by name, so directories such as "ext_sound.big" or a "a.cel.bmp" directory
// never appear; tests compare the whole list, so one extra or missing output file fails.
QStringList FileNames(const QString& dir) {
  return QDir(dir).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// Each slot builds its own temporary directory of fixture files and drives a MainWindow through
// its widgets, actions and public handlers, reading results back from bitmaps, captions, the memo
// and the files written.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The window changes the process's current directory as it browses; recording it here and
  // restoring it in cleanup keeps one test's removed temporary directory from staying current for
  // the next.
  void init() { startDir_ = QDir::currentPath(); }
  void cleanup() { QDir::setCurrent(startDir_); }

  // Widgets are found by object name, so renaming one fails here as surely as moving it.
  void layoutNamesCaptionsAndPlaces() {
    QTemporaryDir dir;
    Window w(dir.path());
    MainWindow& f = *w.form;
    // The picture area (8, 8, 320, 240) and the memo (8, 264, ...) are placed within this 733 x
    // 564 client area, not the whole window with its menu bar.
    QCOMPARE(f.clientArea->size(), QSize(733, 564));
    const struct {
      const char* name;
      QRect place;
    } places[] = {
        {"pictureArea", {8, 8, 320, 240}},      {"logMemo", {8, 264, 422, 289}},
        {"driveBox", {436, 8, 289, 19}},        {"directoryList", {436, 32, 289, 201}},
        {"fileList", {436, 240, 289, 313}},     {"stepButton", {363, 8, 41, 25}},
        {"playButton", {363, 40, 41, 25}},      {"stopButton", {363, 72, 41, 25}},
        {"extractButton", {355, 104, 57, 25}},  {"noDelayBox", {335, 144, 59, 17}},
        {"framesToBmpBox", {335, 163, 97, 17}}, {"muteBox", {335, 201, 97, 17}},
    };
    for (const auto& p : places) {
      // findChild searches all descendants; the parentWidget check below then demands a direct
      // child of clientArea, the widget the geometries are relative to.
      auto* widget = f.findChild<QWidget*>(QString::fromLatin1(p.name));
      QVERIFY2(widget != nullptr, p.name);
      QCOMPARE(widget->parentWidget(), f.clientArea);
      QCOMPARE(widget->geometry(), p.place);
    }
    QCOMPARE(f.stepButton->text(), QStringLiteral(">"));
    QCOMPARE(f.playButton->text(), QStringLiteral("->"));
    QCOMPARE(f.stopButton->text(), QStringLiteral("X"));
    QCOMPARE(f.extractButton->text(), QStringLiteral("Extract"));
    QCOMPARE(f.noDelayBox->text(), QStringLiteral("NoDelay"));
    QCOMPARE(f.framesToBmpBox->text(), QStringLiteral("Frames to BMP"));
    QCOMPARE(f.muteBox->text(), QStringLiteral("Mute"));
    QVERIFY(!f.extractButton->isEnabled());
    QVERIFY(!f.noDelayBox->isChecked());
    QVERIFY(!f.framesToBmpBox->isChecked());
    QVERIFY(!f.muteBox->isChecked());
    // With nothing selected the caption is the program name and a trailing space; selecting a file
    // appends its full path after that space.
    QCOMPARE(f.windowTitle(), QStringLiteral("Lanternfish 0.0.7 "));
    QVERIFY(f.saveLogDialog != nullptr && f.openDialog != nullptr);

    // The menu bar: "Command" with its four entries, "Options" (the zoom), "Help", "About".
    QStringList bar;
    // Top-level menu texts in order; a reordered or renamed menu fails this list.
    for (QAction* a : f.mainMenu->actions()) bar.append(a->text());
    QCOMPARE(bar, (QStringList{"Command", "Options", "Help", "About"}));
    QStringList command;
    // Separators have no text, so they are recorded as "-" to keep their place in the order.
    for (QAction* a : f.commandMenu->actions()) command.append(a->isSeparator() ? "-" : a->text());
    QCOMPARE(command, (QStringList{"Convert Current Dir", "Save", "-", "Save Log"}));
    // Only the number of zoom entries is checked, not their texts.
    QCOMPARE(f.optionsMenu->actions().size(), 3);
    // A fresh window's memo holds exactly the initial lines, which the next test checks entry by
    // entry.
    QCOMPARE(f.logMemo->Lines(), lanternfish::MemoInitialLines());
  }

  // Built directly rather than through Window, so the play timer is still running as the program
  // leaves it, firing every 10 ms.
  void startsInTheCurrentDirectoryWithTheTimerRunning() {
    MainWindow f;
    QVERIFY(f.playTimer->isActive());
    QCOMPARE(f.playTimer->interval(), 10);
    QCOMPARE(f.Directory(), QDir::currentPath());
    QCOMPARE(f.SelectedFilePath(), QString());
  }

  void memoInitialLines() {
    const QStringList lines = lanternfish::MemoInitialLines();
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[0], QStringLiteral("If you find some bugs - you can write to the forum topic:"));
    QCOMPARE(lines[2], QStringLiteral("or mail to:"));
    QVERIFY(lines[3].contains(u'@'));
    QCOMPARE(lines[4], QString());
    QCOMPARE(lines[5], QStringLiteral("Настоятельно рекомендуется прочитать Help :)"));
    QCOMPARE(lines[6], QString());
    QCOMPARE(lines[7], QStringLiteral("По возникающим вопросам обращайтесь на форум:"));
    QVERIFY(lines[8].startsWith(QStringLiteral("https://")));
    QCOMPARE(lines[9], QString());
    QCOMPARE(lines[10], QStringLiteral("Версия: 0.0.6 от 04.06.2013"));
  }

  // Four plain files, one hidden, one subdirectory and a pipe: the list must show the four files,
  // hidden one included, and neither the directory nor the pipe.
  void browsingListsFilesByNameAndEntersDirectories() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    for (const char* name : {"b.cel", "a.txt", "C.dat", ".hidden"}) {
      QVERIFY(WriteFile(dir.filePath(QString::fromLatin1(name)), {1, 2, 3}));
    }
    // A pipe is no file to show: reading it would block the window.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    Window w(dir.path());
    MainWindow& f = *w.form;
    QStringList files;
    for (int i = 0; i < f.fileList->count(); ++i) files.append(f.fileList->item(i)->text());
    QCOMPARE(files, (QStringList{".hidden", "a.txt", "b.cel", "C.dat"}));
    // The current path is the resolved one, so the temporary path is compared after canonicalPath.
    QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());

    // The directory list: ancestors from the root, the directory itself, then its subdirectory.
    const QListWidget* dirs = f.directoryList;
    // Each directory entry keeps its full path in Qt::UserRole; the shown text may be indented,
    // which is why the last entry's text is trimmed.
    QCOMPARE(dirs->item(0)->data(Qt::UserRole).toString(), QStringLiteral("/"));
    QCOMPARE(dirs->currentItem()->data(Qt::UserRole).toString(), f.Directory());
    QListWidgetItem* last = dirs->item(dirs->count() - 1);
    QCOMPARE(last->text().trimmed(), QStringLiteral("sub"));

    // Choosing the subdirectory makes it the current directory and re-reads the files.
    emit f.directoryList->itemActivated(last);
    QCOMPARE(f.Directory(), QDir(dir.filePath(QStringLiteral("sub"))).absolutePath());
    QCOMPARE(QDir::current().absolutePath(), f.Directory());
    // "sub" was created empty, so its file list has no entries.
    QCOMPARE(f.fileList->count(), 0);

    // The drive box lists the root first and shows the drive of the directory.
    QCOMPARE(f.driveBox->itemText(0), QStringLiteral("/"));
    QVERIFY(f.Directory().startsWith(f.driveBox->currentText()));
    // Choosing the root drive: another drive starts at its root, the same drive stays put.
    const QString before = f.Directory();
    // Whether the directory already lies on the first drive decides the expected result: choosing
    // the same drive keeps the directory, another drive goes to its root "/".
    const bool sameDrive = f.driveBox->currentIndex() == 0;
    f.driveBox->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which QComboBox sends only for a user's
    // choice, so the signal is emitted by hand.
    emit f.driveBox->activated(0);
    QCOMPARE(f.Directory(), sameDrive ? before : QStringLiteral("/"));
    QCOMPARE(QDir::currentPath(), f.Directory());

    // Starting at a directory shows it with nothing selected.
    MainWindow started;
    started.playTimer->stop();
    started.OpenAt(dir.path());
    QCOMPARE(started.Directory(), QDir(dir.path()).absolutePath());
    QCOMPARE(started.fileList->count(), 4);
    QCOMPARE(started.SelectedFilePath(), QString());
  }

  // One window selects each file in turn, so every selection must replace whatever the previous
  // file left in the picture, caption and Extract button.
  void selectingEachKindOfFile() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("pic.cel"), UnpackedCel16(12, 10)));
    QVERIFY(WriteFile(dir.filePath("pic.img"), ImagPicture(6, 5)));
    QVERIFY(WriteFile(dir.filePath("title.scr"), Banner(8, 4)));
    QVERIFY(WriteFile(dir.filePath("intro.stream"), CinepakStream(16, 8, 2, {{0x40}, {0x80}})));
    QVERIFY(WriteFile(dir.filePath("sound.big"), BigArchive({{1, 2, 3}, {4, 5}})));
    QVERIFY(WriteFile(dir.filePath("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'}));
    Window w(dir.path());
    MainWindow& f = *w.form;
    // The expected caption: the program name prefix followed by the file's full path in the
    // window's directory.
    const auto caption = [&](const char* name) {
      return QStringLiteral("Lanternfish 0.0.7 ") + QDir(f.Directory()).filePath(name);
    };

    QVERIFY(w.select("pic.cel"));
    QCOMPARE(f.windowTitle(), caption("pic.cel"));
    QCOMPARE(f.pictureArea->bitmap.width, 12);
    QCOMPARE(f.pictureArea->bitmap.height, 10);
    // Bitmap pixels are row-major, index y * width + x: (5, 3) in a 12-wide cel is 3 * 12 + 5 =
    // 41.
    QCOMPARE(f.pictureArea->bitmap.pixels[3 * 12 + 5], DisplayColour(DefaultPattern(5, 3)));
    // The bitmap stores 24-bit colour; what is drawn on screen is that colour made opaque with
    // alpha 0xFF.
    QCOMPARE(w.shown(5, 3), 0xFF000000u | DisplayColour(DefaultPattern(5, 3)));
    // The cel is 12 wide, so x = 12 is the first column past it, where the area stays white.
    QCOMPARE(w.shown(12, 3), qRgb(255, 255, 255));  // beyond the picture: blank
    QVERIFY(!f.extractButton->isEnabled());

    QVERIFY(w.select("pic.img"));
    QCOMPARE(f.pictureArea->bitmap.width, 6);
    // (4, 4) lies in the last row of the 6 x 5 IMAG picture, so the bottom row must be drawn too.
    QCOMPARE(w.shown(4, 3), 0xFF000000u | DisplayColour(DefaultPattern(4, 3)));
    QCOMPARE(w.shown(4, 4), 0xFF000000u | DisplayColour(DefaultPattern(4, 4)));

    QVERIFY(w.select("title.scr"));
    QCOMPARE(f.pictureArea->bitmap.width, 8);
    QCOMPARE(f.pictureArea->bitmap.height, 4);
    QCOMPARE(w.shown(7, 1), 0xFF000000u | DisplayColour(DefaultPattern(7, 1)));

    QVERIFY(w.select("intro.stream"));
    QVERIFY(w.filmOpen());
    QCOMPARE(f.pictureArea->bitmap.width, 16);
    QCOMPARE(f.pictureArea->bitmap.pixels[0], GreyPixel(0x40));
    // (15, 7) is the last pixel of the 16 x 8 first frame, whose grey level is 0x40 throughout.
    QCOMPARE(w.shown(15, 7), qRgb(0x40, 0x40, 0x40));

    // An archive that is no picture: "Extract" becomes available, the area stays blank.
    QVERIFY(w.select("sound.big"));
    QCOMPARE(f.windowTitle(), caption("sound.big"));
    QVERIFY(f.statusLine->text().startsWith("BIG archive, "));
    // Only an archive enables Extract; the cel above left it disabled and the text file below
    // disables it again.
    QVERIFY(f.extractButton->isEnabled());
    QVERIFY(!w.filmOpen());
    QCOMPARE(f.pictureArea->bitmap.width, 0);
    QCOMPARE(w.shown(0, 0), qRgb(255, 255, 255));

    QVERIFY(w.select("notes.txt"));
    QCOMPARE(f.windowTitle(), caption("notes.txt"));
    QVERIFY(!f.extractButton->isEnabled());
    QCOMPARE(f.pictureArea->bitmap.width, 0);
    QCOMPARE(w.shown(0, 0), qRgb(255, 255, 255));
    // ShowToolkitError was redirected into errors by the fixture; no message box would have
    // appeared for any of these files.
    QVERIFY(w.errors.isEmpty());
    // A file of no kind is said in the log; the archive above was not.
    QStringList expected = lanternfish::MemoInitialLines();
    // Only the unrecognised text file adds a line; the archive, though not a picture, adds none.
    expected << "notes.txt - no 3DO picture, film, sound or archive";
    QCOMPARE(f.logMemo->Lines(), expected);
  }

  // A cel without BGND: the console skips its black pixels. "Transparency" draws them as a
  // checker of 8-pixel squares (white, then light grey); the bitmap, and so "Save", keeps black.
  void showTransparencyDrawsSkippedPixelsAsAChecker() {
    QTemporaryDir dir;
    // Every eighth column (x = 0, 8, ...) gets colour 0, the pixels the console skips in a cel
    // without BGND.
    const Pattern holes = [](int x, int y) {
      return static_cast<uint16_t>(x % 8 == 0 ? 0 : DefaultPattern(x, y));
    };
    QVERIFY(WriteFile(dir.filePath("shape.cel"), UnpackedCel16(12, 10, holes)));
    Window w(dir.path());
    MainWindow& f = *w.form;
    QCOMPARE(f.showTransparencyBox->text(), QStringLiteral("Transparency"));
    QVERIFY(!f.showTransparencyBox->isChecked());
    QVERIFY(w.select("shape.cel"));
    QCOMPARE(w.shown(0, 0), qRgb(0, 0, 0));
    f.showTransparencyBox->setChecked(true);
    // (0, 0) lies in the first 8-pixel square of the checker, drawn white; (8, 0) in the next,
    // drawn light grey 0xCC.
    QCOMPARE(w.shown(0, 0), qRgb(255, 255, 255));
    QCOMPARE(w.shown(8, 0), qRgb(0xCC, 0xCC, 0xCC));
    // Pixels that are not skipped keep their own colour under the checker.
    QCOMPARE(w.shown(5, 3), 0xFF000000u | DisplayColour(DefaultPattern(5, 3)));
    // Index 8 is (8, 0): the bitmap still holds 0 there, so the checker exists only on screen.
    QCOMPARE(f.pictureArea->bitmap.pixels[8], 0u);
    f.showTransparencyBox->setChecked(false);
    QCOMPARE(w.shown(8, 0), qRgb(0, 0, 0));
  }

  // Extract makes "ext_" plus the archive's name beside it, writes each entry as its index with
  // the archive's extension ("0.big", "1.big") and a "sound.big.bigh" file; "1.big" must hold the
  // second entry's bytes {4, 5}.
  void extractUnpacksTheSelectedArchiveBesideIt() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("sound.big"), BigArchive({{1, 2, 3}, {4, 5}})));
    Window w(dir.path());
    QVERIFY(w.select("sound.big"));
    QTest::mouseClick(w.form->extractButton, Qt::LeftButton);
    const QString folder = dir.filePath("ext_sound.big");
    QCOMPARE(FileNames(folder), (QStringList{"0.big", "1.big", "sound.big.bigh"}));
    QCOMPARE(ReadFile(folder + "/1.big"), (Bytes{4, 5}));
    // The new folder shows in the directory list.
    QCOMPARE(w.form->directoryList->findItems("ext_sound.big", Qt::MatchEndsWith).size(), 1);
  }

  // Clearing the selection with row -1 resets the caption to the bare prefix but leaves Extract as
  // the last archive set it.
  void clearingTheSelectionBlanksAndKeepsExtract() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.big"), BigArchive({{7}})));
    Window w(dir.path());
    QVERIFY(w.select("a.big"));
    QVERIFY(w.form->extractButton->isEnabled());
    w.form->fileList->setCurrentRow(-1);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Lanternfish 0.0.7 "));
    QVERIFY(w.form->extractButton->isEnabled());
  }

  // Which format a file is shown as follows the order cel, IMAG, stream.
  void dispatchOrder_data() {
    // Each row is one file's bytes and the result of selecting it: picture width (0 for nothing),
    // first pixel, and the memo line added.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("width");  // of the shown picture, 0 for nothing
    QTest::addColumn<uint32_t>("pixel0");
    QTest::addColumn<QString>("said");  // the line the log gains, none for a shown picture

    // 15-bit colours: 0x7C00 is all five red bits, 0x001F all five blue bits.
    const Pattern red = [](int, int) { return uint16_t{0x7C00}; };
    const Pattern blue = [](int, int) { return uint16_t{0x001F}; };
    // A cel of depth 7 is given up on, though the same bytes also hold a valid IMAG picture.
    Bytes depth7 = UnpackedCel16(4, 4, red, 7);
    const Bytes imag = ImagPicture(3, 2, blue);
    depth7.insert(depth7.end(), imag.begin(), imag.end());
    // Depth 0 ends the dispatch in the same way.
    Bytes depth0 = UnpackedCel16(4, 4, red, 0);
    // A file that begins with "CCB " but has no "PDAT" fails as a cel and shows as a banner.
    Bytes ccbBanner = Banner(5, 2, blue);
    // copy_n overwrites the banner's first four bytes with "CCB "; with no PDAT the cel check
    // fails and the banner check still finds it.
    std::copy_n("CCB ", 4, ccbBanner.begin());
    Bytes ccbImag = ImagPicture(3, 2, blue);
    // Prepending "CCB " and four more bytes makes a file that starts like a cel but has no PDAT,
    // so dispatch moves on and finds the IMAG chunks after them.
    ccbImag.insert(ccbImag.begin(), {'C', 'C', 'B', ' ', 0, 0, 0, 8});
    // A valid cel that also contains IMAG chunks shows as the cel.
    Bytes celFirst = UnpackedCel16(2, 2, red);
    celFirst.insert(celFirst.end(), imag.begin(), imag.end());
    // Test data columns need a Qt type, so each Bytes vector is copied into a QByteArray.
    const auto bytes = [](const Bytes& b) {
      return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    };
    // The memo lines begin with the file's name, "f", as each row writes its bytes to a file of
    // that name.
    const QString unsupported = QStringLiteral("f - a cel of an unsupported depth, not shown");
    const QString none;
    QTest::newRow("depth 7 cel that is also IMAG") << bytes(depth7) << 0 << 0u << unsupported;
    QTest::newRow("depth 0 cel") << bytes(depth0) << 0 << 0u << unsupported;
    // Blue 0x001F shows as 0x0000F8: the five blue bits, 31, shifted left by three give 248 in the
    // low byte.
    QTest::newRow("CCB file that is an IMAG picture") << bytes(ccbImag) << 3 << 0x0000F8u << none;
    // Red 0x7C00 shows as 0xF80000: red 31 becomes 0xF8 in the high byte, so the cel, not its IMAG
    // chunks, was drawn.
    QTest::newRow("cel that also holds IMAG chunks") << bytes(celFirst) << 2 << 0xF80000u << none;
    // Zero bytes match no format and give the same "no 3DO picture" line as any unrecognised file.
    QTest::newRow("empty file") << QByteArray() << 0 << 0u
                                << QStringLiteral("f - no 3DO picture, film, sound or archive");
    QTest::newRow("stream") << bytes(CinepakStream(8, 4, 1, {{0x22}})) << 8 << GreyPixel(0x22)
                            << none;
  }
  void dispatchOrder() {
    QFETCH(QByteArray, file);
    QFETCH(int, width);
    QFETCH(uint32_t, pixel0);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("f"), Bytes(file.begin(), file.end())));
    Window w(dir.path());
    QVERIFY(w.select("f"));
    QCOMPARE(w.form->pictureArea->bitmap.width, width);
    // With width 0 there is no pixel 0 to read, so the pixel check applies only to shown pictures.
    if (width > 0) QCOMPARE(w.form->pictureArea->bitmap.pixels[0], pixel0);
    QStringList log = lanternfish::MemoInitialLines();
    // An empty said leaves the memo at its initial lines, proving that a shown picture logs
    // nothing.
    if (!said.isEmpty()) log << said;
    QCOMPARE(w.form->logMemo->Lines(), log);
  }

  // A 400 x 300 cel in a 320 x 240 area: the grab has the widget's size, its pixel (319, 239) is
  // the cel's own, and Save writes all 400 x 300 with (399, 299) the last.
  void largeCelIsClippedOnScreenButSavedWhole() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("big.cel"), UnpackedCel16(400, 300)));
    Window w(dir.path());
    QVERIFY(w.select("big.cel"));
    const QImage shown = w.form->pictureArea->grab().toImage();
    QCOMPARE(shown.size(), QSize(320, 240));
    QCOMPARE(shown.pixel(319, 239), 0xFF000000u | DisplayColour(DefaultPattern(319, 239)));
    w.form->SaveClicked();
    // Save writes beside the source under the source's full name plus ".bmp".
    const Bmp bmp = ReadBmp(dir.filePath("big.cel.bmp"));
    QVERIFY(bmp.ok);
    QCOMPARE(bmp.width, 400);
    QCOMPARE(bmp.height, 300);
    QCOMPARE(bmp.at(399, 299), DisplayColour(DefaultPattern(399, 299)));
  }

  // After a film, selecting a cel closes the film and draws its red as 0xF80000, the value a cel
  // shows when no film came before.
  void celAfterStreamHasRedAndBlueExchanged() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.stream"), CinepakStream(8, 4, 1, {{0x10}})));
    const Pattern red = [](int, int) { return uint16_t{0x7C00}; };
    QVERIFY(WriteFile(dir.filePath("b.cel"), UnpackedCel16(2, 2, red)));
    Window w(dir.path());
    QVERIFY(w.select("a.stream"));
    QVERIFY(w.filmOpen());
    QVERIFY(w.select("b.cel"));
    QVERIFY(!w.filmOpen());
    QCOMPARE(w.form->pictureArea->bitmap.pixels[0], 0x00F80000u);
    QCOMPARE(w.shown(0, 0), qRgb(0xF8, 0, 0));
  }

  void saveWritesBesideTheSourceAndLogs() {
    QTemporaryDir dir;
    // Pixel 0 transparent, pixel 1 pure red: stored blue, green, red, then the marker byte.
    QVERIFY(WriteFile(dir.filePath("a.cel"), PackedCel16TransparentFirst(0x7C00)));
    Window w(dir.path());
    QVERIFY(w.select("a.cel"));
    QCOMPARE(w.shown(0, 0), qRgb(0, 0, 0));  // a transparent pixel shows black
    QCOMPARE(w.shown(1, 0), qRgb(0xF8, 0, 0));
    w.form->saveAction->trigger();
    const QString saved = dir.filePath("a.cel.bmp");
    const Bytes first = ReadFile(saved);
    QVERIFY(ReadBmp(saved).ok);
    QCOMPARE(Bytes(first.end() - 8, first.end()), (Bytes{0, 0, 0, 0xFF, 0, 0, 0xF8, 0}));
    // Saving again overwrites the file with identical bytes but adds a second log line.
    w.form->saveAction->trigger();
    QCOMPARE(ReadFile(saved), first);
    QStringList expected = lanternfish::MemoInitialLines();
    expected << "Cel saved as BMP."
             << "Cel saved as BMP.";
    QCOMPARE(w.form->logMemo->Lines(), expected);
  }

  // The window and lanternfish-cli share one writer: the window's files are its bytes exactly.
  void savedBytesMatchTheSharedWriter() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), PackedCel16TransparentFirst(0x03E0)));
    QVERIFY(WriteFile(dir.filePath("b.img"), ImagPicture(5, 3)));
    QVERIFY(WriteFile(dir.filePath("c.stream"), CinepakStream(8, 4, 1, {{0x33}})));
    Window w(dir.path());
    for (const char* name : {"a.cel", "b.img", "c.stream"}) {
      QVERIFY(w.select(name));
      w.form->SaveClicked();
      QCOMPARE(ReadFile(dir.filePath(QString::fromLatin1(name) + ".bmp")),
               lanternfish::EncodeBmp(w.form->Viewer().picture));
    }
  }

  // After a file that shows nothing, Save writes a black picture of the last picture's size: 3 x 2
  // gives six zero pixels, named after the rejected file.
  void saveAfterARejectedFileWritesABlankOfTheLastSize() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(3, 2)));
    QVERIFY(WriteFile(dir.filePath("b.txt"), {'x'}));
    Window w(dir.path());
    QVERIFY(w.select("a.cel"));
    QVERIFY(w.select("b.txt"));
    w.form->SaveClicked();
    const Bmp bmp = ReadBmp(dir.filePath("b.txt.bmp"));
    QVERIFY(bmp.ok);
    QCOMPARE(bmp.width, 3);
    QCOMPARE(bmp.height, 2);
    QCOMPARE(bmp.pixels, std::vector<uint32_t>(6, 0u));
    QCOMPARE(w.form->logMemo->Lines().last(), QStringLiteral("Cel saved as BMP."));
  }

  // A directory named "a.cel.bmp" blocks the write: one error naming that path reaches
  // ShowToolkitError and the memo gains no line.
  void saveThatCannotWriteReportsAndLogsNothing() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(3, 2)));
    QVERIFY(QDir(dir.path()).mkdir("a.cel.bmp"));  // a directory where the file should go
    Window w(dir.path());
    QVERIFY(w.select("a.cel"));
    w.form->SaveClicked();
    QCOMPARE(w.errors.size(), 1);
    QVERIFY(w.errors[0].contains("a.cel.bmp"));
    QCOMPARE(w.form->logMemo->Lines(), lanternfish::MemoInitialLines());
  }

  // frameFileCounter is set to 5 to show conversion leaves it alone; the text file is skipped
  // without a line of its own, each picture logs its name before "Cel saved as BMP.", in the order
  // a.cel, b.img.
  void convertCurrentDirWritesEveryPicture() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(3, 2)));
    QVERIFY(WriteFile(dir.filePath("b.img"), ImagPicture(4, 4)));
    QVERIFY(WriteFile(dir.filePath("c.txt"), {'n', 'o'}));
    Window w(dir.path());
    QVERIFY(w.select("c.txt"));
    const QString caption = w.form->windowTitle();
    w.form->frameFileCounter = 5;
    w.form->convertDirAction->trigger();
    QCOMPARE(FileNames(dir.path()),
             (QStringList{"a.cel", "a.cel.bmp", "b.img", "b.img.bmp", "c.txt"}));
    QStringList expected = lanternfish::MemoInitialLines();
    expected << "c.txt - no 3DO picture, film, sound or archive"
             << "a.cel - Cel saved as BMP."
             << "b.img - Cel saved as BMP.";
    QCOMPARE(w.form->logMemo->Lines(), expected);
    // (3, 3) is the last pixel of the 4 x 4 IMAG picture, so the converted file is whole.
    QCOMPARE(ReadBmp(dir.filePath("b.img.bmp")).at(3, 3), DisplayColour(DefaultPattern(3, 3)));
    // Loaded as if selected, but caption and counter stay; the area shows the selection again
    // (a text file: nothing), not the last picture converted.
    QCOMPARE(w.form->windowTitle(), caption);
    QCOMPARE(w.form->frameFileCounter, 5);
    QCOMPARE(w.form->pictureArea->bitmap.width, 0);
    QCOMPARE(w.shown(0, 0), qRgb(255, 255, 255));
  }

  // The picture area shows the selected file or nothing: never a picture of a file no longer
  // selected, whether the folder changed or "Convert Current Dir" loaded other files.
  void thePictureAreaNeverShowsAStalePicture() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const Pattern red = [](int, int) { return uint16_t{0x7C00}; };
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(3, 2, red)));
    QVERIFY(WriteFile(dir.filePath("b.img"), ImagPicture(4, 4)));
    QVERIFY(WriteFile(dir.filePath("s.stream"), CinepakStream(8, 4, 3, {{0x10}, {0x20}})));
    Window w(dir.path());
    MainWindow& f = *w.form;

    // Converting with a picture selected leaves that picture shown: red at (0, 0) and its caption,
    // not b.img, the last file converted.
    QVERIFY(w.select("a.cel"));
    f.ConvertDirClicked();
    QCOMPARE(f.pictureArea->bitmap.width, 3);
    QCOMPARE(w.shown(0, 0), qRgb(0xF8, 0, 0));
    QCOMPARE(f.windowTitle(), QStringLiteral("Lanternfish 0.0.7 ") + dir.filePath("a.cel"));

    // A film playing when the folder changes stops, and ">" finds nothing to step.
    QVERIFY(w.select("s.stream"));
    // With NoDelay a playing film hides pictureArea after one tick, its frames drawn on clientArea
    // instead.
    f.noDelayBox->setChecked(true);
    f.PlayClicked();
    w.ticks(1);
    QVERIFY(f.pictureArea->isHidden());
    // Changing directory stops the film and clears the caption; the next tick shows pictureArea
    // again and leaves clientArea's drawing an empty image.
    f.ChangeDirectory(dir.filePath("sub"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Lanternfish 0.0.7 "));
    QVERIFY(!w.playing());
    w.ticks(1);
    QVERIFY(!f.pictureArea->isHidden());
    QCOMPARE(f.clientArea->Drawing(), QImage());
    QCOMPARE(f.pictureArea->bitmap.width, 0);
    // No film is open any more, so ">" draws nothing and the area stays blank and white.
    w.step();
    QCOMPARE(f.pictureArea->bitmap.width, 0);
    QCOMPARE(w.shown(0, 0), qRgb(255, 255, 255));
    QCOMPARE(f.statusLine->text(), QString());
  }

  // The log follows its newest line, however long it has grown.
  void theLogScrollsToItsLastLine() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(3, 2)));
    Window w(dir.path());
    // Shown so the memo is laid out and its scroll bar gets a range, which maximum() > 0 then
    // confirms.
    w.form->show();
    for (int i = 0; i < 60; ++i) w.form->logMemo->AddLine(QStringLiteral("line %1").arg(i));
    // Scrolled to the top first, so only the save's new line can bring it back to the bottom.
    w.form->logMemo->verticalScrollBar()->setValue(0);
    QVERIFY(w.select("a.cel"));
    w.form->saveAction->trigger();
    const QScrollBar* bar = w.form->logMemo->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(w.form->logMemo->horizontalScrollBar()->value(), 0);
  }

  // The status line under the picture: kind, size and dimensions, and the frame of a film.
  void theStatusLineSaysWhatIsShown() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(12, 10)));
    // Frames 24 stream ticks (0.1 s) apart.
    QVERIFY(WriteFile(dir.filePath("s.stream"),
                      CinepakStream(16, 8, 3, {{0x10, 1, 0}, {0x20, 1, 24}, {0x30, 1, 48}})));
    QVERIFY(WriteFile(dir.filePath("n.txt"), {'n'}));
    Window w(dir.path());
    MainWindow& f = *w.form;
    // The status line sits between the picture area's bottom edge, 8 + 240 = 248, and the memo at
    // 264: 248 + 16 = 264.
    QCOMPARE(f.statusLine->geometry(), QRect(8, 248, 422, 16));
    const auto size = [&](const char* name) {
      return lanternfish::SizeText(static_cast<uint64_t>(QFileInfo(dir.filePath(name)).size()));
    };
    QVERIFY(w.select("a.cel"));
    QCOMPARE(f.statusLine->text(), "cel, " + size("a.cel") + ", 12 x 10");
    QVERIFY(w.select("s.stream"));
    const QString film = "stream, " + size("s.stream") + ", 16 x 8, ";
    QCOMPARE(f.statusLine->text(), film + "frame 1 of 3");
    // One step moves the film from frame 1 to frame 2 and the status line follows without playing.
    w.step();
    QCOMPARE(f.statusLine->text(), film + "frame 2 of 3");
    // While playing, the time of the frame from the first.
    f.noDelayBox->setChecked(true);
    f.PlayClicked();
    // One NoDelay tick shows frame 3, at tick 48: with 24 ticks to 0.1 s that is 0.2 s from the
    // first frame, shown as "0:00.2".
    w.ticks(1);
    QCOMPARE(f.statusLine->text(), film + "frame 3 of 3 0:00.2");
    // Stopping drops the time and keeps the frame count.
    f.StopClicked();
    QCOMPARE(f.statusLine->text(), film + "frame 3 of 3");
    QVERIFY(w.select("n.txt"));
    QCOMPARE(f.statusLine->text(), QString());
    // Below 1024 bytes the count is plain; 20480 is 20 x 1024, "20.0 KiB"; 15 << 20 is fifteen
    // times 1024 x 1024, "15.0 MiB".
    QCOMPARE(lanternfish::SizeText(1234), QStringLiteral("1234 bytes"));
    QCOMPARE(lanternfish::SizeText(20480), QStringLiteral("20.0 KiB"));
    QCOMPARE(lanternfish::SizeText(uint64_t{15} << 20), QStringLiteral("15.0 MiB"));
  }

  // A start path that names nothing leaves the window in the current directory and says so.
  void aStartPathThatDoesNotExistIsSaid() {
    QTemporaryDir dir;
    MainWindow f;
    f.playTimer->stop();
    const QString before = f.Directory();
    const QString missing = dir.filePath("no-such.cel");
    // OpenAt returns false for a path that does not exist, leaves the directory as it was and logs
    // the path with "no such file or directory".
    QVERIFY(!f.OpenAt(missing));
    QCOMPARE(f.Directory(), before);
    QCOMPARE(f.logMemo->Lines().last(), missing + " - no such file or directory");
    // The same window then opens an existing directory and returns true, so a failed start does
    // not block later ones.
    QVERIFY(f.OpenAt(dir.path()));
    QCOMPARE(f.Directory(), QDir(dir.path()).absolutePath());
  }

  void convertCurrentDirStopsAtAFileThatCannotBeWritten() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("a.cel"), UnpackedCel16(3, 2)));
    QVERIFY(WriteFile(dir.filePath("b.cel"), UnpackedCel16(3, 2)));
    QVERIFY(QDir(dir.path()).mkdir("a.cel.bmp"));
    Window w(dir.path());
    // a.cel comes first and its target is a directory; conversion stops there with one error,
    // never writes b.cel.bmp and logs nothing.
    w.form->ConvertDirClicked();
    QCOMPARE(w.errors.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("b.cel.bmp")));
    QCOMPARE(w.form->logMemo->Lines(), lanternfish::MemoInitialLines());
  }

  void saveLogWritesTheMemoAsUtf8WithCrLf() {
    QTemporaryDir dir;
    Window w(dir.path());
    const QString target = dir.filePath("log.txt");
    // RunSaveDialog is replaced so no dialog opens; it returns the path to write.
    w.form->RunSaveDialog = [&] { return std::optional<QString>(target); };
    w.form->logMemo->SetLines({"first", "Версия", ""});
    w.form->saveLogAction->trigger();
    // Every line, the last and empty one included, ends in CR LF, and the Cyrillic word is written
    // as its UTF-8 bytes.
    const QByteArray expected = QStringLiteral("first\r\nВерсия\r\n\r\n").toUtf8();
    QCOMPARE(ReadFile(target), Bytes(expected.begin(), expected.end()));
  }

  void cancellingSaveLogWritesNothing() {
    QTemporaryDir dir;
    Window w(dir.path());
    // An empty optional stands for a cancelled dialog: no file is written and no error reported.
    w.form->RunSaveDialog = [] { return std::optional<QString>(); };
    w.form->SaveLogClicked();
    QCOMPARE(FileNames(dir.path()), QStringList());
    QVERIFY(w.errors.isEmpty());
  }

  // Lines given word for word are compared as such; the ones whose wording is ours (empty
  // entries below) only have to be there and not be empty.
  void helpAndAboutReplaceTheMemo() {
    // Help replaces the memo rather than appending: the "old" line added first must be gone from
    // the compared list.
    MainWindow f;
    f.playTimer->stop();
    f.logMemo->AddLine("old");
    f.helpAction->trigger();
    const QStringList help = {
        "->>>>>>Help.....",
        "See menu - all easy! (я знаю вы во всем сами с усами, зачем вы вообще нажали эту "
        "кнопочку? :)",
        "...and if you want clear log memo - do double click...",
        "",
        "...and for video STREAMS clic to (>) for frame change, (->) for play, (X) for stop...",
        "...that's all...",
        ".../--------------- Как смотреть видео? --------------------------///",
        "...1) Щёлкаем по файлу, где предположительно есть видео.",
        "...2) Если при открытии видео файла окошко просмотра осталось пустым, значит видео не "
        "поддерживается...",
        "...3) Если экран просмотра чем-то заполнился,то скорее всего видео посмотрим :)",
        "... Для этого жмём (>) чтобы смотреть покадрово (можно зажать Enter) или (->) для "
        "воспроизведения...",
        "...4) Если видео слишком медленно показывается поставьте галочку NoDelay и всё полетит",
        "...5) Когда видео остановилось, попробуйте нажать (>) или (->), возможно оно разбито на "
        "куски и вы не всё увидели...",
        "...Помните, что видео не обязательно хранится в файле с расширением .stream, это может "
        "быть и любой другой файл",
        "...6) Для сохранения кадров видео в пронумерованные BMP файлы выставьте флаг Frames to "
        "BMP "
        "и нажмите (>) или (->)",
        "...7) Mute: (->) plays videos, animations and sound files without sound",
        "...8) Options - Zoom 1x, 2x, 3x: the picture is drawn 2 or 3 times larger, files are "
        "still saved at their own size",
    };
    CompareLines(f.logMemo->Lines(), help);
    // Entry 3 is of our wording, so beyond being non-blank it only has to mention "3DO CD-ROM".
    QVERIFY(f.logMemo->Lines()[3].contains("3DO CD-ROM"));

    f.aboutAction->trigger();
    // The divider: " /", thirty dashes, "/ ".
    const QString rule = QStringLiteral(" /") + QString(30, u'-') + QStringLiteral("/ ");
    // About also replaces the memo, starting with an empty line; entries left "" are our wording,
    // checked only for being present and non-blank.
    const QStringList about = {
        "(empty)",
        "->>>>>>About..... Lanternfish 0.0.7 ",
        "",
        "",
        rule,
        "Great thanks for help:",
        "",
        "",
        rule,
        "means:",
        " + CEL partial support",
        " + IMAG 16-bit support",
        " + BANNERs support",
        " + STREAM CinePAK video support",
        " + accessible - Save to BMP",
        rule,
        " *** NEW up to v.0.0.7: ",
        " + Resolved problem with crash when video changing from low res to max",
        "",
        rule,
        " *** NEW up to v.0.0.6: ",
        " + Support of JOIN chunks added, more videos to play now",
        " + Banners bug fixed",
        rule,
        " *** NEW up to v.0.0.5: ",
        " + fixed video play to the end",
        rule,
        " *** NEW up to v.0.0.4: ",
        " + as much as possible clear screen in video streams ",
        " + supports more video headers ",
        rule,
        " *** NEW up to v.0.0.3: ",
        " + fixed STREAM video support :) ",
        " now is possible to watch most cvid streams!!!",
        " known issues: ",
        " - half of the picture has scratchy pixels :(",
        " - Some Stream files still unsupported ",
        " - No sound support in the video ",
        rule,
        " *** up to v.0.0.2: ",
        " +BIG file extraction added ",
    };
    CompareLines(f.logMemo->Lines(), about);

    // A double click on the memo clears it.
    QTest::mouseDClick(f.logMemo->viewport(), Qt::LeftButton);
    QCOMPARE(f.logMemo->Lines(), QStringList());
    QCOMPARE(f.logMemo->toPlainText(), QString());
  }

 private:
  QString startDir_;
};

// QTEST_MAIN creates the application and runs every private slot in turn, with init before and
// cleanup after each.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
