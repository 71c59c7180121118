// The frames of the input as a file of many cels, and the cel animation frames and joined
// pictures of the input as a stream, all channels together and channel 0 alone.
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
  (void)lanternfish::StreamPictureChannels(file);
  lanternfish::StreamPictures pictures(file, 0);
  lanternfish::StreamPicture info;
  while (pictures.next(picture, info)) {
  }
  return 0;
}
