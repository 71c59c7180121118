// Ordinary pictures read as the source of cels and IMAG pictures: PNG files (every colour type and
// depth) and uncompressed BMP files (1, 4, 8, 16, 24 and 32 bits per pixel), recognised by their
// first bytes. Every size is checked before anything is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lanternfish {

// Red, green, blue and alpha bytes per pixel, row-major, top row first.
struct InputPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

// A pixel whose alpha is below this is transparent; any other pixel is opaque.
constexpr uint8_t kOpaqueAlpha = 128;

// Reads a PNG or BMP file held in memory. A picture of more than maxPixels pixels, damaged or
// unsupported data give false with a message in error (no file name, no line end).
bool ReadInputPicture(std::span<const uint8_t> file, uint64_t maxPixels, InputPicture& picture,
                      std::string& error);

}  // namespace lanternfish
