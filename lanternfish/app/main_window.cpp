#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "app/browse.h"
#include "app/texts.h"
#include "formats/bmp_writer.h"
#include "io/output_file.h"
#include "locate/source_path.h"

namespace lanternfish {

namespace {

constexpr int kClientWidth = 733;
constexpr int kClientHeight = 564;

size_t PixelCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The bitmap as the screen shows it, each pixel a square of zoom x zoom: the marker byte is not
// part of the colour, so a transparent cel pixel (0xFF000000) shows black.
QImage DisplayImage(const Bitmap32& bitmap, int zoom) {
  const size_t count = PixelCount(bitmap.width, bitmap.height);
  if (count == 0 || bitmap.pixels.size() < count || zoom < 1) return {};
  QImage image(bitmap.width * zoom, bitmap.height * zoom, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint32_t* source = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y * zoom));
    for (int32_t x = 0; x < bitmap.width; ++x) {
      std::fill_n(row + static_cast<ptrdiff_t>(x) * zoom, zoom, source[x] | 0xFF000000u);
    }
    // The other rows of the square repeat the first.
    for (int copy = 1; copy < zoom; ++copy) {
      std::copy_n(row, image.width(), reinterpret_cast<uint32_t*>(image.scanLine(y * zoom + copy)));
    }
  }
  return image;
}

// Transparent pixels drawn as a checker of 8-pixel squares, so the shape of a cel shows.
void PaintTransparency(QImage& image, const std::vector<uint8_t>& transparency) {
  const size_t count = PixelCount(image.width(), image.height());
  if (count == 0 || transparency.size() != count) return;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint8_t* clear = transparency.data() + static_cast<size_t>(y) * image.width();
    for (int x = 0; x < image.width(); ++x) {
      if (clear[x] != 0) row[x] = ((x / 8 + y / 8) % 2 == 0) ? 0xFFFFFFFFu : 0xFFCCCCCCu;
    }
  }
}

}  // namespace

std::vector<uint8_t> TransparencyOf(const CurrentPicture& picture) {
  std::vector<uint8_t> transparency(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    transparency[i] = IsTransparentPixel(picture, picture.pixels[i]) ? 1 : 0;
  }
  return transparency;
}

std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

OpenedFile OpenShared(const QString& path) {
  Result<std::unique_ptr<ByteSource>> opened = OpenSource(LocalPath(path));
  if (!opened) return opened.failure();
  return std::shared_ptr<const ByteSource>(std::move(*opened));
}

void ResetBitmap(Bitmap32& bitmap, int32_t width, int32_t height) {
  bitmap.width = std::max(width, 0);
  bitmap.height = std::max(height, 0);
  bitmap.pixels.assign(PixelCount(bitmap.width, bitmap.height), 0u);
}

void ResizeBitmap(Bitmap32& bitmap, int32_t width, int32_t height) {
  Bitmap32 resized;
  ResetBitmap(resized, width, height);
  const int32_t rows = std::min(resized.height, bitmap.height);
  const int32_t columns = std::min(resized.width, bitmap.width);
  if (bitmap.pixels.size() >= PixelCount(bitmap.width, bitmap.height)) {
    for (int32_t y = 0; y < rows; ++y) {
      std::copy_n(bitmap.pixels.begin() + static_cast<ptrdiff_t>(y) * bitmap.width, columns,
                  resized.pixels.begin() + static_cast<ptrdiff_t>(y) * resized.width);
    }
  }
  bitmap = std::move(resized);
}

bool SaveBitmapToFile(const Bitmap32& bitmap, const QString& path) {
  return WriteBmp(bitmap, LocalPath(path));
}

// ---------------------------------------------------------------------------------------------

ImageControl::ImageControl(QWidget* parent, QSize areaAt1x)
    : QAbstractScrollArea(parent), areaAt1x_(areaAt1x) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ImageControl::Refresh() {
  // Converted when painted: a hidden control (while playing) costs nothing per frame.
  stale_ = true;
  UpdateScrollRange();
  viewport()->update();
}

