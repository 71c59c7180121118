#include "stream/stream.h"

namespace lanternfish {

OpenStreamCode OpenStream(StreamState& stream, CurrentPicture& picture, const std::string& path) {
  (void)picture;
  (void)path;
  CloseStream(stream);
  return OpenStreamCode::CannotOpen;
}

NextFrameCode NextFrame(StreamState& stream, CurrentPicture& picture) {
  (void)picture;
  return stream.open ? NextFrameCode::NoFilmChunk : NextFrameCode::NotOpen;
}

void CloseStream(StreamState& stream) { stream = StreamState{}; }

}  // namespace lanternfish
