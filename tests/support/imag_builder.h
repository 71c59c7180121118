// Synthetic 3DO 16-bit pictures: IMAG files (an "IMAG" and a "PDAT" chunk, optionally after
// filler bytes) and banners (the 8-byte signature ending in "SCRN"), pixels stored in row pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace support {

// width x height 16-bit colours, row-major, as 32-bit words of row pairs: even row in the first
// two bytes, odd row in the last two; an odd last row's pair has 0 for the missing row.
std::vector<uint8_t> RowPairWords(int32_t width, int32_t height,
                                  const std::vector<uint16_t>& colours);

struct ImagRecipe {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> colours;  // width x height
  size_t leadingBytes = 0;        // filler before the "IMAG" chunk (a multiple of 4 to be found)
  size_t pixelBytesDropped = 0;   // cut this many bytes off the end of the file
};

std::vector<uint8_t> BuildImag(const ImagRecipe& recipe);
std::vector<uint8_t> BuildBanner(const ImagRecipe& recipe);
// A disc's banner screen: a banner whose header gives the count of its pixel bytes (whole row
// pairs), the file ending with them.
std::vector<uint8_t> BuildBannerScreen(const ImagRecipe& recipe);

}  // namespace support
