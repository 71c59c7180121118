/*
 * Builds a 16-bit IMAG file from an RGBA picture. EncodeImag first checks the size and the RGBA
 * buffer, then writes a 28-byte "IMAG" chunk and a "PDAT" chunk whose 32-bit words each hold an
 * even row's 5-5-5 pixel followed by the pixel below it.
 */
#include "formats/imag_writer.h"

#include <utility>

#include "formats/imag.h"
#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// Seven words counting the identifier and size, so the reader's full-chunk test passes and it
// reads the one-byte fields.
constexpr uint32_t kImagChunkBytes = 28;
// Bits per pixel, colour components, planes; then colour space (RGB), compression (none), colour
// format (5-5-5), pixel order (row pairs), version.
constexpr uint32_t kImagDepthWord = (16u << 24) | (3u << 16) | (1u << 8);
// Puts 1 in the pixel-order byte (chunk offset 26); the reader takes 0 there as rows in order and
// anything else as row pairs.
constexpr uint32_t kImagOrderWord = 1u << 8;

// Keeps the top five bits of red, green and blue and ignores alpha: (255, 128, 0) gives 31 << 10 |
// 16 << 5 = 0x7E00.
uint16_t To555(const uint8_t* rgba) {
  return static_cast<uint16_t>(((rgba[0] >> 3) << 10) | ((rgba[1] >> 3) << 5) | (rgba[2] >> 3));
}

}  // namespace

bool EncodeImag(const InputPicture& picture, std::vector<uint8_t>& file, std::string& error) {
  // Matching the RGBA length to width x height x 4 keeps every read below inside the buffer.
  if (picture.width <= 0 || picture.height <= 0 ||
      int64_t{picture.width} * picture.height > kMaxImagPixels ||
      picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
    error = "the picture has " + std::to_string(picture.width) + " x " +
            std::to_string(picture.height) + " pixels; an IMAG picture holds 1 to " +
            std::to_string(kMaxImagPixels);
    return false;
  }
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  // A height of 5 gives 3 pairs, the last holding row 4 and zeros.
  const size_t pairs = (height + 1) / 2;

  ByteWriter out;
  out.bytes().reserve(kImagChunkBytes + 8 + pairs * width * 4);
  out.tag("IMAG");
  out.be32(kImagChunkBytes);
  out.be32(static_cast<uint32_t>(width));
  out.be32(static_cast<uint32_t>(height));
  out.be32(static_cast<uint32_t>(width * 2));  // bytes per row of 16-bit pixels
  out.be32(kImagDepthWord);
  out.be32(kImagOrderWord);
  out.tag("PDAT");
  // The size counts the chunk's own 8-byte header.
  out.be32(static_cast<uint32_t>(8 + pairs * width * 4));
  // An odd last row pairs with a row of zeros.
  for (size_t pair = 0; pair < pairs; ++pair) {
    const uint8_t* even = picture.rgba.data() + pair * 2 * width * 4;
    const uint8_t* odd = pair * 2 + 1 < height ? even + width * 4 : nullptr;
    for (size_t x = 0; x < width; ++x) {
      out.be16(To555(even + x * 4));
      out.be16(odd != nullptr ? To555(odd + x * 4) : 0);
    }
  }
  file = std::move(out.bytes());
  return true;
}

}  // namespace lanternfish