QPoint ImageControl::ScrollOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ImageControl::UpdateScrollRange() {
  const QSize area = AreaSize();
  // An area the control holds whole has no scroll bars at all (at 1x a larger picture is clipped,
  // as the form's image always clipped it); a larger area scrolls in what the bars leave.
  const bool fits = area.width() <= width() && area.height() <= height();
  const Qt::ScrollBarPolicy policy = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
  if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
  const QSize visible = fits ? area : viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, area.width() - visible.width()));
  horizontalScrollBar()->setPageStep(visible.width());
  verticalScrollBar()->setRange(0, std::max(0, area.height() - visible.height()));
  verticalScrollBar()->setPageStep(visible.height());
}

void ImageControl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void ImageControl::scrollContentsBy(int, int) {
  viewport()->update();
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (stale_) {
    if (showTransparency) {
      // The checker is laid on the picture's own pixels, then enlarged with them.
      shown_ = DisplayImage(bitmap, 1);
      if (!shown_.isNull()) {
        PaintTransparency(shown_, transparency);
        if (zoom > 1) {
          shown_ =
              shown_.scaled(shown_.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
      }
    } else {
      shown_ = DisplayImage(bitmap, zoom);
    }
    stale_ = false;
  }
  QPainter painter(viewport());
  // The blank area: a rectangle one pixel beyond every edge with the default white brush, so
  // only its fill is visible.
  painter.fillRect(viewport()->rect(), Qt::white);
  const QPoint origin = -ScrollOffset();
  // The picture is clipped to the area, however large it is.
  painter.setClipRect(QRect(origin, AreaSize()));
  if (!shown_.isNull()) painter.drawImage(origin, shown_);
}

FormCanvas::FormCanvas(QWidget* parent) : QWidget(parent) {}

void FormCanvas::DrawBitmap(const Bitmap32& bitmap, int x, int y, int zoom, QRect clip) {
  // Only where the frame was and is now is painted again, not the controls around it: playing
  // repaints this many times a second.
  const QRect before = QRect(drawingAt_, drawing_.size()) & clip_;
  drawing_ = DisplayImage(bitmap, zoom);
  drawingAt_ = QPoint(x, y);
  clip_ = clip.isNull() ? rect() : clip;
  update(QRegion(before) | QRegion(QRect(drawingAt_, drawing_.size()) & clip_));
}

void FormCanvas::ClearDrawing() {
  if (drawing_.isNull()) return;
  update(QRect(drawingAt_, drawing_.size()) & clip_);
  drawing_ = QImage();
}

void FormCanvas::paintEvent(QPaintEvent*) {
  if (drawing_.isNull()) return;
  QPainter painter(this);
  painter.setClipRect(clip_);
  painter.drawImage(drawingAt_, drawing_);
}

MemoControl::MemoControl(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QString SizeText(uint64_t bytes) {
  constexpr double kKiB = 1024.0;
  if (bytes < 10000) return QStringLiteral("%1 bytes").arg(bytes);
  if (static_cast<double>(bytes) < 10000 * kKiB) {
    return QStringLiteral("%1 KiB").arg(static_cast<double>(bytes) / kKiB, 0, 'f', 1);
  }
  return QStringLiteral("%1 MiB").arg(static_cast<double>(bytes) / (kKiB * kKiB), 0, 'f', 1);
}

QStringList MemoControl::Lines() const {
  QStringList lines = toPlainText().split(u'\n');
  // The text ends with the last line's line feed; what follows it is no line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void MemoControl::AddLine(const QString& line) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // A line typed without its line feed is ended first, so the new line stands on its own.
  if (!document()->lastBlock().text().isEmpty()) cursor.insertText(QStringLiteral("\n"));
  cursor.insertText(line + u'\n');
  // The newest line is the one to read ("Cel saved as BMP." after a save): the log follows it.
  moveCursor(QTextCursor::End);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  horizontalScrollBar()->setValue(0);
}

void MemoControl::SetLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + u'\n';
  setPlainText(text);
}

void MemoControl::mouseDoubleClickEvent(QMouseEvent*) {
  if (onDoubleClick) onDoubleClick();
}

// ---------------------------------------------------------------------------------------------

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  captionPrefix_ = kCaptionPrefix;
  CreateComponents();
  CreateMenu();

  RunSaveDialog = [this]() -> std::optional<QString> {
    if (saveLogDialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = saveLogDialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
  };
  ShowToolkitError = [this](const QString& message) {
    QMessageBox::critical(this, captionPrefix_.trimmed(), message);
  };

  directory_ = QDir::currentPath();
  FillDriveBox();
  FillDirectoryList();
  FillFileList();

  // Window creation: a blank image area, no pixels, no stream, the bare caption, no "Extract".
  BlankImageArea();
  ReleaseCelPixels(viewer_.cel);
  viewer_.picture = CurrentPicture{};
  CloseStream(viewer_.stream);
  setWindowTitle(captionPrefix_);
  extractButton->setEnabled(false);

  SetZoom(SavedZoom());
  playTimer->start();
}

MainWindow::~MainWindow() {
  ResetPlayback();
  CloseStream(viewer_.stream);
}

void MainWindow::CreateComponents() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);

  clientArea = new FormCanvas(this);
  clientArea->setObjectName(QStringLiteral("clientArea"));
  clientArea->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(clientArea);

  pictureArea = new ImageControl(clientArea, QSize(320, 240));
  pictureArea->setObjectName(QStringLiteral("pictureArea"));
  pictureArea->setGeometry(8, 8, 320, 240);

  // In the gap between the picture and the log.
  statusLine = new QLabel(clientArea);
  statusLine->setObjectName(QStringLiteral("statusLine"));
  statusLine->setGeometry(8, 248, 422, 16);
  statusLine->setTextFormat(Qt::PlainText);

  logMemo = new MemoControl(clientArea);
  logMemo->setObjectName(QStringLiteral("logMemo"));
  logMemo->setGeometry(8, 264, 422, 289);
  logMemo->SetLines(MemoInitialLines());
  logMemo->onDoubleClick = [this] { LogDoubleClicked(); };

  driveBox = new QComboBox(clientArea);
  driveBox->setObjectName(QStringLiteral("driveBox"));
  driveBox->setGeometry(436, 8, 289, 19);
  connect(driveBox, &QComboBox::activated, this, [this] { DriveChanged(); });

  directoryList = new QListWidget(clientArea);
  directoryList->setObjectName(QStringLiteral("directoryList"));
  directoryList->setGeometry(436, 32, 289, 201);
  connect(directoryList, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ChangeDirectory(item->data(Qt::UserRole).toString()); });

  fileList = new QListWidget(clientArea);
  fileList->setObjectName(QStringLiteral("fileList"));
  fileList->setGeometry(436, 240, 289, 313);
  connect(fileList, &QListWidget::currentRowChanged, this, [this] { FileSelected(); });

  const auto makeButton = [this](const char* name, const char* caption, QRect place) {
    auto* button = new QPushButton(QString::fromLatin1(caption), clientArea);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Return or Enter on a focused button presses it; held down, it steps frame after frame.
    button->setAutoDefault(true);
    return button;
  };
  stepButton = makeButton("stepButton", ">", QRect(363, 8, 41, 25));
  playButton = makeButton("playButton", "->", QRect(363, 40, 41, 25));
  stopButton = makeButton("stopButton", "X", QRect(363, 72, 41, 25));
  extractButton = makeButton("extractButton", "Extract", QRect(355, 104, 57, 25));
  connect(stepButton, &QPushButton::clicked, this, [this] { StepClicked(); });
  connect(playButton, &QPushButton::clicked, this, [this] { PlayClicked(); });
  connect(stopButton, &QPushButton::clicked, this, [this] { StopClicked(); });
  connect(extractButton, &QPushButton::clicked, this, [this] { ExtractClicked(); });

  noDelayBox = new QCheckBox(QStringLiteral("NoDelay"), clientArea);
  noDelayBox->setObjectName(QStringLiteral("noDelayBox"));
  noDelayBox->setGeometry(335, 144, 59, 17);
  framesToBmpBox = new QCheckBox(QStringLiteral("Frames to BMP"), clientArea);
  framesToBmpBox->setObjectName(QStringLiteral("framesToBmpBox"));
  framesToBmpBox->setGeometry(335, 163, 97, 17);
  // The boxes keep the form's narrow widths: a small indicator close to its caption leaves the
  // captions room in the default sans-serif, which runs wider than the form's font.
  const QString compact = QStringLiteral(
      "QCheckBox { spacing: 3px; } QCheckBox::indicator { width: 11px; height: 11px; }");
  noDelayBox->setStyleSheet(compact);
  framesToBmpBox->setStyleSheet(compact);

  showTransparencyBox = new QCheckBox(QStringLiteral("Transparency"), clientArea);
  showTransparencyBox->setObjectName(QStringLiteral("showTransparencyBox"));
  showTransparencyBox->setGeometry(335, 182, 100, 17);
  showTransparencyBox->setStyleSheet(compact);
  showTransparencyBox->setToolTip(
      QStringLiteral("Shows the pixels the console does not draw as a checker pattern"));
  connect(showTransparencyBox, &QCheckBox::toggled, this, [this](bool on) {
    pictureArea->showTransparency = on;
    pictureArea->Refresh();
  });
  // Plays films and sound files without their sound.
  muteBox = new QCheckBox(QStringLiteral("Mute"), clientArea);
  muteBox->setObjectName(QStringLiteral("muteBox"));
  muteBox->setGeometry(335, 201, 97, 17);
  muteBox->setStyleSheet(compact);

  saveLogDialog = new QFileDialog(this);
  saveLogDialog->setObjectName(QStringLiteral("saveLogDialog"));
  saveLogDialog->setAcceptMode(QFileDialog::AcceptSave);
  saveLogDialog->setFileMode(QFileDialog::AnyFile);
  openDialog = new QFileDialog(this);
  openDialog->setObjectName(QStringLiteral("openDialog"));

  playTimer = new QTimer(this);
  playTimer->setObjectName(QStringLiteral("playTimer"));
  playTimer->setInterval(10);
  connect(playTimer, &QTimer::timeout, this, [this] { TimerTick(); });
}

