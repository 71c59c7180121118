// The frames of the input as a file of many cels, and the cel animation frames and joined IMAG
// pictures of the input as a stream.
#include "formats/cel_animation.h"
#include "stream/stream_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  lanternfish::CurrentPicture picture;
  lanternfish::CelState cel;
  for (const lanternfish::CelFrameChunks& frame :
       lanternfish::FindCelAnimationFrames(file).frames) {
    (void)lanternfish::DecodeCelChunks(cel, picture, frame);
  }
  lanternfish::StreamPictures pictures(file);
  lanternfish::StreamPicture info;
  while (pictures.next(picture, info)) {
  }
  (void)lanternfish::CountStreamPictures(file);
  return 0;
}
