// The viewer's one window, TForm1: browsing controls, the picture, stream playback, the menu
// commands and the log memo, over the Qt-free loaders of formats/, stream/, archive/ and show/.
#pragma once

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

#include "app/playback_frames.h"
#include "app/playback_sound.h"
#include "app/sound_output.h"
#include "disc/opera_disc.h"
#include "formats/picture.h"
#include "show/show_file.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace lanternfish {

// A path as the system's file functions take it.
std::string LocalPath(const QString& path);
// One entry per picture pixel, non-zero where the console would not draw it.
std::vector<uint8_t> TransparencyOf(const CurrentPicture& picture);
// Gives the bitmap a new size and drops its old image data: every pixel becomes 0.
void ResetBitmap(Bitmap32& bitmap, int32_t width, int32_t height);
// Gives the bitmap a new size, keeping the pixels both sizes share; new pixels are 0.
void ResizeBitmap(Bitmap32& bitmap, int32_t width, int32_t height);
// Writes the bitmap as a 32-bit BMP file, each word stored as it is held; false on failure.
bool SaveBitmapToFile(const Bitmap32& bitmap, const QString& path);

// Image1: shows its bitmap from the top-left corner, each pixel as a square of zoom x zoom
// screen pixels, clipped to the control; the rest of the area stays blank (white).
class ImageControl : public QWidget {
 public:
  explicit ImageControl(QWidget* parent);
  Bitmap32 bitmap;
  int zoom = 1;
  // One entry per bitmap pixel, non-zero where the console would not draw it; with
  // showTransparency those pixels are drawn as a checker pattern (the bitmap keeps them as they
  // are saved).
  std::vector<uint8_t> transparency;
  bool showTransparency = false;
  // Redraws the control from its bitmap.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage shown_;
  bool stale_ = true;
};

// The form's own client area: while Image1 is hidden, playback paints frames straight onto it.
class FormCanvas : public QWidget {
 public:
  explicit FormCanvas(QWidget* parent);
  // Draws the bitmap with its top-left corner at (x, y), enlarged zoom times.
  void DrawBitmap(const Bitmap32& bitmap, int x, int y, int zoom = 1);
  // Forgets what playback painted (the next repaint of the form shows only its controls).
  void ClearDrawing();
  const QImage& Drawing() const { return drawing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage drawing_;
  QPoint drawingAt_;
};

// Memo1: the log. Its lines are what the text holds, each line ended by a line feed; an empty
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

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Starts the browsing controls at a directory, or at a file's directory with that file
  // selected; an empty path keeps the current directory.
  void OpenAt(const QString& path);

  // Components, by the names of the form.
  FormCanvas* ClientArea = nullptr;
  ImageControl* Image1 = nullptr;
  MemoControl* Memo1 = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  QListWidget* DirectoryListBox1 = nullptr;
  QListWidget* FileListBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QCheckBox* NoDelay = nullptr;
  QCheckBox* Frame2BMP = nullptr;
  // Draws the pixels the console would not draw as a checker pattern; off at start.
  QCheckBox* ShowTransparency = nullptr;
  QCheckBox* Mute = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* Command1 = nullptr;
  QAction* ConvertCurrentDir1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* N1 = nullptr;
  QAction* SaveLog1 = nullptr;
  QMenu* About1 = nullptr;
  QActionGroup* ZoomGroup = nullptr;
  QAction* Zoom1x = nullptr;
  QAction* Zoom2x = nullptr;
  QAction* Zoom3x = nullptr;
  QAction* Help1 = nullptr;
  QAction* About2 = nullptr;

  // The second bitmap that playback draws frames through.
  Bitmap32 WorkBitmap;
  // Numbers the exported frame files of the selected stream.
  int32_t FrameFileCounter = 0;

  // Runs SaveDialog1; the chosen path, or nothing when the user cancels. Replaceable so that
  // the dialog's answer can be supplied without a person.
  std::function<std::optional<QString>()> RunSaveDialog;
  // Shows a failure of the toolkit (a file that cannot be written) in a modal error box.
  std::function<void(const QString&)> ShowToolkitError;
  // Makes the output that plays sound, when sound is first played. Replaceable so that tests can
  // supply an output of their own.
  std::function<std::unique_ptr<SoundOutput>()> CreateSoundOutput;
  // Called each time playing has drawn a frame on the form (for timing measurements).
  std::function<void()> FrameDrawn;

  // Handlers.
  void DriveComboBox1Change();
  void DirectoryListBox1Change();
  void FileListBox1Change();
  int ShowFile(const QString& path);
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Timer1Timer();
  void Save1Click();
  void ConvertCurrentDir1Click();
  void SaveLog1Click();
  void Memo1DblClick();
  void Help1Click();
  void About2Click();

  // The directory the directory list and the file list show.
  QString Directory() const { return directory_; }
  // Full path of the file list's selection; empty when nothing is selected.
  QString FileListBox1FileName() const;
  // Makes dir the shown and current directory, as choosing it in the directory list does. A
  // folder inside a disc image is named IMAGE//FOLDER (IMAGE// for the disc's root).
  void ChangeDirectory(const QString& dir);
  // The disc image the lists show the inside of; empty while browsing folders on disk.
  QString DiscImagePath() const { return discImage_; }

  ViewerState& Viewer() { return viewer_; }
  const AnimationFrames& Animation() const { return animation_; }
  // The frames played since "->" of what is open: a film, an animation, or nothing.
  int32_t FramesPlayed() const;
  bool Playing() const;
  // Whether the sound device's clock paces the pictures now.
  bool SoundClockRunning() const { return soundClock_.running; }
  // The stream time of the sound heard now, while it paces the pictures.
  std::optional<double> HeardStreamTime() const;

  // The picture drawn 1, 2 or 3 times its size; the image area and the window grow to fit. The
  // choice is kept for the next run.
  void SetZoom(int factor);
  int Zoom() const { return zoom_; }

 private:
  void CreateComponents();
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
  bool EnterDisc(const QString& image, const QString& folder);
  void LeaveDisc();

  // Playback of films, animations and sound files.
  struct PlayCounters;
  struct AnimationPlay {
    bool playing = false;
    int32_t delay = 0;
    int32_t framesPlayed = 0;
  };
  struct SoundClock {
    bool running = false;
    double originTicks = 0;  // stream time at which the device started
    uint32_t shownTime = 0;  // of the frame on screen when last checked
  };
  struct SoundFile {
    bool shown = false;
    bool playing = false;
    TrackSound track;
    int64_t resumeFrame = 0;    // where "->" plays on from
    int64_t startFrame = 0;     // where the device started
    int32_t cursorColumn = -1;  // of the waveform, where the line of the heard sound is drawn
  };
  void ResetPlayback();
  bool ShowSoundFile(const QString& path);
  PlayCounters Counters();
  bool FetchFrame();
  bool FrameDue(PlayCounters& play, bool again);
  // Draws a fetched frame on the form (and exports it); false when playing had to stop.
  bool DrawPlayedFrame();
  std::optional<uint32_t> ShownFrameTime() const;
  std::optional<uint32_t> NextFrameTime() const;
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
  static int SavedZoom();

  ViewerState viewer_;
  AnimationFrames animation_;
  AnimationPlay animationPlay_;
  SoundClock soundClock_;
  std::unique_ptr<SoundOutput> soundOutput_;
  // The shown stream's sound, decoded when it is first played.
  bool streamTrackDecoded_ = false;
  std::optional<TrackSound> streamTrack_;
  bool soundFailed_ = false;  // since the last "->": the device did not start
  bool noSoundReported_ = false;
  SoundFile soundFile_;
  QString shownPath_;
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
