// The viewer's one window, MainWindow: browsing controls, the picture, stream playback, the menu
// commands and the log memo, over the Qt-free loaders of formats/, stream/, archive/ and show/.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_player.h"
#include "app/playback_sound.h"
#include "app/sound_output.h"
#include "disc/opera_disc.h"
#include "formats/picture.h"
#include "show/show_file.h"

class QAction;
class QResizeEvent;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace lanternfish {

// A path as the system's file functions take it.
std::string LocalPath(const QString& path);
// A selected file's bytes, opened once for everything that looks at it, or why they cannot be had.
using OpenedFile = Result<std::shared_ptr<const ByteSource>>;
// The file at the path on disk, inside a disc or inside an archive.
OpenedFile OpenShared(const QString& path);
// One entry per picture pixel, non-zero where the console would not draw it.
std::vector<uint8_t> TransparencyOf(const CurrentPicture& picture);
// Gives the bitmap a new size and drops its old image data: every pixel becomes 0.
void ResetBitmap(Bitmap32& bitmap, int32_t width, int32_t height);
// Gives the bitmap a new size, keeping the pixels both sizes share; new pixels are 0.
void ResizeBitmap(Bitmap32& bitmap, int32_t width, int32_t height);
// A file size as the status line gives it: bytes, KiB or MiB with one decimal.
QString SizeText(uint64_t bytes);
// Writes the bitmap as a 32-bit BMP file, each word stored as it is held; false on failure.
bool SaveBitmapToFile(const Bitmap32& bitmap, const QString& path);

// pictureArea: shows its bitmap from the top-left corner, each pixel as a square of zoom x zoom
// screen pixels, clipped to the control; the rest of the area stays blank (white).
// pictureArea: shows its bitmap from the top-left corner, each pixel as a square of zoom x zoom
// screen pixels, clipped to an area of its 1x size times zoom; the rest of that area stays blank
// (white). Where the screen leaves the control less room than that area, it scrolls.
class ImageControl : public QAbstractScrollArea {
 public:
  ImageControl(QWidget* parent, QSize areaAt1x);
  Bitmap32 bitmap;
  int zoom = 1;
  // One entry per bitmap pixel, non-zero where the console would not draw it; with
  // showTransparency those pixels are drawn as a checker pattern (the bitmap keeps them as they
  // are saved).
  std::vector<uint8_t> transparency;
  bool showTransparency = false;
  // Redraws the control from its bitmap.
  void Refresh();
  // The area the picture is drawn in, at the present zoom.
  QSize AreaSize() const { return areaAt1x_ * zoom; }
  // Where the visible part of the area begins (0, 0 unless scrolled).
  QPoint ScrollOffset() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRange();
  QSize areaAt1x_;
  QImage shown_;
  bool stale_ = true;
};

// The form's own client area: while pictureArea is hidden, playback paints frames straight onto it.
class FormCanvas : public QWidget {
 public:
  explicit FormCanvas(QWidget* parent);
  // Draws the bitmap with its top-left corner at (x, y), enlarged zoom times, and shows only
  // what falls inside clip (the whole client area unless given).
  void DrawBitmap(const Bitmap32& bitmap, int x, int y, int zoom = 1, QRect clip = {});
  // Forgets what playback painted (the next repaint of the form shows only its controls).
  void ClearDrawing();
  const QImage& Drawing() const { return drawing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage drawing_;
  QPoint drawingAt_;
  QRect clip_;
};

// logMemo: the log. Its lines are what the text holds, each line ended by a line feed; an empty
// memo has no lines.
class MemoControl : public QPlainTextEdit {
 public:
  explicit MemoControl(QWidget* parent);
  QStringList Lines() const;
  void AddLine(const QString& line);
  void SetLines(const QStringList& lines);
  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Starts the browsing controls at a directory, or at a file's directory with that file
  // selected; an empty path keeps the current directory. False, said in the log, when the path
  // names nothing.
  bool OpenAt(const QString& path);

