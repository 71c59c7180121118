// Stepping and playing: Cinepak films, animations (files of many cels, pictures carried in
// streams) and sound files, paced by the frame times or, while sound plays, by the sound device's
// clock; and "Frames to BMP".
#include <QCheckBox>
#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <limits>

#include "app/main_window.h"
#include "locate/source_path.h"
#include "sound/aiff.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

// Playback draws frames of at most this many rows; taller ones end the timer handler.
constexpr int32_t kPlayableRows = 241;
const QPoint kImageOrigin(8, 8);
// "FORM", its size and "AIFF" or "AIFC": what tells an AIFF file.
constexpr size_t kAiffHeaderLength = 12;
// Frames fetched in one tick at most when the sound has run ahead of the pictures; the rest follow
// on the next ticks.
constexpr int kMaxFetchesPerTick = 8;
// A shown frame this far (in stream ticks, half a second) ahead of the sound heard moves the sound
// to the frame.
constexpr double kResyncTicks = 120.0;
// The line across a sound file's waveform where the sound is heard (display order: yellow).
constexpr uint32_t kSoundCursor = 0x00F0F000u;

}  // namespace

int32_t MainWindow::FramesPlayed() const {
  return player_.framesPlayed();
}

bool MainWindow::Playing() const {
  return player_.playing();
}

void MainWindow::ResetPlayback() {
  StopSound();
  player_.Close();
}

void MainWindow::CopyPictureInto(Bitmap32& target) const {
  // Cels and IMAG pictures keep their marker byte (a transparent pixel is saved as such); stream
  // frames, already in display order, are copied with top byte 0.
  const CurrentPicture& picture = viewer_.picture;
  const size_t count = std::min(target.pixels.size(), picture.pixels.size());
  const PixelOrder order = picture.order;
  std::transform(picture.pixels.begin(), picture.pixels.begin() + static_cast<ptrdiff_t>(count),
                 target.pixels.begin(), [order](uint32_t p) { return DisplayPixel(p, order); });
}

bool MainWindow::FetchFrame() {
  return player_.Next(viewer_.picture);
}

// ---------------------------------------------------------------------------------------------
// Sound files

SoundFileResult MainWindow::ShowSoundFile(const QString& path,
                                          const std::shared_ptr<const ByteSource>& source) {
  Result<Media> media = Media::Open(source, LocalPath(path));
  if (!media) {
    // An AIFF file that does not open has a compression or layout that cannot be played.
    std::array<uint8_t, kAiffHeaderLength> start{};
    if (source->read(0, start) && IsAiff(start)) {
      logMemo->AddLine(QStringLiteral("Sound not played: ") +
                       QString::fromStdString(media.failure().reason));
      return SoundFileResult::Undecodable;
    }
    return SoundFileResult::NotSound;
  }
  const bool aiff = media->kind() == MediaKind::SoundFile;
  std::string problem;
  const SoundFileResult result = player_.OpenSound(std::move(*media), problem);
  if (result == SoundFileResult::Undecodable) {
    logMemo->AddLine(QStringLiteral("Sound not played: ") + QString::fromStdString(problem));
  }
  if (result != SoundFileResult::Decoded) return result;
  const SoundTrack& sound = *player_.soundFile()->sound;
  DrawWaveform(sound, viewer_.picture);
  ResetBitmap(pictureArea->bitmap, viewer_.picture.width, viewer_.picture.height);
  ResetBitmap(workBitmap, viewer_.picture.width, viewer_.picture.height);
  CopyPictureInto(pictureArea->bitmap);
  pictureArea->transparency = TransparencyOf(viewer_.picture);
  pictureArea->Refresh();
  status_ = {aiff ? QStringLiteral("sound file") : QStringLiteral("sound stream"),
             SizeOf(path),
             {},
             QStringLiteral("%1 Hz, %2 %3, %4 s")
                 .arg(sound.sampleRate)
                 .arg(sound.channels)
                 .arg(sound.channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"))
                 .arg(sound.seconds(), 0, 'f', 1)};
  ShowStatus();
  return result;
}

QString MainWindow::PlayingStatus() const {
  return QString::fromStdString(player_.PositionText());
}

void MainWindow::SoundFileTick() {
  if (soundClock_.running && (!player_.playing() || !SoundAllowed() || !soundOutput_->Running())) {
    player_.SetPlaying(false);
    StopSound();
  }
  if (player_.playing() && !soundClock_.running) {
    // Muted, or no device: there is nothing else to play.
    if (!SoundAllowed() || soundFailed_ ||
        !StartSound(*player_.soundFile(), player_.resumeFrame())) {
      player_.SetPlaying(false);
    }
    (void)player_.SoundStarted();
  }
  if (soundClock_.running && !player_.SoundHeard(soundOutput_->PlayedMicroseconds())) StopSound();
  ShowSoundPosition();
  ShowStatus();
}

void MainWindow::ShowSoundPosition() {
  // A line across the waveform where the sound is heard, while it plays; the picture itself (what
  // "Save" writes) stays without it.
  const int32_t width = viewer_.picture.width;
  if (!player_.MoveSoundCursor(width)) return;
  if (pictureArea->bitmap.width != width || pictureArea->bitmap.height != viewer_.picture.height)
    return;
  CopyPictureInto(pictureArea->bitmap);
  if (const int32_t column = player_.soundCursor(); column >= 0) {
    for (int32_t y = 0; y < pictureArea->bitmap.height; ++y) {
      pictureArea->bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                 static_cast<size_t>(column)] = kSoundCursor;
    }
  }
  pictureArea->Refresh();
}

