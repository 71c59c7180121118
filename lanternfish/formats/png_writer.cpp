/*
 * Builds a PNG file in memory from a CurrentPicture and writes it to disk. EncodePng first decides
 * whether any pixel is transparent, which chooses between RGB and RGBA rows, then fills the rows
 * from StoredPixel and lets libspng encode them into a buffer that is copied into a vector. An
 * empty vector means refusal, and WritePng turns that into an error message before handing the
 * bytes to WriteFileAtomically.
 */
#include "formats/png_writer.h"

#if LANTERNFISH_PNG
#include <spng.h>
#endif

#include <cstdlib>
#include <memory>

#include "formats/bmp_writer.h"
#include "io/output_file.h"

namespace lanternfish {

#if LANTERNFISH_PNG
namespace {

// The picture's word as the BMP file stores it: blue in bits 0-7, green 8-15, red 16-23, the
// marker byte on top (0xFF for a pixel no decoder wrote).
uint32_t StoredPixel(const CurrentPicture& picture, uint32_t word) {
  return DisplayPixel(word, picture.order);
}

struct SpngFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

std::vector<uint8_t> EncodePng(const CurrentPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  // Checked before the rows are allocated; the product is done in 64 bits.
  if (uint64_t{width} * height > kMaxBmpPixels) return {};

  // A picture without its pixels (nothing was loaded) is written black, as the BMP file is.
  const bool complete = picture.pixels.size() >= width * height;
  bool transparent = false;
  if (complete) {
    // The scan stops at the first transparent pixel; one is enough to need an alpha channel.
    for (size_t i = 0; i < width * height && !transparent; ++i) {
      transparent = IsTransparentPixel(picture, picture.pixels[i]);
    }
  }
  const size_t channels = transparent ? 4 : 3;
  std::vector<uint8_t> rows(width * height * channels, 0);
  if (complete) {
    uint8_t* out = rows.data();
    for (size_t i = 0; i < width * height; ++i, out += channels) {
      const uint32_t pixel = StoredPixel(picture, picture.pixels[i]);
      // Red is bits 16-23 of the stored word, green 8-15 and blue 0-7.
      out[0] = static_cast<uint8_t>(pixel >> 16);
      out[1] = static_cast<uint8_t>(pixel >> 8);
      out[2] = static_cast<uint8_t>(pixel);
      if (transparent) out[3] = IsTransparentPixel(picture, picture.pixels[i]) ? 0 : 0xFF;
    }
  }

  std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return {};
  spng_ctx* png = context.get();
  spng_ihdr header{};
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = transparent ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  // Encoding to a buffer keeps the file in memory until spng_get_png_buffer hands it over.
  int result = spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  if (result == 0) result = spng_set_ihdr(png, &header);
  if (result == 0) {
    result = spng_encode_image(png, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  if (result != 0) return {};
  size_t size = 0;
  // The buffer now belongs to the caller and is released with free on both paths below.
  void* encoded = spng_get_png_buffer(png, &size, &result);
  if (encoded == nullptr || result != 0) {
    std::free(encoded);
    return {};
  }
  const auto* bytes = static_cast<const uint8_t*>(encoded);
  std::vector<uint8_t> file(bytes, bytes + size);
  std::free(encoded);
  return file;
}
#else
std::vector<uint8_t> EncodePng(const CurrentPicture&) {
  return {};
}
#endif

bool WritePng(const CurrentPicture& picture, const std::string& path, std::string* error) {
  const std::vector<uint8_t> bytes = EncodePng(picture);
  // An empty result covers both a refused size and a build without libspng; a message is written
  // only when the caller passed somewhere to put it.
  if (bytes.empty()) {
#if LANTERNFISH_PNG
    if (error != nullptr) *error = "a picture of no pixels, or of too many, is not written";
#else
    if (error != nullptr) *error = "PNG files are left out of this build";
#endif
    return false;
  }
  return WriteFileAtomically(path, bytes, error);
}

}  // namespace lanternfish