  // Components by their role; the form's own name of each follows it.
  FormCanvas* clientArea = nullptr;     // the form's client area
  ImageControl* pictureArea = nullptr;  // Image1
  MemoControl* logMemo = nullptr;       // Memo1
  // Under the picture: the kind, size and dimensions of what is shown, and while a film or
  // animation is shown its frame and time.
  QLabel* statusLine = nullptr;
  QComboBox* driveBox = nullptr;         // DriveComboBox1
  QListWidget* directoryList = nullptr;  // DirectoryListBox1
  QListWidget* fileList = nullptr;       // FileListBox1
  QPushButton* stepButton = nullptr;     // Button1, ">"
  QPushButton* playButton = nullptr;     // Button2, "->"
  QPushButton* stopButton = nullptr;     // Button3, "X"
  QPushButton* extractButton = nullptr;  // Button4, "Extract"
  QCheckBox* noDelayBox = nullptr;       // NoDelay
  QCheckBox* framesToBmpBox = nullptr;   // Frame2BMP, "Frames to BMP"
  // Draws the pixels the console would not draw as a checker pattern; off at start.
  QCheckBox* showTransparencyBox = nullptr;
  QCheckBox* muteBox = nullptr;          // plays films and sound files without their sound
  QFileDialog* saveLogDialog = nullptr;  // SaveDialog1
  QFileDialog* openDialog = nullptr;     // OpenDialog1, present and unused
  QTimer* playTimer = nullptr;           // Timer1
  QMenuBar* mainMenu = nullptr;          // MainMenu1
  QMenu* commandMenu = nullptr;          // Command1, "Command"
  QAction* convertDirAction = nullptr;   // ConvertCurrentDir1, "Convert Current Dir"
  QAction* saveAction = nullptr;         // Save1, "Save"
  QAction* commandSeparator = nullptr;   // N1
  QAction* saveLogAction = nullptr;      // SaveLog1, "Save Log"
  QMenu* optionsMenu = nullptr;          // About1, "Options"
  QActionGroup* zoomGroup = nullptr;
  QAction* zoom1xAction = nullptr;
  QAction* zoom2xAction = nullptr;
  QAction* zoom3xAction = nullptr;
  QAction* helpAction = nullptr;   // Help1, "Help"
  QAction* aboutAction = nullptr;  // About2, "About"

  // WorkBitmap: the second bitmap that playback draws frames through.
  Bitmap32 workBitmap;
  // FrameFileCounter: numbers the exported frame files of the selected stream.
  int32_t frameFileCounter = 0;

  // Runs saveLogDialog; the chosen path, or nothing when the user cancels. Replaceable so that
  // the dialog's answer can be supplied without a person.
  std::function<std::optional<QString>()> RunSaveDialog;
  // Shows a failure of the toolkit (a file that cannot be written) in a modal error box.
  std::function<void(const QString&)> ShowToolkitError;
  // Makes the output that plays sound, when sound is first played. Replaceable so that tests can
  // supply an output of their own.
  std::function<std::unique_ptr<SoundOutput>()> CreateSoundOutput;
  // The room the screen leaves for windows; replaceable so that tests can choose a screen.
  std::function<QSize()> AvailableScreenSize;
  // Called each time playing has drawn a frame on the form (for timing measurements).
  std::function<void()> FrameDrawn;

  // Handlers; the form's own name of each follows it.
  void DriveChanged();      // DriveComboBox1Change
  void DirectoryChanged();  // DirectoryListBox1Change
  void FileSelected();      // FileListBox1Change
  // Shows the file at the path: 0 when it shows a picture or plays frames.
  int ShowFile(const QString& path);
  // The same for the file opened already (or why it cannot be): every loader and the player
  // read these bytes, nothing opens the file again.
  int ShowFile(const QString& path, const OpenedFile& opened);
  void StepClicked();        // Button1Click
  void PlayClicked();        // Button2Click
  void StopClicked();        // Button3Click
  void ExtractClicked();     // Button4Click
  void TimerTick();          // Timer1Timer
  void SaveClicked();        // Save1Click
  void ConvertDirClicked();  // ConvertCurrentDir1Click
  void SaveLogClicked();     // SaveLog1Click
  void LogDoubleClicked();   // Memo1DblClick
  void HelpClicked();        // Help1Click
  void AboutClicked();       // About2Click

  // The directory the directory list and the file list show.
  QString Directory() const { return directory_; }
  // Full path of the file list's selection; empty when nothing is selected.
  QString SelectedFilePath() const;
  // Makes dir the shown and current directory, as choosing it in the directory list does. A
  // folder inside a disc image is named IMAGE//FOLDER (IMAGE// for the disc's root).
  void ChangeDirectory(const QString& dir);
  // The disc image the lists show the inside of; empty while browsing folders on disk.
  QString DiscImagePath() const { return discImage_; }