// ---------------------------------------------------------------------------------------------
// The sound of films and carried pictures

bool MainWindow::SoundAllowed() const {
  return !noDelayBox->isChecked() && !muteBox->isChecked();
}

const TrackSound* MainWindow::StreamTrack() {
  std::string problem;
  const TrackSound* track = player_.FrameSound(problem);
  if (!problem.empty()) {
    logMemo->AddLine(QStringLiteral("Sound not played: ") + QString::fromStdString(problem));
  }
  return track;
}

bool MainWindow::StartSound(const TrackSound& track, int64_t firstFrame) {
  StopSound();
  if (!soundOutput_) {
    soundOutput_ = CreateSoundOutput ? CreateSoundOutput() : CreateDeviceSoundOutput();
  }
  std::string reason;
  if (!soundOutput_ || !soundOutput_->Start(track.sound, firstFrame, reason)) {
    soundFailed_ = true;
    // Said once a run: without a device the window plays silently, as it always did.
    if (!noSoundReported_) {
      noSoundReported_ = true;
      logMemo->AddLine(QStringLiteral("No sound (%1): playing without sound.")
                           .arg(QString::fromStdString(reason)));
    }
    return false;
  }
  soundClock_.running = true;
  return true;
}

void MainWindow::StopSound() {
  if (soundOutput_) soundOutput_->Stop();
  soundClock_ = {};
}

double MainWindow::SoundClockTicks() const {
  return StreamTicksAfter(soundClock_.originTicks, soundOutput_->PlayedMicroseconds());
}

std::optional<double> MainWindow::HeardStreamTime() const {
  if (!soundClock_.running || player_.soundFile() != nullptr) return std::nullopt;
  return SoundClockTicks();
}

// Starts the sound with the frame on screen when it may play, stops it when it may not, and moves
// it to the frame when the two have come apart.
void MainWindow::KeepSoundWithFrames() {
  if (soundClock_.running && (!SoundAllowed() || !soundOutput_->Running())) StopSound();
  if (!SoundAllowed() || soundFailed_) return;
  const TrackSound* track = StreamTrack();
  if (track == nullptr) return;
  // Times on the stream clock exist for films whose frames carry rising times, and for carried
  // pictures paced by their chunk times; none for anything else.
  const std::optional<uint32_t> shown = player_.streamTime();
  if (!shown) return;
  if (soundClock_.running) {
    // Back to an earlier frame (the film ran round to its start), or far ahead of the sound
    // (frames stepped while playing). Frames behind the sound catch up by themselves.
    const bool wentBack = *shown < soundClock_.shownTime;
    soundClock_.shownTime = *shown;
    if (!wentBack && *shown - SoundClockTicks() <= kResyncTicks) return;
  }
  if (StartSound(*track, SampleFrameAt(*shown, *track))) {
    soundClock_.originTicks = *shown;
    soundClock_.shownTime = *shown;
  }
}

// ---------------------------------------------------------------------------------------------
// The buttons and the timer