void MainWindow::CreateMenu() {
  mainMenu = menuBar();
  mainMenu->setObjectName(QStringLiteral("mainMenu"));

  commandMenu = mainMenu->addMenu(QStringLiteral("Command"));
  commandMenu->setObjectName(QStringLiteral("commandMenu"));
  convertDirAction = commandMenu->addAction(QStringLiteral("Convert Current Dir"));
  convertDirAction->setObjectName(QStringLiteral("convertDirAction"));
  saveAction = commandMenu->addAction(QStringLiteral("Save"));
  saveAction->setObjectName(QStringLiteral("saveAction"));
  commandSeparator = commandMenu->addSeparator();
  commandSeparator->setObjectName(QStringLiteral("commandSeparator"));
  saveLogAction = commandMenu->addAction(QStringLiteral("Save Log"));
  saveLogAction->setObjectName(QStringLiteral("saveLogAction"));

  optionsMenu = mainMenu->addMenu(QStringLiteral("Options"));
  optionsMenu->setObjectName(QStringLiteral("optionsMenu"));
  CreateZoomMenu();
  helpAction = mainMenu->addAction(QStringLiteral("Help"));
  helpAction->setObjectName(QStringLiteral("helpAction"));
  aboutAction = mainMenu->addAction(QStringLiteral("About"));
  aboutAction->setObjectName(QStringLiteral("aboutAction"));

  connect(convertDirAction, &QAction::triggered, this, [this] { ConvertDirClicked(); });
  connect(saveAction, &QAction::triggered, this, [this] { SaveClicked(); });
  connect(saveLogAction, &QAction::triggered, this, [this] { SaveLogClicked(); });
  connect(helpAction, &QAction::triggered, this, [this] { HelpClicked(); });
  connect(aboutAction, &QAction::triggered, this, [this] { AboutClicked(); });
}

