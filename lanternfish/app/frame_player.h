// The frames the window steps and plays besides Cinepak films: a file of many cels or the
// pictures a stream carries, taken from the media core's FrameSource and paced by its one timing
// rule, with the sound of the same file. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/picture.h"
#include "media/frame_source.h"
#include "media/media.h"

namespace lanternfish {

class FramePlayer {
 public:
  enum class Kind { None, CelFile, CarriedPictures };

  // Opens the file at the path (an IMAGE//PATH inside a disc too) once, and plays it when it is
  // a file of many cels or a stream that carries pictures and holds no film: the first frame that
  // decodes goes into the picture. False, and closed, for any other file.
  bool Open(const std::string& path, CurrentPicture& picture);
  // The same, over a media already open.
  bool Open(Media media, CurrentPicture& picture);
  void Close();

  bool open() const { return kind_ != Kind::None; }
  Kind kind() const { return kind_; }
  size_t frameCount() const { return ticks_.size(); }
  // Of the frame decoded last.
  size_t index() const { return index_; }
  // 10 ms timer ticks the frame decoded last stays on screen.
  int32_t delayTicks() const { return ticks_.empty() ? 1 : ticks_[index_]; }
  // Stream ticks of the frame decoded last, when the frames keep the stream's clock.
  std::optional<uint32_t> streamTime() const;
  // Stream ticks of the frame after the one decoded last; none at the end of the frames.
  std::optional<uint32_t> nextStreamTime() const;
  // The open file, for its sound; null when closed.
  const Media* media() const { return media_ ? &*media_ : nullptr; }

  // Decodes the next frame into the picture, the first again after the last; false when the
  // frame does not decode (the picture then keeps what it held).
  bool Next(CurrentPicture& picture);

 private:
  bool Decode(size_t k, CurrentPicture& picture);

  Kind kind_ = Kind::None;
  std::optional<Media> media_;
  std::unique_ptr<FrameSource> frames_;
  std::vector<int32_t> ticks_;
  bool streamClock_ = false;
  size_t index_ = 0;
};

}  // namespace lanternfish
