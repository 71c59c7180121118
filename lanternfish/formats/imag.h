// 3DO 16-bit pictures: IMAG files (an "IMAG" and a "PDAT" chunk) and banners (an 8-byte signature
// ending in "SCRN"); both store two vertically adjacent pixels per 32-bit word.
#pragma once

#include <cstdint>
#include <string>

#include "formats/picture.h"

namespace lanternfish {

enum class ImagResult : int {
  Loaded = 0,
  CannotOpen = 1,
  TooLong = 2,
  NotAnImage = 3,  // no aligned "IMAG" and no banner signature, or "IMAG" without "PDAT"
  BadSize = 4,     // more than 16,777,216 pixels, or too few pixel bytes
};

enum class ImagForm : int { None = 0, Imag = 1, Banner = 2 };

constexpr int64_t kMaxImagPixels = 16777216;

// Reads an IMAG file or banner into the picture. form (optional) tells which of the two was seen.
ImagResult LoadImag(CurrentPicture& picture, const std::string& path, ImagForm* form = nullptr);
ImagResult LoadImagImage(CurrentPicture& picture, const FileImage& image, ImagForm* form = nullptr);

}  // namespace lanternfish
