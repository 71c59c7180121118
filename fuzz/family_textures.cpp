// The texture family readers on the input bytes as the family file of a PC track: scenery and
// object textures (as BMP pictures), the horizon picture and the 3D models with their textures.
#include "models/models.h"
#include "textures/horizon.h"
#include "track_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterTrackScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto run = fuzzing::FreshRun({16, 0, 0, 0});
  fuzzing::FamilyInMemory(*run, std::vector<uint8_t>(data, data + size));
  // Scenery textures 0 to 5 use all three image tags of two bundles.
  for (int32_t n = 0; n < 6; ++n) trackloom::ExportSceneryTexture(*run, n);
  for (uint16_t n = 0; n < 3; ++n) trackloom::ExportObjectTexture(*run, n);
  trackloom::ExportHorizonTexture(*run);
  // Even models come from the first set, odd ones from the second.
  for (int32_t model = 0; model < 4; ++model) {
    const trackloom::ModelState& models = run->Models;
    trackloom::ExportModel(*run, 30.0f * static_cast<float>(model), 1.0f, 2.0f, 3.0f, model,
                           models.ModelVertexTotal, 4 * models.ModelPolygonTotal + 1, false);
  }
  return 0;
}
