// Synthetic 3DO cel files: a control block of any size, an optional palette and pixel data of
// every depth, packed (with an encoder that uses all four packet types) or unpacked, coded or
// uncoded, with the preamble words in the block or in the pixel chunk. Also a fresh folder for
// files the viewer's tests read and write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/scratch.h"

namespace support {

// A pixel value the packed encoder leaves transparent (a skip packet or the row's end).
constexpr int32_t kTransparent = -1;

struct CelRecipe {
  int32_t width = 0;
  int32_t height = 0;
  int bitsPerPixel = 8;  // 1, 2, 4, 6, 8 or 16; other values go into DepthCode via depthCode
  int depthCode = -1;    // -1: the code of bitsPerPixel
  bool packed = false;
  bool uncoded = false;
  bool preambleInBlock = true;
  std::vector<uint16_t> palette;  // empty: no "PLUT" chunk; else 32 colours
  // width x height values, row-major; kTransparent only in packed cels (0 in unpacked ones).
  std::vector<int32_t> values;
  uint32_t ccbSize = 80;  // size of the "CCB " chunk
};

int DepthCodeOf(int bitsPerPixel);

// One packed row: the offset field, packets (literal, repeat, skip for transparent runs, and an
// end packet when the row ends transparent), padded to whole words, at least 8 bytes.
std::vector<uint8_t> PackRow(int bitsPerPixel, const std::vector<int32_t>& row);
// Rows of a packed or unpacked cel, one after the other.
std::vector<uint8_t> CelPixelData(const CelRecipe& recipe);
std::vector<uint8_t> BuildCel(const CelRecipe& recipe);

// Writes MSB-first bit fields, as a cel stores them.
class BitWriter {
 public:
  void put(uint32_t value, int bits);
  void alignToByte();
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 8;  // bits used in the last byte
};

void PutBE32(std::vector<uint8_t>& out, uint32_t value);
void PutBE16(std::vector<uint8_t>& out, uint16_t value);
void PutText(std::vector<uint8_t>& out, const char* fourCharacters);

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  return ReadFile(path);
}

}  // namespace support
