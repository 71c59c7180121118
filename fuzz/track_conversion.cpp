// The whole track conversion on the input bytes, in a scratch directory. The first byte chooses
// what the rest is: 0 the track file; 1 the texture family file beside a small PC track; 2 the
// packet file beside a small 3DO track (the byte modulo 3). The side files are handed over in
// memory, as the converter holds them once read.
//
// The rebuilt 3DO track is written at its full capacity whatever the input (two files of about
// 7 MB), which would set the pace of every run; it is rebuilt only where the first byte is 3 or
// more, so that most runs take the readers and writers of every other output.
#include <cstdint>
#include <vector>

#include "gltf/gltf_export.h"
#include "inversion/inversion.h"
#include "textures/horizon.h"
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
  trackloom::TrackGlb glb(*run);
  if (data[0] >= 3) {
    trackloom::ConvertTrack(*run);
    glb.write("FUZ.glb");
    return 0;
  }
  // ConvertTrack's steps up to the rebuilt track (FreshRun has reset the outputs).
  trackloom::ReadVirtualRoad(*run);
  trackloom::ReadObjects(*run);
  trackloom::ReadTrackBlocks(*run);
  trackloom::ExportHorizonTexture(*run);
  trackloom::WriteHorizonModel(*run);
  glb.write("FUZ.glb");
  return 0;
}
