// A Cinepak film as the window plays it: the stream walk from frame chunk to frame chunk, which
// runs round to the first frame after the last, as a FrameSource whose frames carry their own
// durations. The walk's stream state and picture are held here; Qt-free.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/picture.h"
#include "media/frame_source.h"
#include "stream/stream.h"

namespace lanternfish {

class FilmWalk final : public FrameSource {
 public:
  // Takes over an open stream and the picture its walk decoded last (the first frame, after
  // OpenStream); the walk goes on from there. The stream given is left closed.
  FilmWalk(StreamState& stream, const CurrentPicture& picture);

  // The film header's count, which playing fetches before it stops.
  std::optional<uint64_t> frameCount() const override;
  // None of the one timing rule: each frame stays for its own duration (delayTicks()).
  const FrameTiming& timing() const override { return timing_; }
  // The walk's next call: a frame, or an "SHDR" met (the picture as it was). A call that gives
  // no frame (the film header met again after the end of the file, a chunk too large, damage) is
  // a failure with the chunk's offset; the call after it goes on. It never ends: the walk runs
  // round.
  Result<const VideoFrame*> next() override;
  // Frame k counted in calls of the walk from the first frame (k = 0); a call that gives no frame
  // on the way is the failure given.
  Result<const VideoFrame*> frame(uint64_t k) override;
  // Back to where OpenStream left the walk: the next call gives the first frame.
  void rewind() override;

  const StreamState& stream() const { return stream_; }
  StreamState& stream() { return stream_; }
  // The walk's picture: the frame decoded last, or what a call that failed left of it.
  const CurrentPicture& picture() const { return frame_.picture; }
  // Timer ticks the frame decoded last stays on screen.
  int32_t delayTicks() const { return stream_.delay; }

 private:
  StreamState stream_;
  VideoFrame frame_;
  FrameTiming timing_;
};

}  // namespace lanternfish
