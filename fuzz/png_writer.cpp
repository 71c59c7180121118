// The input read as a PNG or BMP picture; then the input made into a small decoded picture
// (width, height, pixel order and whether black is transparent from the first three bytes, then
// 32-bit pixel words), written as PNG and read back: the same colours, alpha 0 exactly for the
// pixels no decoder wrote and, in picture order, the black ones of a cel drawn without BGND.
#include <cstdlib>
#include <string>

#include "formats/picture.h"
#include "formats/picture_input.h"
#include "formats/png_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lanternfish::InputPicture read;
  std::string error;
  (void)lanternfish::ReadInputPicture({data, size}, 1u << 16, read, error);

  if (size < 3) return 0;
  lanternfish::CurrentPicture picture;
  picture.width = 1 + data[0] % 32;
  picture.height = 1 + data[1] % 32;
  picture.order = data[2] & 1 ? lanternfish::PixelOrder::Display : lanternfish::PixelOrder::Picture;
  picture.blackIsTransparent = (data[2] & 2) != 0;
  const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  for (size_t i = 0; i < pixels; ++i) {
    const size_t at = 3 + i * 4;
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (at + k < size ? data[at + k] : 0);
    // A decoded picture's marker byte is 0 (written) or 0xFF (not written).
    if (picture.order == lanternfish::PixelOrder::Picture)
      word = word & 0x80000000u ? word | 0xFF000000u : word & 0x00FFFFFFu;
    picture.pixels.push_back(word);
  }
  const std::vector<uint8_t> png = lanternfish::EncodePng(picture);
  if (!lanternfish::ReadInputPicture(png, pixels, read, error) || read.width != picture.width ||
      read.height != picture.height) {
    std::abort();
  }
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t shown = lanternfish::DisplayPixel(picture.pixels[i], picture.order);
    const uint8_t* p = read.rgba.data() + i * 4;
    const uint32_t rgb = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    const bool skippedBlack = picture.order == lanternfish::PixelOrder::Picture &&
                              picture.blackIsTransparent && picture.pixels[i] == 0;
    const uint8_t alpha = (shown >> 24) == 0xFF || skippedBlack ? 0 : 0xFF;
    if (rgb != (shown & 0x00FFFFFFu) || p[3] != alpha) std::abort();
  }
  return 0;
}
