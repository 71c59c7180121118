/*
 * Builds and drives the viewer's main window in Qt: a fixed-size canvas holding a picture control,
 * a log memo, drive, directory and file lists, four buttons, check boxes, menus and a 10 ms timer.
 * Choosing a file runs FileListBox1Change, which either enters a disc image as if it were a
 * folder, or probes the file as a BIG archive and shows it through the shared viewer state,
 * falling back to a sound waveform. Pictures go from viewer_.picture into Image1's Bitmap32 and
 * transparency mask, and are turned into a QImage only when painted. The browsing fields
 * directory_, disc_, discImage_ and discFolder_ decide whether the lists and file paths refer to
 * the local disk or to "IMAGE//FOLDER/NAME" paths inside a disc.
 */
#include "app/unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

// The central canvas is fixed at this size, and every control below is placed at absolute
// coordinates inside it.
constexpr int kClientWidth = 733;
constexpr int kClientHeight = 564;

// Any side of zero or less gives 0, so callers can reject empty or negative bitmaps before
// indexing. The product is taken in size_t, so 65536 x 65536 does not overflow int.
size_t PixelCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The bitmap as the screen shows it, each pixel a square of zoom x zoom: the marker byte is not
// part of the colour, so a transparent cel pixel (0xFF000000) shows black.
QImage DisplayImage(const Bitmap32& bitmap, int zoom) {
  const size_t count = PixelCount(bitmap.width, bitmap.height);
  // A null image results when the bitmap is empty, when it holds fewer pixels than width*height,
  // or when zoom is below 1. For example, a 4x3 bitmap with only 11 pixels shows nothing.
  if (count == 0 || bitmap.pixels.size() < count || zoom < 1) return {};
  QImage image(bitmap.width * zoom, bitmap.height * zoom, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint32_t* source = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
    // Only every zoom-th scanline is built pixel by pixel. At zoom 3, bitmap row y fills scanline
    // 3y with each pixel written three times, and scanlines 3y+1 and 3y+2 are copied from it.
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
  // Does nothing unless the mask has exactly one byte per image pixel, so it has to be applied to
  // the unzoomed image.
  const size_t count = PixelCount(image.width(), image.height());
  if (count == 0 || transparency.size() != count) return;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint8_t* clear = transparency.data() + static_cast<size_t>(y) * image.width();
    for (int x = 0; x < image.width(); ++x) {
      // The parity of (x/8 + y/8) picks the square's colour. Pixel (10,3) lies in square (1,0),
      // which is odd, so it turns light grey; pixel (3,3) lies in square (0,0) and turns white.
      if (clear[x] != 0) row[x] = ((x / 8 + y / 8) % 2 == 0) ? 0xFFFFFFFFu : 0xFFCCCCCCu;
    }
  }
}

}  // namespace

// One byte per picture pixel, in pixel order, set to 1 wherever IsTransparentPixel holds.
// ImageControl uses the mask only when its size matches the image being shown.
std::vector<uint8_t> TransparencyOf(const CurrentPicture& picture) {
  std::vector<uint8_t> transparency(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    transparency[i] = IsTransparentPixel(picture, picture.pixels[i]) ? 1 : 0;
  }
  return transparency;
}

// QFile::encodeName gives the path in the local 8-bit file-name encoding, which is the form the
// std::string-based file and format functions receive.
std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Negative sizes clamp to 0 and leave an empty pixel vector; otherwise every pixel is set to 0.
void ResetBitmap(Bitmap32& bitmap, int32_t width, int32_t height) {
  bitmap.width = std::max(width, 0);
  bitmap.height = std::max(height, 0);
  bitmap.pixels.assign(PixelCount(bitmap.width, bitmap.height), 0u);
}

// Keeps the top-left overlap of the old and new sizes and fills the rest with 0. Resizing 4x4 to
// 2x6 copies 2 columns from each of the 4 old rows. An old pixel vector shorter than its stated
// size is not copied at all.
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

// Returns WriteBmp's result unchanged; reporting a failure is left to the caller.
bool SaveBitmapToFile(const Bitmap32& bitmap, const QString& path) {
  return WriteBmp(bitmap, LocalPath(path));
}

// ---------------------------------------------------------------------------------------------

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {}

