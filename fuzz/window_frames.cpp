// What the window reads of a selected file to play it: the frames of a file of many cels or of
// the pictures a stream carries, stepped past the last one and round to the first, their timing,
// and an "ANIM" header's frame rate.
#include <algorithm>

#include "app/frame_player.h"
#include "fuzz_support.h"
#include "media/frame_sources.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternfish;
  const std::string path = fuzzing::WriteInput(data, size, "input.bin");
  (void)AnimHeaderFrameRate({data, size});
  FramePlayer frames;
  CurrentPicture picture;
  if (!frames.Open(path, picture)) return 0;
  const size_t steps = std::min<size_t>(frames.frameCount() + 1, 16);
  for (size_t i = 0; i < steps; ++i) {
    (void)frames.Next(picture);
    (void)frames.delayTicks();
    (void)frames.streamTime();
    (void)frames.nextStreamTime();
  }
  return 0;
}
