#include "app/frame_player.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "locate/source_path.h"
#include "media/frame_timing.h"

namespace lanternfish {

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;
// The index of a film's frame while its walk stands on the film header: the frame after it is 0.
constexpr size_t kBeforeFirst = static_cast<size_t>(-1);

}  // namespace

std::string ClockText(double seconds) {
  const auto tenths = static_cast<int64_t>(std::max(0.0, seconds) * 10.0);
  char text[48];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%" PRId64, tenths / 600,
                tenths / 10 % 60, tenths % 10);
  return text;
}

bool FramePlayer::Open(const std::string& path, CurrentPicture& picture) {
  Close();
  Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) return false;
  Result<Media> media = Media::Open(std::move(*source), path);
  return media && Open(std::move(*media), picture);
}

bool FramePlayer::Open(Media media, CurrentPicture& picture) {
  Close();
  const MediaDescription& description = media.description();
  Kind kind = Kind::None;
  if (media.kind() == MediaKind::CelAnimation) {
    kind = Kind::CelFile;
  } else if (media.kind() == MediaKind::Stream && description.stream && !description.stream->film &&
             media.hasFrames()) {
    kind = Kind::CarriedPictures;
  }
  if (kind == Kind::None) return false;
  Result<std::unique_ptr<FrameSource>> frames = media.frames();
  if (!frames) return false;
  frames_ = std::move(*frames);
  const FrameTiming& timing = frames_->timing();
  ticks_ = PlaybackTicks(timing);
  // A single picture's time sets no pace for the sound to keep.
  streamClock_ = kind == Kind::CarriedPictures && timing.source == FrameTimingSource::ChunkTimes &&
                 timing.ticks.size() >= 2;
  media_ = std::move(media);
  kind_ = kind;
  // The first frame that decodes is shown first.
  for (size_t k = 0; k < ticks_.size(); ++k) {
    if (Decode(k, picture)) {
      play_.delay = delayTicks();
      firstTime_ = streamTime().value_or(0);
      return true;
    }
  }
  Close();
  return false;
}

bool FramePlayer::OpenFilm(Media media, CurrentPicture& picture) {
  Close();
  StreamState stream;
  if (OpenStream(stream, picture, media.source()) != OpenStreamCode::Ok) return false;
  OpenFilm(stream, picture, media.name());
  media_ = std::move(media);
  return true;
}

void FramePlayer::OpenFilm(StreamState& stream, const CurrentPicture& picture, std::string name) {
  Close();
  auto walk = std::make_unique<FilmWalk>(stream, picture);
  film_ = walk.get();
  frames_ = std::move(walk);
  name_ = std::move(name);
  kind_ = Kind::Film;
  firstTime_ = film_->stream().presentationTime;
}

SoundFileResult FramePlayer::OpenSound(Media media, std::string& problem) {
  Close();
  TrackSound sound;
  const SoundFileResult result = DecodeSoundFile(media, sound, problem);
  if (result != SoundFileResult::Decoded) return result;
  media_ = std::move(media);
  sound_ = std::move(sound);
  kind_ = Kind::Sound;
  return result;
}

void FramePlayer::Close() {
  *this = FramePlayer();
}

bool FramePlayer::Decode(size_t k, CurrentPicture& picture) {
  index_ = k;
  const Result<const VideoFrame*> frame = frames_->frame(k);
  if (!frame || *frame == nullptr) return false;
  picture = (*frame)->picture;
  return true;
}

size_t FramePlayer::frameCount() const {
  if (film_) return static_cast<size_t>(film_->frameCount().value_or(0));
  return ticks_.size();
}

int32_t FramePlayer::delayTicks() const {
  if (film_) return film_->delayTicks();
  return ticks_.empty() ? 1 : ticks_[index_];
}

bool FramePlayer::Next(CurrentPicture& picture) {
  if (film_) {
    const bool decoded = film_->next().ok();
    // Whatever the call did to the walk's picture shows: a new frame, a new size after a film
    // header, or the part of a frame decoded before damage.
    picture = film_->picture();
    // The walk gives nothing where it meets the film header again and starts over; the frame
    // after that is the first again.
    index_ = decoded ? index_ + 1 : kBeforeFirst;
    return decoded;
  }
  if (!hasFrames() || ticks_.empty()) return false;
  const bool decoded = Decode((index_ + 1) % ticks_.size(), picture);
  play_.delay = delayTicks();
  return decoded;
}

