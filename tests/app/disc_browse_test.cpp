// A disc image in the window: selected in the file list it opens like a folder, its files show
// and save as the same files on disk would, outputs go under the disc's extraction folder, and
// choosing a folder above the image returns to ordinary browsing. A path naming an archive's item
// opens where the archive lies.
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/fixtures.h"
#include "app/main_window.h"
#include "app/window_fixture.h"
#include "support/big_builder.h"
#include "support/disc_builder.h"

using lanternfish::MainWindow;
using namespace apptest;

namespace {

QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text().trimmed());
  return items;
}

// game.iso: Art/ (ball.cel, Deep/), movie.str, readme.txt.
Bytes GameDisc() {
  support::DiscRecipe recipe;
  recipe.root = {
      support::DiscFolder("Art", {support::DiscFile("ball.cel", UnpackedCel16(4, 2)),
                                  support::DiscFolder("Deep", {})}),
      support::DiscFile("movie.str", CinepakStream(8, 4, 2, {{0x40, 1, 0}, {0x80, 1, 10}})),
      support::DiscFile("readme.txt", {'h', 'i'})};
  return support::BuildDisc(recipe).image;
}

}  // namespace

class DiscBrowseTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { startDir_ = QDir::currentPath(); }
  void cleanup() { QDir::setCurrent(startDir_); }

  void aDiscOpensLikeAFolderAndIsLeftByAFolderAbove() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("game.iso"), GameDisc()));
    QVERIFY(WriteFile(dir.filePath("other.txt"), {1}));
    Window w(dir.path());
    MainWindow& f = *w.form;
    QVERIFY(w.select(QStringLiteral("game.iso")));
    QCOMPARE(f.DiscImagePath(), QFileInfo(dir.filePath("game.iso")).absoluteFilePath());
    QCOMPARE(Items(f.fileList), (QStringList{"movie.str", "readme.txt"}));
    // The directory list: the image's folder and ancestors, the image (current), its folder.
    const QStringList dirs = Items(f.directoryList);
    QCOMPARE(dirs.mid(dirs.size() - 2), (QStringList{"game.iso", "Art"}));
    QCOMPARE(f.directoryList->currentItem()->text().trimmed(), QStringLiteral("game.iso"));
    QVERIFY(f.extractButton->isEnabled());

    // Into a disc folder: its files, its subfolder.
    emit f.directoryList->itemActivated(f.directoryList->item(f.directoryList->count() - 1));
    QCOMPARE(Items(f.fileList), QStringList{"ball.cel"});
    QCOMPARE(Items(f.directoryList).last(), QStringLiteral("Deep"));
    QVERIFY(w.select(QStringLiteral("ball.cel")));
    QCOMPARE(f.SelectedFilePath(), f.DiscImagePath() + QStringLiteral("//Art/ball.cel"));
    QCOMPARE(f.Viewer().picture.width, 4);

    // Save writes under ext_game.iso, never beside the image.
    f.SaveClicked();
    QVERIFY(w.errors.isEmpty());
    const Bmp saved = ReadBmp(dir.filePath("ext_game.iso/Art/ball.cel.bmp"));
    QVERIFY(saved.ok);
    QCOMPARE(saved.width, 4);

    // The image's own folder, chosen above it, is ordinary browsing again.
    const QList<QListWidgetItem*> above =
        f.directoryList->findItems(QFileInfo(dir.path()).fileName(), Qt::MatchEndsWith);
    QVERIFY(!above.isEmpty());
    emit f.directoryList->itemActivated(above.first());
    QVERIFY(f.DiscImagePath().isEmpty());
    QVERIFY(Items(f.fileList).contains(QStringLiteral("other.txt")));
  }

  void aStreamInsideADiscStepsAndExtractUnpacksTheDisc() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("game.iso"), GameDisc()));
    Window w(dir.path());
    MainWindow& f = *w.form;
    QVERIFY(w.select(QStringLiteral("game.iso")));
    QVERIFY(w.select(QStringLiteral("movie.str")));
    QCOMPARE(f.Viewer().picture.pixels.front(), GreyPixel(0x40));
    w.step();
    QCOMPARE(f.Viewer().picture.pixels.front(), GreyPixel(0x80));

    QTest::mouseClick(f.extractButton, Qt::LeftButton);
    QCOMPARE(ReadFile(dir.filePath("ext_game.iso/readme.txt")), (Bytes{'h', 'i'}));
    QCOMPARE(ReadFile(dir.filePath("ext_game.iso/Art/ball.cel")), UnpackedCel16(4, 2));
    QVERIFY(QFileInfo(dir.filePath("ext_game.iso/Art/Deep")).isDir());
  }

  void startingAtAPathInsideADiscSelectsTheFile() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("game.iso"), GameDisc()));
    MainWindow form;
    form.playTimer->stop();
    form.OpenAt(dir.filePath("game.iso") + QStringLiteral("//Art/ball.cel"));
    QCOMPARE(form.SelectedFilePath(), QFileInfo(dir.filePath("game.iso")).absoluteFilePath() +
                                          QStringLiteral("//Art/ball.cel"));
    QCOMPARE(form.Viewer().picture.width, 4);
  }

  void startingAtAnArchiveItemSelectsWhatHoldsIt() {
    QTemporaryDir dir;
    const Bytes archive = support::BuildBig({UnpackedCel16(4, 2)});
    QVERIFY(WriteFile(dir.filePath("pack.big"), archive));
    support::DiscRecipe recipe;
    recipe.root = {support::DiscFolder("Data", {support::DiscFile("pack.big", archive)})};
    QVERIFY(WriteFile(dir.filePath("game.iso"), support::BuildDisc(recipe).image));
    MainWindow form;
    form.playTimer->stop();
    form.OpenAt(dir.filePath("pack.big") + QStringLiteral("//0.big"));
    QVERIFY(form.DiscImagePath().isEmpty());
    QCOMPARE(form.SelectedFilePath(), QFileInfo(dir.filePath("pack.big")).absoluteFilePath());
    form.OpenAt(dir.filePath("game.iso") + QStringLiteral("//Data/pack.big//0.big"));
    QCOMPARE(form.SelectedFilePath(), QFileInfo(dir.filePath("game.iso")).absoluteFilePath() +
                                          QStringLiteral("//Data/pack.big"));
  }

 private:
  QString startDir_;
};

QTEST_MAIN(DiscBrowseTest)
#include "disc_browse_test.moc"
