// A stream file opened, walked for more frames than it can hold (so the walk wraps round) and
// closed.
#include "fuzz_support.h"
#include "stream/stream.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lanternfish::StreamState stream;
  lanternfish::CurrentPicture picture;
  if (lanternfish::OpenStream(stream, picture,
                              lanternfish::MemorySource(std::span<const uint8_t>(data, size))) ==
      lanternfish::OpenStreamCode::Ok) {
    for (int i = 0; i < 24; ++i) (void)lanternfish::NextFrame(stream, picture);
  }
  lanternfish::CloseStream(stream);
  return 0;
}