FramePlayer::PlayCounters FramePlayer::counters() {
  if (film_) {
    StreamState& stream = film_->stream();
    return {stream.playing, stream.delay, stream.framesPlayed, stream.frameCount};
  }
  return {play_.playing, play_.delay, play_.framesPlayed,
          static_cast<int32_t>(std::min<size_t>(frameCount(), INT32_MAX))};
}

void FramePlayer::SetPlaying(bool playing) {
  (film_ ? film_->stream().playing : play_.playing) = playing;
}

std::optional<uint32_t> FramePlayer::streamTime() const {
  if (film_) {
    if (!frameSound_ || !frameSound_->timesFilm) return std::nullopt;
    return film_->stream().presentationTime;
  }
  if (!streamClock_ || index_ >= ticks_.size()) return std::nullopt;
  return static_cast<uint32_t>(frames_->timing().ticks[index_]);
}

std::optional<uint32_t> FramePlayer::nextStreamTime() const {
  if (film_) {
    const StreamState& stream = film_->stream();
    // A film header or the end of the file comes next, or the times stop rising here.
    if (!stream.nextPresentationTime || *stream.nextPresentationTime <= stream.presentationTime) {
      return std::nullopt;
    }
    return stream.nextPresentationTime;
  }
  if (!streamClock_ || index_ + 1 >= ticks_.size()) return std::nullopt;
  return static_cast<uint32_t>(frames_->timing().ticks[index_ + 1]);
}

const TrackSound* FramePlayer::FrameSound(std::string& problem) {
  if (!hasFrames()) return nullptr;
  if (!frameSoundDecoded_) {
    frameSoundDecoded_ = true;
    // A film the viewer opened reads its sound from the bytes its walk reads.
    if (!media_ && film_) {
      if (Result<Media> media = Media::Open(film_->stream().source, name_)) {
        media_ = std::move(*media);
      }
    }
    TrackSound track;
    if (media_ && DecodeStreamSound(*media_, track, problem) == StreamSoundResult::Ok) {
      frameSound_ = std::move(track);
    }
  }
  return frameSound_ ? &*frameSound_ : nullptr;
}

int64_t FramePlayer::SoundStarted() {
  startFrame_ = resumeFrame_;
  return startFrame_;
}

bool FramePlayer::SoundHeard(int64_t playedMicroseconds) {
  if (!sound_.sound) return false;
  const SoundTrack& sound = *sound_.sound;
  resumeFrame_ = startFrame_ + playedMicroseconds * static_cast<int64_t>(sound.sampleRate) /
                                   kMicrosecondsPerSecond;
  if (resumeFrame_ < static_cast<int64_t>(sound.sampleFrames())) return true;
  play_.playing = false;
  resumeFrame_ = 0;
  return false;
}

bool FramePlayer::MoveSoundCursor(int32_t width) {
  const uint64_t frames = sound_.sound ? sound_.sound->sampleFrames() : 0;
  const int32_t column = play_.playing && frames > 0 && width > 0
                             ? static_cast<int32_t>(std::min<uint64_t>(
                                   static_cast<uint64_t>(std::max<int64_t>(resumeFrame_, 0)) *
                                       static_cast<uint64_t>(width) / frames,
                                   static_cast<uint64_t>(width - 1)))
                             : -1;
  if (column == soundCursor_) return false;
  soundCursor_ = column;
  return true;
}

std::optional<double> FramePlayer::ShownSeconds() const {
  if (film_) {
    const uint32_t time = film_->stream().presentationTime;
    // The first frame again, after the film ran round, has no time of its own.
    if (time < firstTime_ || (time == firstTime_ && index_ + 1 > 1)) return std::nullopt;
    return static_cast<double>(time - firstTime_) * kTickSeconds;
  }
  const std::optional<uint32_t> time = streamTime();
  if (!time || *time < firstTime_) return std::nullopt;
  return static_cast<double>(*time - firstTime_) * kTickSeconds;
}

std::string FramePlayer::PositionText() const {
  if (kind_ == Kind::Sound) {
    if (!play_.playing || !sound_.sound) return {};
    return ClockText(static_cast<double>(resumeFrame_) / sound_.sound->sampleRate);
  }
  if (!hasFrames()) return {};
  // A film's count is its header's as it stands (frame 0 is where the walk met the header).
  const std::string count =
      film_ ? std::to_string(film_->stream().frameCount) : std::to_string(frameCount());
  std::string text = "frame " + std::to_string(index_ + 1) + " of " + count;
  if (playing()) {
    if (const std::optional<double> seconds = ShownSeconds()) text += ' ' + ClockText(*seconds);
  }
  return text;
}

}  // namespace lanternfish
