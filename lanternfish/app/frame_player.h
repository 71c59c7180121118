// The one player of the window: what the selected file plays (a Cinepak film, a file of many
// cels, the pictures a stream carries, or a sound file's SoundTrack with no frames), where it
// stands and what the status line says of it. Frames come from a FrameSource: the film's walk,
// each frame paced by its own duration, or the media core's frames, paced by the one timing rule;
// the sound comes from the same opened file. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/film_walk.h"
#include "app/playback_sound.h"
#include "formats/picture.h"
#include "media/frame_source.h"
#include "media/media.h"

namespace lanternfish {

class FramePlayer {
 public:
  enum class Kind { None, Film, CelFile, CarriedPictures, Sound };
  // How long a frame stays on screen: the times the frame source's timing gives, or each
  // frame's own duration (the film's walk).
  enum class Pacing { FrameTimes, OwnDuration };

  // What the timer advances while frames play (a film's are its stream state's).
  struct PlayCounters {
    bool& playing;          // set by "->", cleared by "X"
    int32_t& delay;         // timer ticks the frame shown stays on
    int32_t& framesPlayed;  // fetched since "->"; playing stops at frameCount
    int32_t frameCount;
  };

  // Opens the file at the path (an IMAGE//PATH inside a disc too) once, and plays it when it is
  // a file of many cels or a stream that carries pictures and holds no film: the first frame that
  // decodes goes into the picture. False, and closed, for any other file.
  bool Open(const std::string& path, CurrentPicture& picture);
  // The same, over a media already open.
  bool Open(Media media, CurrentPicture& picture);
  // Plays the film the viewer opened (OpenStream gave its first frame into the picture), taking
  // over its stream state, which is left closed; its sound is read from the same bytes.
  void OpenFilm(StreamState& stream, const CurrentPicture& picture, std::string name);
  // Opens the media's film by the stream walk (OpenStream), its first frame into the picture;
  // false, and closed, when the walk does not open it.
  bool OpenFilm(Media media, CurrentPicture& picture);
  // Opens a sound file (AIFF, AIFF-C, or a stream of sound alone) to play its sound from the
  // start; Undecodable, with the reason in problem, when its sound cannot be played, and NotSound
  // for any other file. Closed unless Decoded.
  SoundFileResult OpenSound(Media media, std::string& problem);
  void Close();

  bool open() const { return kind_ != Kind::None; }
  Kind kind() const { return kind_; }
  // Frames to step and play: not for a sound file.
  bool hasFrames() const { return kind_ != Kind::None && kind_ != Kind::Sound; }
  Pacing pacing() const { return film_ ? Pacing::OwnDuration : Pacing::FrameTimes; }
  // Frames playing fetches before it stops: a film's header count, else the frames there are.
  size_t frameCount() const;
  // Of the frame decoded last, from 0 (a film counts its walk's calls since it was shown, and
  // starts again after the walk met its header).
  size_t index() const { return index_; }
  // 10 ms timer ticks the frame decoded last stays on screen.
  int32_t delayTicks() const;
  // Stream ticks of the frame decoded last, when the frames keep the stream's clock: carried
  // pictures with rising chunk times; a film whose sound is decoded and whose frame times rise.
  std::optional<uint32_t> streamTime() const;
  // Stream ticks of the frame after the one decoded last, when it lies after it; none at the end.
  std::optional<uint32_t> nextStreamTime() const;
  // The film's walk state; null for other kinds.
  const StreamState* film() const { return film_ ? &film_->stream() : nullptr; }

  // Decodes the next frame into the picture, the first again after the last; false when the
  // frame does not decode (the picture then keeps what it held; a film's shows what the walk left).
  bool Next(CurrentPicture& picture);

  // The sound of a film or of carried pictures (the stream's default track), decoded the first
  // time it is asked for; null when there is none. When it cannot be played, the first call
  // gives the reason in problem.
  const TrackSound* FrameSound(std::string& problem);

  PlayCounters counters();
  bool playing() const { return film_ ? film_->stream().playing : play_.playing; }
  int32_t framesPlayed() const { return film_ ? film_->stream().framesPlayed : play_.framesPlayed; }
  void SetPlaying(bool playing);

  // A sound file's sound; null for other kinds.
  const TrackSound* soundFile() const { return kind_ == Kind::Sound ? &sound_ : nullptr; }
  // The sample frame of a sound file heard last, where "->" plays on from.
  int64_t resumeFrame() const { return resumeFrame_; }
  // The device starts on the sound file now: from the sample frame given back.
  int64_t SoundStarted();
  // The device has played the sound file this long since it started: the place heard follows.
  // False once the last sample is heard: playing stops and the next "->" starts from the first.
  bool SoundHeard(int64_t playedMicroseconds);
  // Moves the line of the heard sound across a waveform of that width to where playing stands
  // (-1 while it does not play); true when it moved.
  bool MoveSoundCursor(int32_t width);
  int32_t soundCursor() const { return soundCursor_; }

  // Where playing stands, for the status line: "frame 3 of 10" and, while playing where the
  // frames' times say it, the time from the first frame ("frame 3 of 10 0:01.2"); a sound file's
  // time heard while it plays; empty otherwise.
  std::string PositionText() const;

 private:
  bool Decode(size_t k, CurrentPicture& picture);
  std::optional<double> ShownSeconds() const;

  struct PlayState {
    bool playing = false;
    int32_t delay = 0;
    int32_t framesPlayed = 0;
  };

  Kind kind_ = Kind::None;
  std::optional<Media> media_;
  std::string name_;
  std::unique_ptr<FrameSource> frames_;
  // The film's walk (also frames_), for its stream state and its frames' own durations.
  FilmWalk* film_ = nullptr;
  std::vector<int32_t> ticks_;
  bool streamClock_ = false;
  size_t index_ = 0;
  // Stream ticks of the first frame shown, from which the status line counts the time.
  uint32_t firstTime_ = 0;
  PlayState play_;
  // The sound of the frames, once asked for.
  bool frameSoundDecoded_ = false;
  std::optional<TrackSound> frameSound_;
  // A sound file: its sound, the sample frame heard last, where the device started, and the
  // waveform column the line of the heard sound is drawn in.
  TrackSound sound_;
  int64_t resumeFrame_ = 0;
  int64_t startFrame_ = 0;
  int32_t soundCursor_ = -1;
};

// Minutes, seconds and tenths, as the status line gives times: "1:02.3".
std::string ClockText(double seconds);

}  // namespace lanternfish
