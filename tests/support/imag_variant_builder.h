// Synthetic IMAG files in the layouts the 3DO tools write: the full 28-byte "IMAG" chunk (bits
// per pixel, pixel order and the other one-byte fields), an optional "VDL " chunk of per-line
// colour tables, and a "PDAT" chunk holding pixel bytes the caller lays out.
#pragma once

#include <cstdint>
#include <vector>

namespace support {

// A "VDL " command word that writes one colour register: tables 0 writes all three components,
// 1 blue only, 2 green only, 3 red only.
uint32_t LineColourWord(uint32_t tables, uint32_t reg, uint8_t red, uint8_t green, uint8_t blue);
constexpr uint32_t kLineNoOperation = 0xE1000000u;

struct ImagVariantRecipe {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t imagChunkSize = 28;  // 24 leaves the one-byte fields out, as other tools do
  uint32_t bytesPerRow = 0;
  uint8_t bitsPerPixel = 16;
  uint8_t pixelOrder = 1;
  std::vector<uint8_t> pixelBytes;  // the "PDAT" payload
  // Per-line entries of a "VDL " chunk (before "PDAT"), each up to 36 command words, filled up
  // with no-operation words; no entries: no chunk.
  std::vector<std::vector<uint32_t>> lineEntries;
  int64_t lineEntryCount = -1;  // the count stored in the chunk; -1: the number of entries
};

std::vector<uint8_t> BuildImagVariant(const ImagVariantRecipe& recipe);

// Pixel bytes in the other layouts, from row-major values.
std::vector<uint8_t> Rows16Bytes(const std::vector<uint16_t>& values);
std::vector<uint8_t> Words32Bytes(const std::vector<uint32_t>& words);

}  // namespace support
