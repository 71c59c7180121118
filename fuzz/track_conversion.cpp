// The whole track conversion on the input bytes, in a scratch directory. The first byte chooses
// what the rest is: 0 the track file; 1 the texture family file beside the PC sample track;
// 2 the packet file beside the 3DO sample track.
#include <cstdint>
#include <vector>

#include "support/track_image.h"
#include "track_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterTrackScratchDirectory();
  (void)fuzzing::SideFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> rest(data + 1, data + size);
  const fuzzing::SampleSideFiles& samples = fuzzing::SideFiles();
  std::vector<uint8_t> track;
  support::WriteFile("FUZ_001.FAM", {});
  support::WriteFile("FUZ_PKT_000", {});
  switch (data[0] % 3) {
    case 0:
      track = std::move(rest);
      break;
    case 1:
      track = samples.pcTrack;
      support::WriteFile("FUZ_001.FAM", rest);
      break;
    case 2:
      track = samples.threeDOTrack;
      support::WriteFile("FUZ_PKT_000", rest);
      break;
  }
  auto run = fuzzing::FreshRun(std::move(track));
  trackloom::ConvertTrack(*run);
  return 0;
}