void ImageControl::Refresh() {
  // Converted when painted: a hidden control (while playing) costs nothing per frame.
  stale_ = true;
  update();
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (stale_) {
    if (showTransparency) {
      // The checker is laid on the picture's own pixels, then enlarged with them.
      shown_ = DisplayImage(bitmap, 1);
      if (!shown_.isNull()) {
        PaintTransparency(shown_, transparency);
        if (zoom > 1) {
          // FastTransformation scales by nearest neighbour, so each pixel becomes a solid zoom x
          // zoom square, the same as DisplayImage draws without the checker.
          shown_ =
              shown_.scaled(shown_.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
      }
    } else {
      shown_ = DisplayImage(bitmap, zoom);
    }
    // The converted image is reused by every repaint, for example after the window is uncovered,
    // until the next Refresh marks it stale.
    stale_ = false;
  }
  QPainter painter(this);
  // The blank area: a rectangle one pixel beyond every edge with the default white brush, so
  // only its fill is visible.
  painter.fillRect(rect(), Qt::white);
  // A null image, from an empty bitmap, leaves only the white area.
  if (!shown_.isNull()) painter.drawImage(QPoint(0, 0), shown_);
}

FormCanvas::FormCanvas(QWidget* parent) : QWidget(parent) {}

void FormCanvas::DrawBitmap(const Bitmap32& bitmap, int x, int y, int zoom) {
  // Only where the frame was and is now is painted again, not the controls around it: playing
  // repaints this many times a second.
  const QRect before(drawingAt_, drawing_.size());
  // A zoom below 1 or an empty bitmap makes drawing_ null. The new rectangle is then empty, and
  // only the old one is repainted.
  drawing_ = DisplayImage(bitmap, zoom);
  drawingAt_ = QPoint(x, y);
  update(QRegion(before) | QRegion(QRect(drawingAt_, drawing_.size())));
}

void FormCanvas::ClearDrawing() {
  if (drawing_.isNull()) return;
  // The old rectangle is queued for repainting while drawing_ still holds its size; once the image
  // is cleared, paintEvent draws nothing there.
  update(QRect(drawingAt_, drawing_.size()));
  drawing_ = QImage();
}

void FormCanvas::paintEvent(QPaintEvent*) {
  // Only the frame is drawn here; the child controls paint themselves.
  if (drawing_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(drawingAt_, drawing_);
}

MemoControl::MemoControl(QWidget* parent) : QPlainTextEdit(parent) {
  // With no wrapping and both scroll bars always shown, long log lines stay on one row and scroll
  // sideways.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QStringList MemoControl::Lines() const {
  // For the text "a\nb\n" the split gives ["a","b",""] and the trailing entry is dropped, leaving
  // 2 lines. An empty memo gives [""], which becomes an empty list.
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
}

void MemoControl::SetLines(const QStringList& lines) {
  QString text;
  // Each line ends in a line feed, the same form AddLine produces, so Lines() gives back exactly
  // the list that was set.
  for (const QString& line : lines) text += line + u'\n';
  setPlainText(text);
}

void MemoControl::mouseDoubleClickEvent(QMouseEvent*) {
  // The base handler is not called, so a double click selects no word and only runs the callback,
  // which the form uses to clear the memo.
  if (onDoubleClick) onDoubleClick();
}

// ---------------------------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  captionPrefix_ = kCaptionPrefix;
  // Order matters here: the components and the menu must exist before the callbacks, the list
  // filling and SetZoom use them.
  CreateComponents();
  CreateMenu();

  // The save dialog and the error box are reached through these callable members. The commands
  // check that one is set before calling it, and a cancelled or empty choice gives nullopt.
  RunSaveDialog = [this]() -> std::optional<QString> {
    if (SaveDialog1->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
  };
  ShowToolkitError = [this](const QString& message) {
    QMessageBox::critical(this, captionPrefix_.trimmed(), message);
  };

  // Browsing starts in the process's current directory.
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
  Button4->setEnabled(false);

  SetZoom(SavedZoom());
  // The timer starts only once everything it drives has been set up, and Timer1Timer then runs on
  // each 10 ms tick.
  Timer1->start();
}

TForm1::~TForm1() {
  ResetPlayback();
  CloseStream(viewer_.stream);
}

void TForm1::CreateComponents() {
  // An 11-pixel sans-serif font for the whole form fits the small fixed control sizes below.
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);

  ClientArea = new FormCanvas(this);
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  ClientArea->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(ClientArea);

  Image1 = new ImageControl(ClientArea);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 320, 240);

  Memo1 = new MemoControl(ClientArea);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 264, 422, 289);
  Memo1->SetLines(MemoInitialLines());
  Memo1->onDoubleClick = [this] { Memo1DblClick(); };

  DriveComboBox1 = new QComboBox(ClientArea);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  DriveComboBox1->setGeometry(436, 8, 289, 19);
  // activated fires only on a user's choice, so filling the box from code does not change the
  // directory.
  connect(DriveComboBox1, &QComboBox::activated, this, [this] { DriveComboBox1Change(); });

  DirectoryListBox1 = new QListWidget(ClientArea);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  DirectoryListBox1->setGeometry(436, 32, 289, 201);
  connect(DirectoryListBox1, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ChangeDirectory(item->data(Qt::UserRole).toString()); });

  FileListBox1 = new QListWidget(ClientArea);
  FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1->setGeometry(436, 240, 289, 313);
  // Selecting a row opens the file. FillFileList blocks this signal and sets row -1, so refilling
  // the list opens nothing.
  connect(FileListBox1, &QListWidget::currentRowChanged, this, [this] { FileListBox1Change(); });

  const auto makeButton = [this](const char* name, const char* caption, QRect place) {
    auto* button = new QPushButton(QString::fromLatin1(caption), ClientArea);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Return or Enter on a focused button presses it; held down, it steps frame after frame.
    button->setAutoDefault(true);
    return button;
  };
  Button1 = makeButton("Button1", ">", QRect(363, 8, 41, 25));
  Button2 = makeButton("Button2", "->", QRect(363, 40, 41, 25));
  Button3 = makeButton("Button3", "X", QRect(363, 72, 41, 25));
  Button4 = makeButton("Button4", "Extract", QRect(355, 104, 57, 25));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

  NoDelay = new QCheckBox(QStringLiteral("NoDelay"), ClientArea);
  NoDelay->setObjectName(QStringLiteral("NoDelay"));
  NoDelay->setGeometry(335, 144, 59, 17);
  Frame2BMP = new QCheckBox(QStringLiteral("Frames to BMP"), ClientArea);
  Frame2BMP->setObjectName(QStringLiteral("Frame2BMP"));
  Frame2BMP->setGeometry(335, 163, 97, 17);
  // The boxes keep the form's narrow widths: a small indicator close to its caption leaves the
  // captions room in the default sans-serif, which runs wider than the form's font.
  const QString compact = QStringLiteral(
      "QCheckBox { spacing: 3px; } QCheckBox::indicator { width: 11px; height: 11px; }");
  NoDelay->setStyleSheet(compact);
  Frame2BMP->setStyleSheet(compact);

  ShowTransparency = new QCheckBox(QStringLiteral("Show transparency"), ClientArea);
  ShowTransparency->setObjectName(QStringLiteral("ShowTransparency"));
  ShowTransparency->setGeometry(335, 182, 100, 17);
  ShowTransparency->setStyleSheet(compact);
  connect(ShowTransparency, &QCheckBox::toggled, this, [this](bool on) {
    Image1->showTransparency = on;
    Image1->Refresh();
  });
  // Plays films and sound files without their sound.
  Mute = new QCheckBox(QStringLiteral("Mute"), ClientArea);
  Mute->setObjectName(QStringLiteral("Mute"));
  Mute->setGeometry(335, 201, 97, 17);
  Mute->setStyleSheet(compact);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // The timer fires every 10 ms.
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TForm1::CreateMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

  Command1 = MainMenu1->addMenu(QStringLiteral("Command"));
  Command1->setObjectName(QStringLiteral("Command1"));
  ConvertCurrentDir1 = Command1->addAction(QStringLiteral("Convert Current Dir"));
  ConvertCurrentDir1->setObjectName(QStringLiteral("ConvertCurrentDir1"));
  Save1 = Command1->addAction(QStringLiteral("Save"));
  Save1->setObjectName(QStringLiteral("Save1"));
  N1 = Command1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  SaveLog1 = Command1->addAction(QStringLiteral("Save Log"));
  SaveLog1->setObjectName(QStringLiteral("SaveLog1"));

  About1 = MainMenu1->addMenu(QStringLiteral("Options"));
  About1->setObjectName(QStringLiteral("About1"));
  CreateZoomMenu();
  Help1 = MainMenu1->addAction(QStringLiteral("Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  About2 = MainMenu1->addAction(QStringLiteral("About"));
  About2->setObjectName(QStringLiteral("About2"));

  connect(ConvertCurrentDir1, &QAction::triggered, this, [this] { ConvertCurrentDir1Click(); });
  connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
  connect(SaveLog1, &QAction::triggered, this, [this] { SaveLog1Click(); });
  connect(Help1, &QAction::triggered, this, [this] { Help1Click(); });
  connect(About2, &QAction::triggered, this, [this] { About2Click(); });
}

// ---------------------------------------------------------------------------------------------
// Browsing

void TForm1::OpenAt(const QString& path) {
  if (path.isEmpty()) return;
  std::string image;
  std::string inner;
  // A path that contains a disc part is split into the image file and the path inside the image.
  if (SplitDiscPath(LocalPath(path), image, inner)) {
    // IMAGE//FOLDER opens the folder; IMAGE//FOLDER/FILE opens its folder with the file selected,
    // and so does IMAGE//FOLDER/FILE//ITEM, an item of an archive inside the disc. An item of a
    // BIG archive on disk opens the archive's folder with the archive selected.
    const QString innerPath = QFile::decodeName(inner.c_str()).section(QStringLiteral("//"), 0, 0);
    const QString imagePath = QFile::decodeName(image.c_str());
    if (!EnterDisc(imagePath, innerPath)) {
      // If the image cannot be opened as a disc, it is treated as an ordinary file on disk, which
      // selects it within its directory.
      OpenAt(imagePath);
      return;
    }
    // The first EnterDisc uses the full inner path. If that path names a folder, discFolder_ now
    // equals it and nothing more is needed; otherwise discFolder_ was cleared and the path names a
    // file.
    if (discFolder_ == innerPath) return;
    // The disc is re-entered at the file's parent folder: "A/B/C.cel" opens "A/B", and a bare
    // "C.cel" opens the root.
    EnterDisc(imagePath, innerPath.contains(u'/') ? innerPath.section(u'/', 0, -2) : QString());
    const QList<QListWidgetItem*> found =
        FileListBox1->findItems(innerPath.section(u'/', -1), Qt::MatchExactly);
    if (!found.isEmpty()) FileListBox1->setCurrentItem(found.first());
    return;
  }
  const QFileInfo info(path);
  if (info.isDir()) {
    ChangeDirectory(info.absoluteFilePath());
    return;
  }
  // A path that does not exist is ignored.
  if (!info.exists()) return;
  ChangeDirectory(info.absolutePath());
  const QList<QListWidgetItem*> found = FileListBox1->findItems(info.fileName(), Qt::MatchExactly);
  if (!found.isEmpty()) FileListBox1->setCurrentItem(found.first());
}

void TForm1::FillDriveBox() {
  const QSignalBlocker quiet(DriveComboBox1);
  const QStringList drives = MountedDrives();
  DriveComboBox1->clear();
  DriveComboBox1->addItems(drives);
  // indexOf returns -1 when DriveOf matches no listed drive, and then no drive is selected.
  DriveComboBox1->setCurrentIndex(static_cast<int>(drives.indexOf(DriveOf(directory_, drives))));
}

void TForm1::FillDirectoryList() {
  const QSignalBlocker quiet(DirectoryListBox1);
  DirectoryListBox1->clear();
  const std::vector<DirectoryEntry> entries =
      disc_ ? DiscDirectoryListEntries(discImage_, discFolder_, *disc_)
            : DirectoryListEntries(directory_);
  for (const DirectoryEntry& entry : entries) {
    // Each depth level indents the label by two blanks, so depth 3 gives six blanks.
    auto* item = new QListWidgetItem(QString(entry.depth * 2, u' ') + entry.label);
    item->setData(Qt::UserRole, entry.path);
    DirectoryListBox1->addItem(item);
    if (entry.isCurrent) DirectoryListBox1->setCurrentItem(item);
  }
}

void TForm1::FillFileList() {
  const QSignalBlocker quiet(FileListBox1);
  FileListBox1->clear();
  FileListBox1->addItems(disc_ ? DiscFolderFileNames(*disc_, discFolder_)
                               : DirectoryFiles(directory_));
  FileListBox1->setCurrentRow(-1);
}

void TForm1::ChangeDirectory(const QString& dir) {
  std::string image;
  std::string inner;
  // Directory items inside a disc carry disc paths, so they go to EnterDisc instead of the file
  // system.
  if (SplitDiscPath(LocalPath(dir), image, inner)) {
    EnterDisc(QFile::decodeName(image.c_str()), QFile::decodeName(inner.c_str()));
    return;
  }
  const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
  // A directory that cannot be entered leaves the lists where they were.
  if (!QDir::setCurrent(absolute)) return;
  // The disc is left only after the new directory was entered, so a failed change keeps the disc
  // open.
  LeaveDisc();
  directory_ = absolute;
  FillDirectoryList();
  DirectoryListBox1Change();
}

void TForm1::DriveComboBox1Change() {
  const QString drive = DriveComboBox1->currentText();
  if (drive.isEmpty()) return;
  // Staying on the drive keeps the directory; another drive starts at its mount point.
  const QString target = DriveOf(directory_, MountedDrives()) == drive ? directory_ : drive;
  ChangeDirectory(target);
}

void TForm1::DirectoryListBox1Change() {
  FillDriveBox();
  FillFileList();
}

// Returns empty when no row is selected. The list shows bare names, which ListedFilePath turns
// into full paths.
QString TForm1::FileListBox1FileName() const {
  const QListWidgetItem* item = FileListBox1->currentItem();
  if (item == nullptr || FileListBox1->currentRow() < 0) return {};
  return ListedFilePath(item->text());
}

QString TForm1::ListedFilePath(const QString& name) const {
  // With image "/x/g.iso", folder "Art" and name "a.cel", the result is "/x/g.iso//Art/a.cel"; in
  // the disc's root it is "/x/g.iso//a.cel".
  if (!disc_) return QDir(directory_).filePath(name);
  return discImage_ + QStringLiteral("//") +
         (discFolder_.isEmpty() ? name : discFolder_ + u'/' + name);
}

QString TForm1::OutputName(const QString& path) {
  return QFile::decodeName(OutputPathFor(LocalPath(path), "").c_str());
}

bool TForm1::EnterDisc(const QString& image, const QString& folder) {
  const QString absolute = QFileInfo(image).absoluteFilePath();
  // The image is opened only when no disc is open or a different image is named; re-entering the
  // same image only changes the folder, and the image's problems are logged once, when it opens.
  if (!disc_ || discImage_ != absolute) {
    Result<std::shared_ptr<const DiscImage>> disc = OpenDiscImage(LocalPath(absolute));
    if (!disc) return false;
    disc_ = std::move(*disc);
    discImage_ = absolute;
    for (const std::string& problem : disc_->problems()) {
      Memo1->AddLine(QFileInfo(absolute).fileName() + QStringLiteral(": ") +
                     QString::fromStdString(problem));
    }
  }
  const DiscEntry* entry = folder.isEmpty() ? nullptr : disc_->find(folder.toStdString());
  // A folder that is missing or names a file falls back to the disc's root, which is the empty
  // string.
  discFolder_ = entry != nullptr && entry->directory ? folder : QString();
  // directory_ remains the real directory that holds the image, so the drive box and a later
  // directory change start from there.
  directory_ = QFileInfo(absolute).absolutePath();
  QDir::setCurrent(directory_);
  FillDirectoryList();
  DirectoryListBox1Change();
  // The disc as a whole is what "Extract" unpacks while its folders are shown.
  Button4->setEnabled(true);
  return true;
}

void TForm1::LeaveDisc() {
  disc_.reset();
  discImage_.clear();
  discFolder_.clear();
}

void TForm1::BlankImageArea() {
  Image1->Refresh();
}

void TForm1::FileListBox1Change() {
  // The frame counter and caption are reset for every new selection, including a selection of
  // nothing.
  FrameFileCounter = 0;
  const QString fileName = FileListBox1FileName();
  setWindowTitle(captionPrefix_ + fileName);
  // The old picture is cleared before anything is tried, so a file that shows nothing leaves a
  // blank area.
  ResetBitmap(Image1->bitmap, 0, 0);
  BlankImageArea();
  if (fileName.isEmpty()) return;
  // A disc image opens like a folder.
  if (!disc_ && EnterDisc(fileName, QString())) return;
  // The archive state is reset and probed for every file, so "Extract" follows the current
  // selection. Inside a disc the button stays enabled for the disc as a whole.
  ResetBigArchive(viewer_.archive);
  ProbeBigArchive(viewer_.archive, LocalPath(fileName));
  Button4->setEnabled(viewer_.archive.ready || disc_ != nullptr);
  // A file that shows no picture may be a sound: its waveform is shown, "->" plays it.
  if (ShowFile(fileName) != 0) ShowSoundFile(fileName);
}

int TForm1::ShowFile(const QString& path) {
  // Returns 0 when a picture or animation is shown and 1 when nothing is; ConvertCurrentDir1Click
  // and FileListBox1Change rely on that value.
  ResetPlayback();
  const ShowResult shown = lanternfish::ShowFile(viewer_, LocalPath(path));
  // Files of many cels and streams that carry pictures step and play as animations; a stream
  // that carries pictures and no film shows its first picture.
  const bool animated = (shown.kind == ShownKind::Cel || !shown.shown()) &&
                        animation_.Open(LocalPath(path), viewer_.picture);
  if (!shown.shown() && !animated) return 1;
  shownPath_ = path;
  animationPlay_.delay = animation_.delayTicks();
  const CurrentPicture& picture = viewer_.picture;
  // Both bitmaps are sized to the new picture before its pixels are copied in, and the mask is
  // rebuilt to match it.
  ResetBitmap(Image1->bitmap, picture.width, picture.height);
  ResetBitmap(WorkBitmap, picture.width, picture.height);
  CopyPictureInto(Image1->bitmap);
  Image1->transparency = TransparencyOf(picture);
  Image1->Refresh();
  return 0;
}

void TForm1::Button4Click() {
  const QString fileName = FileListBox1FileName();
  // The whole disc is extracted unless the selected file inside it is itself a ready BIG archive.
  if (disc_ && !viewer_.archive.ready) {
    const DiscExtractSummary summary =
        ExtractDisc(*disc_, DiscExtractFolder(LocalPath(discImage_)));
    Memo1->AddLine(QStringLiteral("%1 files extracted to %2")
                       .arg(summary.filesWritten)
                       .arg(QFile::decodeName(summary.folder.c_str())));
    for (const std::string& failure : summary.failures) {
      Memo1->AddLine(QString::fromStdString(failure));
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

void TForm1::ReportCannotCreate(const QString& path) {
  // When no callback is set, a failure goes unreported.
  if (!ShowToolkitError) return;
  ShowToolkitError(QStringLiteral("Cannot create file \"%1\".")
                       .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

bool TForm1::SaveOrReport(const Bitmap32& bitmap, const QString& path) {
  if (SaveBitmapToFile(bitmap, path)) return true;
  ReportCannotCreate(path);
  return false;
}

void TForm1::Save1Click() {
  // The bitmap is brought to the current picture's size, keeping its top-left pixels and padding
  // with 0, before it is written.
  ResizeBitmap(Image1->bitmap, viewer_.picture.width, viewer_.picture.height);
  // The target name is OutputName of the listed path with ".bmp" added. A failed write returns
  // before the memo line is added.
  if (!SaveOrReport(Image1->bitmap, OutputName(FileListBox1FileName() + QStringLiteral(".bmp")))) {
    return;
  }
  Memo1->AddLine(QStringLiteral("Cel saved as BMP."));
}

void TForm1::ConvertCurrentDir1Click() {
  QStringList names;
  for (int i = 0; i < FileListBox1->count(); ++i) names.append(FileListBox1->item(i)->text());
  for (const QString& name : names) {
    // On disk the names are taken in the current directory, as the list shows them.
    const QString path = disc_ ? ListedFilePath(name) : name;
    // Files that show nothing are skipped. The first failed save shows its error and ends the
    // whole run.
    if (ShowFile(path) != 0) continue;
    if (!SaveOrReport(Image1->bitmap, OutputName(path + QStringLiteral(".bmp")))) return;
    Memo1->AddLine(name + QStringLiteral(" - Cel saved as BMP."));
  }
}

void TForm1::SaveLog1Click() {
  const std::optional<QString> chosen = RunSaveDialog ? RunSaveDialog() : std::nullopt;
  if (!chosen || chosen->isEmpty()) return;
  QString text;
  // Lines end in CR LF and the text is encoded as UTF-8.
  for (const QString& line : Memo1->Lines()) text += line + QStringLiteral("\r\n");
  const QByteArray bytes = text.toUtf8();
  const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      static_cast<size_t>(bytes.size()));
  // The error box names the chosen path whenever the write fails.
  if (!WriteFileAtomically(LocalPath(*chosen), span)) ReportCannotCreate(*chosen);
}

void TForm1::Memo1DblClick() {
  // Clears the whole memo, including its first lines and any logged messages.
  Memo1->clear();
}

void TForm1::Help1Click() {
  // The memo is cleared first, so the help lines replace the log instead of following it.
  Memo1->clear();
  for (const QString& line : HelpLines()) Memo1->AddLine(line);
}

void TForm1::About2Click() {
  // As with Help, the About lines replace whatever the memo held.
  Memo1->clear();
  for (const QString& line : AboutLines(captionPrefix_)) Memo1->AddLine(line);
}

}  // namespace lanternfish
