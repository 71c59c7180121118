// The one BMP writer of the viewer: uncompressed, 32 bits per pixel, rows bottom-up, each pixel
// stored blue, green, red, fourth byte, exactly as the window shows the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture.h"

namespace lanternfish {

constexpr uint64_t kMaxBmpPixels = 16777216;

// The whole file in memory; empty for a picture of more than kMaxBmpPixels pixels. A picture has
// red and blue exchanged and keeps its marker byte; a stream frame is stored as decoded with top
// byte 0. Missing pixels (a picture without pixels) are written as 0.
std::vector<uint8_t> EncodeBmp(const CurrentPicture& picture, bool streamFrame);
// Creates or replaces the file; false when it cannot be written completely.
bool WriteBmp(const CurrentPicture& picture, const std::string& path, bool streamFrame);

}  // namespace lanternfish
