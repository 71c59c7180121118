// LoadImag on the input bytes as an IMAG file or banner held in memory.
#include "formats/imag.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lanternfish::FileImage image = fuzzing::ImageOf(data, size);
  lanternfish::CurrentPicture picture;
  (void)lanternfish::LoadImagImage(picture, image);
  return 0;
}
