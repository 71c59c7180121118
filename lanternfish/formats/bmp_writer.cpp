#include "formats/bmp_writer.h"

namespace lanternfish {

std::vector<uint8_t> EncodeBmp(const CurrentPicture& picture, bool streamFrame) {
  (void)picture;
  (void)streamFrame;
  return {};
}

bool WriteBmp(const CurrentPicture& picture, const std::string& path, bool streamFrame) {
  (void)picture;
  (void)path;
  (void)streamFrame;
  return false;
}

}  // namespace lanternfish