  ViewerState& Viewer() { return viewer_; }
  // What the selected file plays: its frames or its sound.
  const FramePlayer& Player() const { return player_; }
  // The frames played since "->" of what is open: a film, an animation, or nothing.
  int32_t FramesPlayed() const;
  bool Playing() const;
  // Whether the sound device's clock paces the pictures now.
  bool SoundClockRunning() const { return soundClock_.running; }
  // The stream time of the sound heard now, while it paces the pictures.
  std::optional<double> HeardStreamTime() const;

  // The picture drawn 1, 2 or 3 times its size; the image area and the window grow to fit, as
  // far as the screen has room (the image area scrolls beyond that). The choice is kept for the
  // next run.
  void SetZoom(int factor);
  int Zoom() const { return zoom_; }

 private:
  void CreateComponents();
  bool OpenExisting(const QString& path);
  // Shows a selected file: its picture, else its sound; with sayWhenNothing, a file of no kind
  // is said in the log.
  void ShowSelected(const QString& fileName, const OpenedFile& opened, bool sayWhenNothing);
  // Stops playing and closes what the last shown file opened.
  void ReleaseShownFile();
  // The size of a file on disk or inside the disc shown.
  std::optional<uint64_t> SizeOf(const QString& path) const;
  QString StatusText() const;
  // Frame and time of what plays or steps; empty for a still picture.
  QString PlayingStatus() const;
  void ShowStatus();
  // Selects the file of that name in the file list; false when the list has none.
  bool SelectListed(const QString& name);
  void CreateMenu();
  void FillDriveBox();
  void FillDirectoryList();
  void FillFileList();
  void BlankImageArea();
  void ReportCannotCreate(const QString& path);
  // Saves a bitmap; on failure shows the toolkit's error and gives false.
  bool SaveOrReport(const Bitmap32& bitmap, const QString& path);
  // Copies the picture into a bitmap of its size, each pixel as DisplayPixel gives it.
  void CopyPictureInto(Bitmap32& target) const;
  // The full name of a file of the file list: on disk, or IMAGE//PATH inside a disc.
  QString ListedFilePath(const QString& name) const;
  // Where a file named after a listed file is written: beside it on disk, or under the disc's
  // extraction folder for a file inside a disc.
  static QString OutputName(const QString& path);
  // Opens a disc image and shows one of its folders; false when it is no disc image.
  // A disc the caller opened already is taken as it is.
  bool EnterDisc(const QString& image, const QString& folder,
                 std::shared_ptr<const DiscImage> opened = nullptr);
  void LeaveDisc();

  // Playback of films, animations and sound files.
  using PlayCounters = FramePlayer::PlayCounters;
  struct SoundClock {
    bool running = false;
    double originTicks = 0;  // stream time at which the device started
    uint32_t shownTime = 0;  // of the frame on screen when last checked
  };
  void ResetPlayback();
  SoundFileResult ShowSoundFile(const QString& path,
                                const std::shared_ptr<const ByteSource>& source);
  bool FetchFrame();
  bool FrameDue(PlayCounters& play, bool again);
  // Draws a fetched frame on the form (and exports it); false when playing had to stop.
  bool DrawPlayedFrame();
  double SoundClockTicks() const;
  bool SoundAllowed() const;
  const TrackSound* StreamTrack();
  bool StartSound(const TrackSound& track, int64_t firstFrame);
  void StopSound();
  void KeepSoundWithFrames();
  void SoundFileTick();
  void ShowSoundPosition();
  void CreateZoomMenu();
  void LayOutForZoom();
  QSize ScreenRoom() const;
  static int SavedZoom();

  ViewerState viewer_;
  FramePlayer player_;
  SoundClock soundClock_;
  std::unique_ptr<SoundOutput> soundOutput_;
  bool soundFailed_ = false;  // since the last "->": the device did not start
  bool noSoundReported_ = false;
  // What the status line says of the file shown.
  struct ShownStatus {
    QString kind;
    std::optional<uint64_t> size;
    QSize dimensions;  // invalid for a file without a picture of its own
    QString detail;    // of a sound: rate, channels, length
  };
  ShownStatus status_;
  ShowResult lastShown_;
  int zoom_ = 1;
  // Every control's place at 1x, which the larger zooms shift and stretch.
  std::vector<std::pair<QWidget*, QRect>> placesAt1x_;
  QString directory_;
  // While browsing inside a disc image: the image (absolute), the folder inside it ("" for its
  // root) and the disc read once when it was entered.
  QString discImage_;
  QString discFolder_;
  std::shared_ptr<const DiscImage> disc_;
  QString captionPrefix_;
};

}  // namespace lanternfish
