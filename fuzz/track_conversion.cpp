// The whole track conversion on the input bytes, in a scratch directory. The first byte chooses
// what the rest is: 0 the track file; 1 the texture family file beside the PC sample track;
// 2 the packet file beside the 3DO sample track.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/convert.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "support/sample.h"
#include "support/track_image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  auto run = std::make_unique<trackloom::Run>();
  run->TrackName = "FUZ.TRK";
  run->TrackPrefix = "FUZ";
  run->PacketFileName = "FUZ_PKT_000";
  support::WriteFile("FUZ_001.FAM", {});
  support::WriteFile("FUZ_PKT_000", {});
  switch (data[0] % 3) {
    case 0:
      run->TrackFile = rest;
      break;
    case 1:
      run->TrackFile = support::BuildSample(support::TrackEdition::Original).track.bytes();
      support::WriteFile("FUZ_001.FAM", rest);
      break;
    case 2:
      run->TrackFile = support::BuildSample(support::TrackEdition::ThreeDO).track.bytes();
      support::WriteFile("FUZ_PKT_000", rest);
      break;
  }
  trackloom::ConvertTrack(*run);
  return 0;
}
