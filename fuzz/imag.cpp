// LoadImag on the input bytes as an IMAG file or banner held in memory, and LoadBannerScreen on
// them as a disc's banner screen.
#include <cstdlib>

#include "formats/imag.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lanternfish::FileImage image = fuzzing::ImageOf(data, size);
  lanternfish::CurrentPicture picture;
  (void)lanternfish::LoadImagImage(picture, image);
  lanternfish::CurrentPicture screen;
  if (lanternfish::LoadBannerScreen(screen, {data, size}) &&
      screen.pixels.size() != static_cast<size_t>(screen.width) * screen.height) {
    std::abort();
  }
  return 0;
}