// ---------------------------------------------------------------------------------------------
// Browsing

bool MainWindow::OpenAt(const QString& path) {
  if (path.isEmpty()) return true;
  const bool found = OpenExisting(path);
  // The window still starts, in the current directory, and says why it is there.
  if (!found) logMemo->AddLine(path + QStringLiteral(" - no such file or directory"));
  return found;
}

bool MainWindow::OpenExisting(const QString& path) {
  std::string image;
  std::string inner;
  if (SplitDiscPath(LocalPath(path), image, inner)) {
    // IMAGE//FOLDER opens the folder; IMAGE//FOLDER/FILE opens its folder with the file selected,
    // and so does IMAGE//FOLDER/FILE//ITEM, an item of an archive inside the disc. An item of a
    // BIG archive on disk opens the archive's folder with the archive selected.
    const QString innerPath = QFile::decodeName(inner.c_str()).section(QStringLiteral("//"), 0, 0);
    const QString imagePath = QFile::decodeName(image.c_str());
    if (!EnterDisc(imagePath, innerPath)) return OpenExisting(imagePath);
    if (discFolder_ == innerPath) return true;
    EnterDisc(imagePath, innerPath.contains(u'/') ? innerPath.section(u'/', 0, -2) : QString());
    return SelectListed(innerPath.section(u'/', -1));
  }
  const QFileInfo info(path);
  if (info.isDir()) {
    ChangeDirectory(info.absoluteFilePath());
    return true;
  }
  if (!info.exists()) return false;
  ChangeDirectory(info.absolutePath());
  return SelectListed(info.fileName());
}

