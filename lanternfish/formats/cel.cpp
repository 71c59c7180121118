#include "formats/cel.h"

namespace lanternfish {

int CelBitsPerPixel(uint32_t depthCode) {
  static constexpr int kBits[8] = {0, 1, 2, 4, 6, 8, 16, 0};
  return kBits[depthCode & 7u];
}

CelResult LoadCel(CelState& cel, CurrentPicture& picture, const std::string& path) {
  (void)cel;
  (void)picture;
  (void)path;
  return CelResult::CannotOpen;
}

CelResult LoadCelImage(CelState& cel, CurrentPicture& picture, const FileImage& image) {
  (void)cel;
  (void)picture;
  (void)image;
  return CelResult::NotACel;
}

DecodeCelResult DecodeCel(const CelState& cel, CurrentPicture& picture) {
  (void)cel;
  (void)picture;
  return DecodeCelResult::UnsupportedDepth;
}

void ReleaseCelPixels(CelState& cel) {
  cel.pixelData = {};
}

}  // namespace lanternfish
