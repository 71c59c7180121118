// The pictures of a file one after the other, each with its presentation time: a Cinepak film,
// the cels of a file of many cels, the pictures a stream carries on a channel, or a single
// picture as a source of one frame. Every surface walks frames through this one interface.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/picture.h"
#include "io/result.h"
#include "media/frame_timing.h"

namespace lanternfish {

struct VideoFrame {
  CurrentPicture picture;
  uint64_t index = 0;   // from 0, in the order the source gives its frames
  Timestamp time;       // presentation time
  uint64_t offset = 0;  // of the frame's chunk in the file (0 for a single picture)
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  // The number of frames, when it is known before the walk reaches the end. A film counts the
  // whole frame chunks it holds, which may be fewer than its film header promises.
  virtual std::optional<uint64_t> frameCount() const = 0;
  // The frames' times, by the one timing rule.
  virtual const FrameTiming& timing() const = 0;

  // Decodes the frame after the one decoded last (the first after opening); null at the end.
  // A frame that does not decode is a failure with its offset; the next call moves past it.
  virtual Result<const VideoFrame*> next() = 0;
  // Decodes frame k, as stepping from the first frame to it would give it (a film's frames
  // build on the frames before them, so an earlier k starts the walk again).
  virtual Result<const VideoFrame*> frame(uint64_t k) = 0;
  // Starts again before the first frame.
  virtual void rewind() = 0;
};

}  // namespace lanternfish