bool MainWindow::SelectListed(const QString& name) {
  const QList<QListWidgetItem*> found = fileList->findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  fileList->setCurrentItem(found.first());
  return true;
}

void MainWindow::FillDriveBox() {
  const QSignalBlocker quiet(driveBox);
  const QStringList drives = MountedDrives();
  driveBox->clear();
  driveBox->addItems(drives);
  driveBox->setCurrentIndex(static_cast<int>(drives.indexOf(DriveOf(directory_, drives))));
}

void MainWindow::FillDirectoryList() {
  const QSignalBlocker quiet(directoryList);
  directoryList->clear();
  const std::vector<DirectoryEntry> entries =
      disc_ ? DiscDirectoryListEntries(discImage_, discFolder_, *disc_)
            : DirectoryListEntries(directory_);
  for (const DirectoryEntry& entry : entries) {
    auto* item = new QListWidgetItem(QString(entry.depth * 2, u' ') + entry.label);
    item->setData(Qt::UserRole, entry.path);
    directoryList->addItem(item);
    if (entry.isCurrent) directoryList->setCurrentItem(item);
  }
}

void MainWindow::FillFileList() {
  const QSignalBlocker quiet(fileList);
  fileList->clear();
  fileList->addItems(disc_ ? DiscFolderFileNames(*disc_, discFolder_) : DirectoryFiles(directory_));
  fileList->setCurrentRow(-1);
}

void MainWindow::ChangeDirectory(const QString& dir) {
  std::string image;
  std::string inner;
  if (SplitDiscPath(LocalPath(dir), image, inner)) {
    EnterDisc(QFile::decodeName(image.c_str()), QFile::decodeName(inner.c_str()));
    return;
  }
  const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
  // A directory that cannot be entered leaves the lists where they were.
  if (!QDir::setCurrent(absolute)) return;
  LeaveDisc();
  directory_ = absolute;
  FillDirectoryList();
  DirectoryChanged();
}

