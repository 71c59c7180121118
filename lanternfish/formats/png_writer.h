// PNG files of the decoded picture: 8 bits per channel, the same colours as the BMP file of the
// picture; a pixel the console would not draw (IsTransparentPixel: one no decoder wrote, or a
// black one of a cel without BGND) has alpha 0, every other is opaque.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture.h"

namespace lanternfish {

// The whole file in memory; empty for a picture of no pixels or of more than kMaxBmpPixels.
// Pictures with transparent pixels are stored with an alpha channel, all others as RGB.
std::vector<uint8_t> EncodePng(const CurrentPicture& picture);
// Creates or replaces the file; false when it cannot be written completely (error, when given,
// says why).
bool WritePng(const CurrentPicture& picture, const std::string& path, std::string* error = nullptr);

}  // namespace lanternfish
