// LoadCel and DecodeCel on the input bytes as a cel file held in memory.
#include "formats/cel.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lanternfish::FileImage image = fuzzing::ImageOf(data, size);
  lanternfish::CelState cel;
  lanternfish::CurrentPicture picture;
  if (lanternfish::LoadCelImage(cel, picture, image) == lanternfish::CelResult::Loaded)
    (void)lanternfish::DecodeCel(cel, picture);
  return 0;
}
