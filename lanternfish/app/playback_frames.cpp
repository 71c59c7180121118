#include "app/playback_frames.h"

#include <algorithm>
#include <cmath>

#include "formats/cel_animation.h"
#include "io/byte_reader.h"
#include "locate/read_file.h"
#include "media/limits.h"
#include "stream/sound.h"
#include "stream/stream.h"
#include "stream/stream_pictures.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

// Streams are read whole to find the pictures they carry; larger files are not played.
constexpr uint64_t kMaxCarryingStreamLength = kMaxMediaFileLength;

// Chunk times pace the frames by the media core's rule: each after the one before (the cels of
// one joined "ANIM" file share their chunk's time and would otherwise flash by).
bool TimesRise(const std::vector<uint32_t>& times) {
  return times.size() >= 2 && ChunkTimesRise(times);
}

std::vector<double> EvenlySpaced(size_t count, double framesPerSecond) {
  std::vector<double> seconds(count);
  for (size_t k = 0; k < count; ++k) seconds[k] = static_cast<double>(k) / framesPerSecond;
  return seconds;
}

}  // namespace

bool StartsLikeChunks(const std::string& path) {
  uint8_t start[4] = {};
  if (!ReadFileStart(path, start)) return false;
  return StartsLikeCelFile(start) || StartsLikeStream(start);
}

std::vector<double> CarriedPictureSeconds(const std::vector<uint32_t>& chunkTimes) {
  if (!TimesRise(chunkTimes))
    return EvenlySpaced(chunkTimes.size(), kDefaultAnimationFramesPerSecond);
  std::vector<double> seconds;
  seconds.reserve(chunkTimes.size());
  for (const uint32_t time : chunkTimes) {
    seconds.push_back(static_cast<double>(time - chunkTimes.front()) * kTickSampleFrames /
                      kTickSampleRate);
  }
  return seconds;
}

std::vector<int32_t> FrameTicksFromSeconds(const std::vector<double>& seconds) {
  std::vector<int32_t> ticks(seconds.size(), 1);
  const auto due = [&seconds](size_t k) {
    return std::llround(seconds[k] * static_cast<double>(kTimerTicksPerSecond));
  };
  for (size_t k = 0; k + 1 < seconds.size(); ++k) {
    ticks[k] = static_cast<int32_t>(std::clamp<long long>(due(k + 1) - due(k), 1, INT32_MAX));
  }
  if (seconds.size() >= 2) {
    ticks.back() = ticks[seconds.size() - 2];
  } else if (!ticks.empty()) {
    ticks.back() = static_cast<int32_t>(
        std::lround(static_cast<double>(kTimerTicksPerSecond) / kDefaultAnimationFramesPerSecond));
  }
  return ticks;
}

AnimationFrames::AnimationFrames() = default;
AnimationFrames::~AnimationFrames() = default;

void AnimationFrames::Close() {
  kind_ = Kind::None;
  image_ = {};
  cels_ = {};
  cel_ = {};
  walk_.reset();
  walkNext_ = 0;
  ordinals_.clear();
  times_.clear();
  streamClock_ = false;
  ticks_.clear();
  index_ = 0;
}

bool AnimationFrames::Open(const std::string& path, CurrentPicture& picture) {
  Close();
  if (!StartsLikeChunks(path)) return false;
  Result<FileImage> read = ReadFileImage(path, kMaxCarryingStreamLength);
  if (!read) {
    Close();
    return false;
  }
  image_ = std::move(*read);
  const bool opened = StartsLikeCelFile(image_.file()) ? OpenCels(picture) : OpenCarried(picture);
  if (!opened) Close();
  return opened;
}

bool AnimationFrames::OpenCels(CurrentPicture& picture) {
  if (image_.length > kMaxPictureFileLength) return false;
  cels_ = FindCelAnimationFrames(image_.file());
  // A single cel is a picture, not an animation of one frame.
  if (cels_.frames.empty() || (cels_.frames.size() == 1 && !cels_.animHeader)) return false;
  const std::optional<uint32_t> rate = AnimHeaderFrameRate(image_.file());
  const std::vector<double> seconds =
      rate && *rate > 0 ? EvenlySpaced(cels_.frames.size(), kAnimFrameRateUnitsPerSecond / *rate)
                        : EvenlySpaced(cels_.frames.size(), kDefaultAnimationFramesPerSecond);
  ticks_ = FrameTicksFromSeconds(seconds);
  kind_ = Kind::CelFile;
  // The first frame that decodes is shown first.
  for (size_t k = 0; k < cels_.frames.size(); ++k) {
    if (DecodeCel(k, picture)) {
      index_ = k;
      return true;
    }
  }
  return false;
}

bool AnimationFrames::OpenCarried(CurrentPicture& picture) {
  // One walk to learn which pictures decode and when they are shown; the pictures of the first
  // channel that shows one are played, so two animations of one stream do not interleave.
  StreamPictures survey(image_.file());
  CurrentPicture scratch;
  StreamPicture info;
  std::optional<uint16_t> channel;
  for (size_t ordinal = 0; survey.next(scratch, info); ++ordinal) {
    if (info.result != StreamPictureResult::Decoded) continue;
    if (!channel) channel = info.channel;
    if (info.channel != *channel) continue;
    ordinals_.push_back(ordinal);
    times_.push_back(info.time);
  }
  if (ordinals_.empty()) return false;
  streamClock_ = TimesRise(times_);
  ticks_ = FrameTicksFromSeconds(CarriedPictureSeconds(times_));
  kind_ = Kind::CarriedPictures;
  index_ = 0;
  return DecodeCarried(0, picture);
}

bool AnimationFrames::DecodeCel(size_t k, CurrentPicture& picture) {
  // Decoded into a copy, so that a frame that fails leaves the shown one as it was.
  CurrentPicture decoded;
  if (DecodeCelChunks(cel_, decoded, cels_.frames[k]) != CelFrameResult::Decoded) return false;
  picture = std::move(decoded);
  return true;
}

bool AnimationFrames::DecodeCarried(size_t k, CurrentPicture& picture) {
  const size_t target = ordinals_[k];
  if (!walk_ || walkNext_ > target) {
    walk_ = std::make_unique<StreamPictures>(image_.file());
    walkNext_ = 0;
  }
  CurrentPicture scratch;
  StreamPicture info;
  while (walkNext_ < target) {
    if (!walk_->next(scratch, info)) return false;
    ++walkNext_;
  }
  // Decoded into a copy, so that a picture that fails leaves the shown one as it was.
  CurrentPicture decoded;
  if (!walk_->next(decoded, info)) return false;
  ++walkNext_;
  if (info.result != StreamPictureResult::Decoded) return false;
  picture = std::move(decoded);
  return true;
}

bool AnimationFrames::Next(CurrentPicture& picture) {
  if (!open() || ticks_.empty()) return false;
  index_ = (index_ + 1) % ticks_.size();
  if (kind_ == Kind::CelFile) return DecodeCel(index_, picture);
  return DecodeCarried(index_, picture);
}

std::optional<uint32_t> AnimationFrames::streamTime() const {
  if (!streamClock_ || index_ >= times_.size()) return std::nullopt;
  return times_[index_];
}

std::optional<uint32_t> AnimationFrames::nextStreamTime() const {
  if (!streamClock_ || index_ + 1 >= times_.size()) return std::nullopt;
  return times_[index_ + 1];
}

std::span<const uint8_t> AnimationFrames::streamBytes() const {
  if (kind_ != Kind::CarriedPictures) return {};
  return image_.file();
}

}  // namespace lanternfish