void MainWindow::DriveChanged() {
  const QString drive = driveBox->currentText();
  if (drive.isEmpty()) return;
  // Staying on the drive keeps the directory; another drive starts at its mount point.
  const QString target = DriveOf(directory_, MountedDrives()) == drive ? directory_ : drive;
  ChangeDirectory(target);
}

void MainWindow::DirectoryChanged() {
  FillDriveBox();
  FillFileList();
  // The new list has nothing selected: the previous selection's picture and caption go, as when
  // a selection is cleared.
  FileSelected();
}

QString MainWindow::SelectedFilePath() const {
  const QListWidgetItem* item = fileList->currentItem();
  if (item == nullptr || fileList->currentRow() < 0) return {};
  return ListedFilePath(item->text());
}

QString MainWindow::ListedFilePath(const QString& name) const {
  if (!disc_) return QDir(directory_).filePath(name);
  return discImage_ + QStringLiteral("//") +
         (discFolder_.isEmpty() ? name : discFolder_ + u'/' + name);
}

QString MainWindow::OutputName(const QString& path) {
  return QFile::decodeName(OutputPathFor(LocalPath(path), "").c_str());
}

bool MainWindow::EnterDisc(const QString& image, const QString& folder,
                           std::shared_ptr<const DiscImage> opened) {
  const QString absolute = QFileInfo(image).absoluteFilePath();
  if (!disc_ || discImage_ != absolute) {
    if (!opened) {
      Result<std::shared_ptr<const DiscImage>> disc = OpenDiscImage(LocalPath(absolute));
      if (!disc) return false;
      opened = std::move(*disc);
    }
    disc_ = std::move(opened);
    discImage_ = absolute;
    for (const std::string& problem : disc_->problems()) {
      logMemo->AddLine(QFileInfo(absolute).fileName() + QStringLiteral(": ") +
                       QString::fromStdString(problem));
    }
  }
  const DiscEntry* entry = folder.isEmpty() ? nullptr : disc_->find(folder.toStdString());
  discFolder_ = entry != nullptr && entry->directory ? folder : QString();
  directory_ = QFileInfo(absolute).absolutePath();
  QDir::setCurrent(directory_);
  FillDirectoryList();
  DirectoryChanged();
  // The disc as a whole is what "Extract" unpacks while its folders are shown.
  extractButton->setEnabled(true);
  return true;
}

void MainWindow::LeaveDisc() {
  disc_.reset();
  discImage_.clear();
  discFolder_.clear();
}

void MainWindow::BlankImageArea() {
  pictureArea->Refresh();
}

void MainWindow::FileSelected() {
  frameFileCounter = 0;
  const QString fileName = SelectedFilePath();
  setWindowTitle(captionPrefix_ + fileName);
  ResetBitmap(pictureArea->bitmap, 0, 0);
  BlankImageArea();
  if (fileName.isEmpty()) {
    // Nothing selected: what the last selection opened goes too, so that ">" and "->" cannot
    // bring back a picture of a file no longer selected.
    ReleaseShownFile();
    return;
  }
  // The file is opened once: as a disc image, which opens like a folder (the caption keeps naming
  // it while its folders are shown), else for the archive probe, the loaders and the player.
  OpenedFile opened = Failure{};
  if (disc_) {
    opened = OpenShared(fileName);
  } else {
    Result<OpenedImageFile> image = OpenImageFile(LocalPath(fileName));
    if (image && image->disc) {
      EnterDisc(fileName, QString(), image->disc);
      setWindowTitle(captionPrefix_ + fileName);
      return;
    }
    opened = image ? OpenedFile(image->file) : OpenedFile(image.failure());
  }
  ResetBigArchive(viewer_.archive);
  if (opened) {
    ReadBigArchive(viewer_.archive, **opened, QFileInfo(fileName).fileName().toStdString());
  }
  extractButton->setEnabled(viewer_.archive.ready || disc_ != nullptr);
  ShowSelected(fileName, opened, true);
}

