// The one BMP writer of the viewer: uncompressed, 32 bits per pixel, rows bottom-up, each pixel
// stored blue, green, red, fourth byte, exactly as the window shows the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture.h"

namespace lanternfish {

constexpr uint64_t kMaxBmpPixels = 16777216;

// The whole file in memory; empty for a picture of more than kMaxBmpPixels pixels. Each pixel is
// stored as DisplayPixel gives it for the picture's order: a cel or IMAG picture has red and blue
// exchanged and keeps its marker byte; a stream frame is stored as painted with top byte 0.
// Missing pixels (a picture without pixels) are written as 0.
std::vector<uint8_t> EncodeBmp(const CurrentPicture& picture);
// A bitmap's words are stored as held.
std::vector<uint8_t> EncodeBmp(const Bitmap32& bitmap);
// Create or replace the file; false when it cannot be written completely, with the reason in
// error when given.
bool WriteBmp(const CurrentPicture& picture, const std::string& path, std::string* error = nullptr);
bool WriteBmp(const Bitmap32& bitmap, const std::string& path, std::string* error = nullptr);

}  // namespace lanternfish
