// The packet file readers on the input bytes as the packet file of a 3DO track: the header, the
// object and scenery cels, every cel in file order, and the 3D models with their texture cels.
#include "models/models.h"
#include "track_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterTrackScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto run = fuzzing::FreshRun({0, 0, 0, 0x0E});
  fuzzing::PacketInMemory(*run, std::vector<uint8_t>(data, data + size));
  (void)trackloom::ReadPacketHeader(*run);
  for (uint16_t n = 0; n < 3; ++n) trackloom::CutObjectCel(*run, n);
  for (int32_t n = 0; n < 4; ++n) trackloom::CutSceneryCel(*run, n);
  trackloom::CutAllPacketCels(*run);
  for (int32_t model = 0; model < 4; ++model) {
    const trackloom::ModelState& models = run->Models;
    trackloom::ExportPacketModel(*run, 30.0f * static_cast<float>(model), 1.0f, 2.0f, 3.0f, model,
                                 models.ModelVertexTotal, models.PacketTexCounter);
  }
  return 0;
}
