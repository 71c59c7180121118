// The track block walk alone on the input bytes as a track file: the "TRKD" blocks into
// TrkdTable, the scenery and fence models, and the track's cels cut out at the end.
#include "track_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterTrackScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto run = fuzzing::FreshRun(std::vector<uint8_t>(data, data + size));
  trackloom::ReadTrackBlocks(*run);
  return 0;
}
