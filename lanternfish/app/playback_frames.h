// Pictures the window steps and plays besides Cinepak films: the frames of a file of many cels
// ("CCB ", "ANIM" or "OFST" first) and the pictures a stream carries ("SANM" cel animations,
// "JOIN" pictures), each with the time it is shown. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/cel_animation.h"
#include "formats/picture.h"
#include "media/frame_sources.h"
#include "media/frame_timing.h"

namespace lanternfish {

class StreamPictures;

// Frames shown one after the other when no other timing is known.
constexpr double kDefaultAnimationFramesPerSecond = kDefaultFramesPerSecond;
// An "ANIM" header's frame rate counts sixtieths of a second per frame.
constexpr double kAnimFrameRateUnitsPerSecond = 60.0;

// Whether the file begins with a chunk of a cel file or of a stream: only such files are read
// whole to look for frames or sound.
bool StartsLikeChunks(const std::string& path);

// Seconds from the first frame to each frame of a stream's carried pictures: their chunk times
// (stream ticks) where those rise from the first to the last frame and never fall, otherwise
// kDefaultAnimationFramesPerSecond.
std::vector<double> CarriedPictureSeconds(const std::vector<uint32_t>& chunkTimes);

// 10 ms timer ticks each frame stays on screen, from the frames' start times: the whole ticks
// between one frame's rounded start and the next one's, at least 1, so that a long run keeps the
// rate the times give; the last frame stays as long as the one before it.
std::vector<int32_t> FrameTicksFromSeconds(const std::vector<double>& seconds);

class AnimationFrames {
 public:
  enum class Kind { None, CelFile, CarriedPictures };

  AnimationFrames();
  ~AnimationFrames();
  AnimationFrames(const AnimationFrames&) = delete;
  AnimationFrames& operator=(const AnimationFrames&) = delete;

  // Opens a file of at least two cels (or one behind an "ANIM"/"OFST" header) or a stream that
  // carries pictures, and decodes its first frame into the picture; false, and closed, for any
  // other file or when no frame decodes.
  bool Open(const std::string& path, CurrentPicture& picture);
  void Close();

  bool open() const { return kind_ != Kind::None; }
  Kind kind() const { return kind_; }
  size_t frameCount() const { return ticks_.size(); }
  // Of the frame decoded last.
  size_t index() const { return index_; }
  int32_t delayTicks() const { return ticks_.empty() ? 1 : ticks_[index_]; }
  // Stream ticks of the frame decoded last, when the frames keep the stream's clock.
  std::optional<uint32_t> streamTime() const;
  // Stream ticks of the frame after the one decoded last; none at the end of the frames.
  std::optional<uint32_t> nextStreamTime() const;
  // The whole stream, for its sound; empty for a file of cels.
  std::span<const uint8_t> streamBytes() const;

  // Decodes the next frame into the picture, the first again after the last; false when the
  // frame does not decode (the picture then keeps what it held).
  bool Next(CurrentPicture& picture);

 private:
  bool OpenCels(CurrentPicture& picture);
  bool OpenCarried(CurrentPicture& picture);
  bool DecodeCel(size_t k, CurrentPicture& picture);
  bool DecodeCarried(size_t k, CurrentPicture& picture);

  Kind kind_ = Kind::None;
  FileImage image_;
  // A file of cels.
  CelAnimation cels_;
  CelState cel_;
  // Carried pictures: the walk over the stream, and the stream ordinal of each frame played (the
  // pictures of the first channel that shows one, in stream order).
  std::unique_ptr<StreamPictures> walk_;
  size_t walkNext_ = 0;  // stream ordinal of the picture the walk gives next
  std::vector<size_t> ordinals_;
  std::vector<uint32_t> times_;
  bool streamClock_ = false;

  std::vector<int32_t> ticks_;
  size_t index_ = 0;
};

}  // namespace lanternfish