void MainWindow::StepClicked() {
  if (!FetchFrame()) return;
  // A stream may change its frame size on the way: the bitmap follows, so the whole frame shows.
  const CurrentPicture& picture = viewer_.picture;
  if (pictureArea->bitmap.width != picture.width || pictureArea->bitmap.height != picture.height) {
    ResetBitmap(pictureArea->bitmap, picture.width, picture.height);
  }
  CopyPictureInto(pictureArea->bitmap);
  pictureArea->transparency = TransparencyOf(picture);
  pictureArea->Refresh();
  ShowStatus();
  if (framesToBmpBox->isChecked()) {
    const QString name = OutputName(SelectedFilePath() + QStringLiteral("_fr_") +
                                    QString::number(frameFileCounter) + QStringLiteral(".bmp"));
    if (!SaveOrReport(pictureArea->bitmap, name)) return;
    ++frameFileCounter;
  }
}

void MainWindow::PlayClicked() {
  soundFailed_ = false;
  player_.SetPlaying(true);
  ShowStatus();
}

void MainWindow::StopClicked() {
  player_.SetPlaying(false);
  StopSound();
  ShowStatus();
}

bool MainWindow::FrameDue(PlayCounters& play, bool again) {
  if (noDelayBox->isChecked()) {
    play.delay = 0;
    return !again;
  }
  // While sound plays, its clock says when the next frame is due, when its time is known.
  if (soundClock_.running) {
    if (const std::optional<uint32_t> next = player_.nextStreamTime()) {
      return *next <= SoundClockTicks();
    }
  }
  if (again) return false;
  if (play.delay > std::numeric_limits<int32_t>::min()) play.delay -= 1;
  return play.delay <= 0;
}

void MainWindow::TimerTick() {
  const bool soundFile = player_.soundFile() != nullptr;
  if (soundFile) SoundFileTick();
  PlayCounters play = player_.counters();
  if (!play.playing || !player_.hasFrames()) {
    if (soundClock_.running && !soundFile) StopSound();
    if (pictureArea->isHidden()) {
      pictureArea->show();
      clientArea->ClearDrawing();
    }
    return;
  }
  pictureArea->hide();
  KeepSoundWithFrames();
  for (int fetches = 0; fetches < kMaxFetchesPerTick && FrameDue(play, fetches > 0); ++fetches) {
    if (play.framesPlayed == play.frameCount) {
      play.playing = false;
      play.framesPlayed = 0;
      StopSound();
      ShowStatus();
      return;
    }
    play.framesPlayed += 1;
    // A fetch that decodes nothing still counts and shows the unchanged picture.
    (void)FetchFrame();
    if (!DrawPlayedFrame()) return;
    // A film that ran round to its start takes its sound back with it before going on.
    KeepSoundWithFrames();
  }
}

bool MainWindow::DrawPlayedFrame() {
  const CurrentPicture& picture = viewer_.picture;
  ResetBitmap(pictureArea->bitmap, picture.width, picture.height);
  ResetBitmap(workBitmap, picture.width, picture.height);
  pictureArea->Refresh();
  if (picture.pixels.empty() || workBitmap.pixels.empty()) return true;
  // Frames taller than the playable rows are neither drawn nor exported while playing.
  if (picture.height > kPlayableRows) return true;
  CopyPictureInto(workBitmap);
  // Where the screen had no room for the whole zoomed area, the frame shows through the area's
  // scrolled window on it, as the picture does.
  const bool scrolls = pictureArea->size() != pictureArea->AreaSize();
  const QPoint at = kImageOrigin - (scrolls ? pictureArea->ScrollOffset() : QPoint());
  const QRect visible(pictureArea->viewport()->mapTo(clientArea, QPoint()),
                      pictureArea->viewport()->size());
  clientArea->DrawBitmap(workBitmap, at.x(), at.y(), zoom_, scrolls ? visible : QRect());
  ShowStatus();
  if (FrameDrawn) FrameDrawn();
  if (framesToBmpBox->isChecked()) {
    pictureArea->bitmap = workBitmap;
    pictureArea->Refresh();
    const QString name = OutputName(SelectedFilePath() + QStringLiteral("fr") +
                                    QString::number(frameFileCounter) + QStringLiteral(".bmp"));
    if (!SaveBitmapToFile(pictureArea->bitmap, name)) {
      // Stopped first: playing on would meet the same error on every tick, even while the error
      // box is open.
      player_.SetPlaying(false);
      StopSound();
      ReportCannotCreate(name);
      return false;
    }
    ++frameFileCounter;
  }
  return true;
}

}  // namespace lanternfish