void MainWindow::ShowSelected(const QString& fileName, const OpenedFile& opened,
                              bool sayWhenNothing) {
  if (ShowFile(fileName, opened) == 0) return;
  // A file that shows no picture may be a sound: its waveform is shown, "->" plays it.
  if (opened && ShowSoundFile(fileName, *opened) != SoundFileResult::NotSound) return;
  if (viewer_.archive.ready) {
    status_ = {QStringLiteral("BIG archive"), SizeOf(fileName), {}, {}};
    ShowStatus();
    return;
  }
  if (!sayWhenNothing) return;
  const QString name = QFileInfo(fileName).fileName();
  logMemo->AddLine(name + (lastShown_.celUnsupportedDepth
                               ? QStringLiteral(" - a cel of an unsupported depth, not shown")
                               : QStringLiteral(" - no 3DO picture, film, sound or archive")));
}

void MainWindow::ReleaseShownFile() {
  ResetPlayback();
  CloseStream(viewer_.stream);
  pictureArea->transparency.clear();
  status_ = {};
  ShowStatus();
}

int MainWindow::ShowFile(const QString& path) {
  return ShowFile(path, OpenShared(path));
}

int MainWindow::ShowFile(const QString& path, const OpenedFile& opened) {
  ResetPlayback();
  lastShown_ = ShowSource(viewer_, opened);
  const ShowResult& shown = lastShown_;
  // A film plays on from the frame the viewer's walk decoded.
  if (viewer_.stream.open) player_.OpenFilm(viewer_.stream, viewer_.picture, LocalPath(path));
  // Files of many cels and streams that carry pictures step and play as animations; a stream
  // that carries pictures and no film shows its first picture.
  bool animated = false;
  if (opened && (shown.kind == ShownKind::Cel || !shown.shown())) {
    Result<Media> media = Media::Open(*opened, LocalPath(path));
    animated = media && player_.Open(std::move(*media), viewer_.picture);
  }
  if (!shown.shown() && !animated) {
    status_ = {};
    ShowStatus();
    return 1;
  }
  const CurrentPicture& picture = viewer_.picture;
  ResetBitmap(pictureArea->bitmap, picture.width, picture.height);
  ResetBitmap(workBitmap, picture.width, picture.height);
  CopyPictureInto(pictureArea->bitmap);
  pictureArea->transparency = TransparencyOf(picture);
  pictureArea->Refresh();
  QString kind = QString::fromLatin1(ShownKindName(shown.kind));
  if (player_.kind() == FramePlayer::Kind::CelFile) kind = QStringLiteral("cel animation");
  if (player_.kind() == FramePlayer::Kind::CarriedPictures) kind = QStringLiteral("stream");
  status_ = {kind, SizeOf(path), QSize(picture.width, picture.height), {}};
  ShowStatus();
  return 0;
}

std::optional<uint64_t> MainWindow::SizeOf(const QString& path) const {
  std::string image;
  std::string inner;
  if (disc_ && SplitDiscPath(LocalPath(path), image, inner)) {
    const DiscEntry* entry = disc_->find(inner);
    if (entry == nullptr || entry->directory) return std::nullopt;
    return entry->byteCount;
  }
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  return static_cast<uint64_t>(info.size());
}

QString MainWindow::StatusText() const {
  if (status_.kind.isEmpty()) return {};
  QStringList parts{status_.kind};
  if (status_.size) parts.append(SizeText(*status_.size));
  if (status_.dimensions.isValid()) {
    parts.append(
        QStringLiteral("%1 x %2").arg(status_.dimensions.width()).arg(status_.dimensions.height()));
  }
  if (!status_.detail.isEmpty()) parts.append(status_.detail);
  const QString playing = PlayingStatus();
  if (!playing.isEmpty()) parts.append(playing);
  return parts.join(QStringLiteral(", "));
}

