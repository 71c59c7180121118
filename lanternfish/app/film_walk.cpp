#include "app/film_walk.h"

#include <string>
#include <utility>

namespace lanternfish {

FilmWalk::FilmWalk(StreamState& stream, const CurrentPicture& picture)
    : stream_(std::move(stream)) {
  // What was moved out is no open stream any more.
  CloseStream(stream);
  frame_.picture = picture;
  frame_.time = {stream_.presentationTime, kStreamClock};
  frame_.offset = stream_.currentPosition;
}

std::optional<uint64_t> FilmWalk::frameCount() const {
  if (stream_.frameCount < 0) return std::nullopt;
  return static_cast<uint64_t>(stream_.frameCount);
}

Result<const VideoFrame*> FilmWalk::next() {
  const NextFrameCode code = NextFrame(stream_, frame_.picture);
  if (code != NextFrameCode::Ok) {
    return Fail("no frame decoded (code " + std::to_string(static_cast<int>(code)) + ")",
                stream_.currentPosition);
  }
  ++frame_.index;
  frame_.time = {stream_.presentationTime, kStreamClock};
  frame_.offset = stream_.currentPosition;
  return &frame_;
}

Result<const VideoFrame*> FilmWalk::frame(uint64_t k) {
  rewind();
  Result<const VideoFrame*> frame = next();
  for (uint64_t call = 0; call < k && frame; ++call) frame = next();
  return frame;
}

void FilmWalk::rewind() {
  // As after opening: the walk goes on after the chunk at its first position, which is the film
  // header where one precedes the frames (its size and a fresh decoder are taken again).
  stream_.currentPosition = stream_.firstPosition;
  frame_.index = static_cast<uint64_t>(-1);
}

}  // namespace lanternfish
