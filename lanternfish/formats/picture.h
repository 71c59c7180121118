// The decoded picture every loader fills and the window draws, saves and converts, and the small
// byte-order and colour helpers all 3DO loaders share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lanternfish {

// A decoded pixel: red in bits 0-7, green 8-15, blue 16-23 (each a 5-bit value shifted left by 3);
// top byte 0 for a written pixel, 0xFF for one no decoder wrote. Stream frames keep blue in 0-7.
using ColourWord = uint32_t;
constexpr ColourWord kUnwrittenPixel = 0xFF000000u;

// The one decoded picture: width x height words, row-major, top row first.
struct CurrentPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

uint32_t ReadBE32(const uint8_t* bytes);
uint16_t ReadBE16(const uint8_t* bytes);
uint32_t SwapBytes32(uint32_t word);
// Index of the first 32-bit unit (offset a multiple of 4, below length / 4) equal to the four
// characters of id, or -1.
int64_t FindChunkWord(std::span<const uint8_t> fileImage, size_t length, const char id[4]);
ColourWord Rgb555ToColour(uint16_t colour);

}  // namespace lanternfish
