// The pictures a glTF file embeds: the pixels of a 24-bit BMP picture the run wrote, encoded as
// PNG (the formats glTF viewers read are PNG and JPEG, and only PNG keeps the pixels exactly).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace trackloom::gltf {

// Red, green, blue bytes, top row first.
struct RgbPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// The pixels of an uncompressed 24-bit BMP picture (rows stored bottom-up, or top-down for a
// negative height); nothing for another kind of picture or one whose rows the file does not hold.
std::optional<RgbPicture> ReadBmpPixels(std::span<const uint8_t> bmp);

}  // namespace trackloom::gltf

struct z_stream_s;

namespace trackloom::gltf {

// Encodes pictures as PNG files, one after another with the same compressor.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // The picture as a PNG file; empty when it could not be encoded.
  std::vector<uint8_t> encode(const RgbPicture& picture);

 private:
  std::unique_ptr<z_stream_s> stream_;
  std::vector<uint8_t> rows_;        // the filtered rows of the picture being encoded
  std::vector<uint8_t> compressed_;  // their compression
};

// The picture as a PNG file; empty when it could not be encoded.
std::vector<uint8_t> EncodePng(const RgbPicture& picture);

}  // namespace trackloom::gltf