void MainWindow::ShowStatus() {
  const QString text = StatusText();
  // Set only when it changes: playing asks for it on every frame.
  if (statusLine->text() != text) statusLine->setText(text);
}

void MainWindow::ExtractClicked() {
  const QString fileName = SelectedFilePath();
  if (disc_ && !viewer_.archive.ready) {
    const DiscExtractSummary summary =
        ExtractDisc(*disc_, DiscExtractFolder(LocalPath(discImage_)));
    logMemo->AddLine(QStringLiteral("%1 files extracted to %2")
                         .arg(summary.filesWritten)
                         .arg(QFile::decodeName(summary.folder.c_str())));
    for (const std::string& failure : summary.failures) {
      logMemo->AddLine(QString::fromStdString(failure));
    }
    return;
  }
  if (fileName.isEmpty()) return;
  ExtractBigArchive(viewer_.archive, LocalPath(fileName));
  // The new "ext_" folder shows among the subdirectories.
  FillDirectoryList();
}

// ---------------------------------------------------------------------------------------------
// Menu commands

void MainWindow::ReportCannotCreate(const QString& path) {
  if (!ShowToolkitError) return;
  ShowToolkitError(QStringLiteral("Cannot create file \"%1\".")
                       .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

bool MainWindow::SaveOrReport(const Bitmap32& bitmap, const QString& path) {
  if (SaveBitmapToFile(bitmap, path)) return true;
  ReportCannotCreate(path);
  return false;
}

void MainWindow::SaveClicked() {
  ResizeBitmap(pictureArea->bitmap, viewer_.picture.width, viewer_.picture.height);
  if (!SaveOrReport(pictureArea->bitmap, OutputName(SelectedFilePath() + QStringLiteral(".bmp")))) {
    return;
  }
  logMemo->AddLine(QStringLiteral("Cel saved as BMP."));
}

void MainWindow::ConvertDirClicked() {
  QStringList names;
  for (int i = 0; i < fileList->count(); ++i) names.append(fileList->item(i)->text());
  for (const QString& name : names) {
    // On disk the names are taken in the current directory, as the list shows them.
    const QString path = disc_ ? ListedFilePath(name) : name;
    if (ShowFile(path) != 0) continue;
    if (!SaveOrReport(pictureArea->bitmap, OutputName(path + QStringLiteral(".bmp")))) break;
    logMemo->AddLine(name + QStringLiteral(" - Cel saved as BMP."));
  }
  // The picture area shows the selected file again, not the last one converted; the caption and
  // the frame file numbers never left it.
  ResetBitmap(pictureArea->bitmap, 0, 0);
  BlankImageArea();
  const QString selected = SelectedFilePath();
  if (selected.isEmpty()) {
    ReleaseShownFile();
  } else {
    ShowSelected(selected, OpenShared(selected), false);
  }
}

void MainWindow::SaveLogClicked() {
  const std::optional<QString> chosen = RunSaveDialog ? RunSaveDialog() : std::nullopt;
  if (!chosen || chosen->isEmpty()) return;
  QString text;
  for (const QString& line : logMemo->Lines()) text += line + QStringLiteral("\r\n");
  const QByteArray bytes = text.toUtf8();
  const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      static_cast<size_t>(bytes.size()));
  if (!WriteFileAtomically(LocalPath(*chosen), span)) ReportCannotCreate(*chosen);
}

void MainWindow::LogDoubleClicked() {
  logMemo->clear();
}

void MainWindow::HelpClicked() {
  logMemo->clear();
  for (const QString& line : HelpLines()) logMemo->AddLine(line);
}

void MainWindow::AboutClicked() {
  logMemo->clear();
  for (const QString& line : AboutLines(captionPrefix_)) logMemo->AddLine(line);
}

}  // namespace lanternfish
