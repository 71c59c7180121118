#include "gltf/picture.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/byte_reader.h"

namespace trackloom::gltf {

namespace {

// The largest side taken: far above any texture of a track, and small enough that the size
// arithmetic below cannot overflow.
constexpr uint32_t kMaxSide = 16384;

struct SpngFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

std::optional<RgbPicture> ReadBmpPixels(std::span<const uint8_t> bmp) {
  ByteReader reader(bmp);
  if (reader.u8() != 'B' || reader.u8() != 'M') return std::nullopt;
  reader.seek(10);
  const uint32_t pixelOffset = reader.le32();
  const uint32_t infoSize = reader.le32();
  const auto width = static_cast<int32_t>(reader.le32());
  const auto height = static_cast<int32_t>(reader.le32());
  reader.le16();  // planes
  const uint16_t bitsPerPixel = reader.le16();
  const uint32_t compression = reader.le32();
  if (!reader.ok() || infoSize < 40 || bitsPerPixel != 24 || compression != 0 || width <= 0 ||
      height == 0 || height == INT32_MIN) {
    return std::nullopt;
  }
  const bool topDown = height < 0;
  const auto rows = static_cast<uint32_t>(topDown ? -height : height);
  const auto columns = static_cast<uint32_t>(width);
  if (columns > kMaxSide || rows > kMaxSide) return std::nullopt;
  const size_t stride = (size_t{columns} * 3 + 3) / 4 * 4;
  if (pixelOffset > bmp.size() || stride * rows > bmp.size() - pixelOffset) return std::nullopt;

  RgbPicture picture;
  picture.width = columns;
  picture.height = rows;
  picture.rgb.resize(size_t{columns} * rows * 3);
  for (uint32_t row = 0; row < rows; ++row) {
    const uint32_t stored = topDown ? row : rows - 1 - row;
    const uint8_t* from = bmp.data() + pixelOffset + stride * stored;
    uint8_t* to = picture.rgb.data() + size_t{row} * columns * 3;
    for (uint32_t column = 0; column < columns; ++column, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return picture;
}

std::vector<uint8_t> EncodePng(const RgbPicture& picture) {
  std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return {};
  spng_ctx* png = context.get();
  spng_ihdr header{};
  header.width = picture.width;
  header.height = picture.height;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int result = spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  // Track textures are small and of few colours: the fastest compression without row filters
  // already takes most of what deflate can, at a fraction of the time of the defaults.
  if (result == 0) result = spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 1);
  if (result == 0) result = spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  if (result == 0) result = spng_set_ihdr(png, &header);
  if (result == 0) {
    result = spng_encode_image(png, picture.rgb.data(), picture.rgb.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
  }
  if (result != 0) return {};
  size_t size = 0;
  void* encoded = spng_get_png_buffer(png, &size, &result);
  if (encoded == nullptr || result != 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(encoded);
  std::vector<uint8_t> out(bytes, bytes + size);
  std::free(encoded);
  return out;
}

}  // namespace trackloom::gltf
