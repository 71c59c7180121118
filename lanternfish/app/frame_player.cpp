#include "app/frame_player.h"

#include "locate/source_path.h"
#include "media/frame_timing.h"

namespace lanternfish {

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
    if (Decode(k, picture)) return true;
  }
  Close();
  return false;
}

void FramePlayer::Close() {
  kind_ = Kind::None;
  frames_.reset();
  media_.reset();
  ticks_.clear();
  streamClock_ = false;
  index_ = 0;
}

bool FramePlayer::Decode(size_t k, CurrentPicture& picture) {
  index_ = k;
  const Result<const VideoFrame*> frame = frames_->frame(k);
  if (!frame || *frame == nullptr) return false;
  picture = (*frame)->picture;
  return true;
}

bool FramePlayer::Next(CurrentPicture& picture) {
  if (!open() || ticks_.empty()) return false;
  return Decode((index_ + 1) % ticks_.size(), picture);
}

std::optional<uint32_t> FramePlayer::streamTime() const {
  if (!streamClock_ || index_ >= ticks_.size()) return std::nullopt;
  return static_cast<uint32_t>(frames_->timing().ticks[index_]);
}

std::optional<uint32_t> FramePlayer::nextStreamTime() const {
  if (!streamClock_ || index_ + 1 >= ticks_.size()) return std::nullopt;
  return static_cast<uint32_t>(frames_->timing().ticks[index_ + 1]);
}

}  // namespace lanternfish
