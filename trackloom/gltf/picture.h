// The pictures a glTF file embeds: the pixels of a 24-bit BMP picture the run wrote, encoded as
// PNG (the formats glTF viewers read are PNG and JPEG, and only PNG keeps the pixels exactly).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trackloom::gltf {

// Where the pixels of an uncompressed 24-bit BMP picture lie in its bytes: `height` rows of
// `stride` bytes from `firstStoredRow` on, blue, green, red, stored bottom-up unless `topDown`.
struct BmpPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t stride = 0;
  bool topDown = false;
  const uint8_t* firstStoredRow = nullptr;
};

// The pixels of an uncompressed 24-bit BMP picture; nothing for another kind of picture or one
// whose rows the file does not hold.
std::optional<BmpPixels> FindBmpPixels(std::span<const uint8_t> bmp);

// The size of the PNG file AppendPng makes of the picture.
size_t PngBytes(const BmpPixels& pixels);

// Appends the picture as a PNG file to `out`, top row first. Its pixel data is deflate's stored
// blocks: the pictures are small and a viewer inflates them as fast either way, while compressing
// them would take longer than the rest of the glTF file.
void AppendPng(const BmpPixels& pixels, std::vector<uint8_t>& out);

}  // namespace trackloom::gltf
