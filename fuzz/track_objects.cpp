// The road and object readers on the input bytes as a track file, with the sample's family and
// packet files beside it so that placed 3D models and object textures are read too.
#include "track_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterTrackScratchDirectory();
  (void)fuzzing::SideFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto run = fuzzing::FreshRun(std::vector<uint8_t>(data, data + size));
  fuzzing::FamilyInMemory(*run, fuzzing::SideFiles().family);
  fuzzing::PacketInMemory(*run, fuzzing::SideFiles().packet);
  trackloom::ReadVirtualRoad(*run);
  trackloom::ReadObjects(*run);
  return 0;
}
