// The whole track conversion on the input bytes, in a scratch directory. The first byte chooses
// what the rest is: 0 the track file; 1 the texture family file beside a small PC track; 2 the
// packet file beside a small 3DO track. The side files are handed over in memory, as the
// converter holds them once read.
#include <cstdint>
#include <vector>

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
  std::vector<uint8_t> family;
  std::vector<uint8_t> packet;
  switch (data[0] % 3) {
    case 0:
      track = std::move(rest);
      break;
    case 1:
      track = samples.pcTrack;
      family = std::move(rest);
      break;
    case 2:
      track = samples.threeDOTrack;
      packet = std::move(rest);
      break;
  }
  auto run = fuzzing::FreshRun(std::move(track));
  fuzzing::FamilyInMemory(*run, std::move(family));
  fuzzing::PacketInMemory(*run, std::move(packet));
  trackloom::ConvertTrack(*run);
  return 0;
}
