/*
 * Decodes a PNG or BMP file held in memory into a top-row-first RGBA picture, picking the decoder
 * from the file's first bytes. ReadInputPictureFile loads a file whole and hands it to
 * ReadInputPicture, which dispatches to ReadPng (through libspng) or ReadBmp (hand-parsed headers
 * read through ByteReader). Both decoders check the picture's size against maxPixels before
 * allocating its pixels, and on every false return the picture is left empty.
 */
#include "formats/picture_input.h"

#if LANTERNFISH_PNG
#include <spng.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "formats/picture.h"
#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// The eight bytes that every PNG file starts with; ReadInputPicture compares the whole signature.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string SizeError(uint64_t width, uint64_t height, uint64_t maxPixels) {
  return "the picture has " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the " + std::to_string(maxPixels) + " allowed";
}

#if LANTERNFISH_PNG
// Deleter that lets unique_ptr free the spng context on every return path of ReadPng.
struct SpngFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

bool ReadPng(std::span<const uint8_t> file, uint64_t maxPixels, InputPicture& picture,
             std::string& error) {
  // A decoding context with no flags.
  std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(0));
  if (!context) {
    error = "out of memory";
    return false;
  }
  spng_ctx* png = context.get();
  // Ancillary chunks (text, colour profiles) are held in memory while the file is read: no more
  // than 64 MiB of them.
  spng_set_chunk_limits(png, size_t{1} << 26, size_t{1} << 26);
  int result = spng_set_png_buffer(png, file.data(), file.size());
  spng_ihdr header{};
  // The header is read only when the buffer was accepted, so one error check covers both calls.
  if (result == 0) result = spng_get_ihdr(png, &header);
  if (result != 0) {
    error = std::string("damaged PNG: ") + spng_strerror(result);
    return false;
  }
  // Zero and oversized pictures are refused from the header alone, before any pixel buffer is
  // allocated.
  if (header.width == 0 || header.height == 0 ||
      uint64_t{header.width} * header.height > maxPixels) {
    error = SizeError(header.width, header.height, maxPixels);
    return false;
  }
  size_t bytes = 0;
  // The size of the whole picture as 8-bit RGBA, whatever the file's own colour type and depth.
  result = spng_decoded_image_size(png, SPNG_FMT_RGBA8, &bytes);
  if (result == 0) {
    picture.rgba.assign(bytes, 0);
    // SPNG_DECODE_TRNS turns a tRNS chunk's transparent colour or palette alpha into the alpha
    // bytes.
    result = spng_decode_image(png, picture.rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  // The buffer must hold exactly four bytes per pixel; a 2 x 3 picture needs 24.
  if (result != 0 || bytes != uint64_t{header.width} * header.height * 4) {
    picture.rgba.clear();
    error = std::string("damaged PNG: ") + spng_strerror(result);
    return false;
  }
  picture.width = static_cast<int32_t>(header.width);
  picture.height = static_cast<int32_t>(header.height);
  return true;
}
#else
// Built without libspng, every PNG is refused with a message pointing to BMP.
bool ReadPng(std::span<const uint8_t>, uint64_t, InputPicture&, std::string& error) {
  error = "PNG pictures are left out of this build: give a BMP picture";
  return false;
}
#endif

// Little-endian numbers of the BMP headers; zero where the file ends.
uint32_t Le32(const ByteReader& file, uint64_t offset) {
  // A header field past the end reads as 0, so a truncated header gives headerSize 0 and fails as
  // an unknown header size rather than reading outside the file.
  if (!file.fits(offset, 4)) return 0;
  const uint8_t* p = file.data().data() + offset;
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const ByteReader& file, uint64_t offset) {
  if (!file.fits(offset, 2)) return 0;
  const uint8_t* p = file.data().data() + offset;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// One channel of a bit-field pixel: the bits under the mask, scaled to 0-255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // shift counts the zero bits below the mask and max is the mask moved down to bit 0; mask 0x03E0
  // gives shift 5 and max 31.
  static Channel Of(uint32_t mask) {
    Channel channel;
    channel.mask = mask;
    if (mask == 0) return channel;
    while (((mask >> channel.shift) & 1u) == 0) ++channel.shift;
    channel.max = mask >> channel.shift;
    return channel;
  }
  uint8_t value(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    // Scales 0..max to 0..255 with rounding; with max 31, v = 16 gives (4080 + 15) / 31 = 132 and
    // v = 31 gives 255.
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

constexpr uint32_t kBmpPlain = 0;
constexpr uint32_t kBmpBitFields = 3;
constexpr uint32_t kBmpAlphaBitFields = 6;

bool ReadBmp(std::span<const uint8_t> bytes, uint64_t maxPixels, InputPicture& picture,
             std::string& error) {
  const ByteReader file(bytes);
  // Offset 10 holds where the pixel rows start, and offset 14 the size of the header that follows
  // the 14-byte file header.
  const uint32_t pixelOffset = Le32(file, 10);
  const uint32_t headerSize = Le32(file, 14);
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bits = 0;
  uint32_t compression = kBmpPlain;
  uint32_t coloursUsed = 0;
  size_t paletteEntryBytes = 4;
  if (headerSize == 12) {  // the oldest header: 16-bit sizes, 3-byte palette entries
    width = Le16(file, 18);
    height = Le16(file, 20);
    bits = Le16(file, 24);
    paletteEntryBytes = 3;
  } else if (headerSize >= 40 && headerSize <= 124) {
    // Read as signed, so a negative height (top-down rows) survives into the check further on.
    width = static_cast<int32_t>(Le32(file, 18));
    height = static_cast<int32_t>(Le32(file, 22));
    bits = Le16(file, 28);
    compression = Le32(file, 30);
    coloursUsed = Le32(file, 46);
  } else {
    error = "damaged BMP: unknown header size " + std::to_string(headerSize);
    return false;
  }
  // Until this point every read went through Le32/Le16, which stay inside the file.
  if (!file.fits(14, headerSize)) {
    error = "damaged BMP: the file ends inside its header";
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  // Each side is below 2^32 here, so the product cannot overflow int64.
  if (width <= 0 || height <= 0 || static_cast<uint64_t>(width * height) > maxPixels) {
    error = width <= 0 || height <= 0
                ? "damaged BMP: a picture of no pixels"
                : SizeError(static_cast<uint64_t>(width), static_cast<uint64_t>(height), maxPixels);
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    error = "BMP of " + std::to_string(bits) + " bits per pixel is not supported";
    return false;
  }
  const bool bitFields = compression == kBmpBitFields || compression == kBmpAlphaBitFields;
  // Only plain data, or bit fields at 16 or 32 bits, get past this check.
  if (compression != kBmpPlain && !(bitFields && (bits == 16 || bits == 32))) {
    error = "compressed BMP (compression " + std::to_string(compression) + ") is not supported";
    return false;
  }

  // Bit-field masks follow a 40-byte header or sit inside a longer one.
  Channel red = Channel::Of(0x00FF0000u);
  Channel green = Channel::Of(0x0000FF00u);
  Channel blue = Channel::Of(0x000000FFu);
  Channel alpha;
  if (bits == 16) {
    red = Channel::Of(0x7C00u);
    green = Channel::Of(0x03E0u);
    blue = Channel::Of(0x001Fu);
  }
  uint64_t paletteStart = 14 + uint64_t{headerSize};
  if (bitFields) {
    red = Channel::Of(Le32(file, 54));
    green = Channel::Of(Le32(file, 58));
    blue = Channel::Of(Le32(file, 62));
    // An alpha mask is read for compression 6 or when the header is long enough to hold one;
    // otherwise alpha stays empty and pixels come out opaque.
    if (compression == kBmpAlphaBitFields || headerSize >= 56) alpha = Channel::Of(Le32(file, 66));
    if (headerSize == 40) paletteStart += compression == kBmpAlphaBitFields ? 16 : 12;
  }

  std::array<std::array<uint8_t, 4>, 256> palette{};
  if (bits <= 8) {
    const uint64_t entries =
        coloursUsed == 0 || coloursUsed > (1u << bits) ? (1u << bits) : coloursUsed;
    for (uint64_t i = 0; i < entries; ++i) {
      const uint64_t at = paletteStart + i * paletteEntryBytes;
      if (!file.fits(at, 3)) break;  // missing entries stay black
      const uint8_t* entry = bytes.data() + at;
      // Entries are stored blue, green, red; the fourth byte is never read and every colour is
      // opaque.
      palette[i] = {entry[2], entry[1], entry[0], 0xFF};
    }
  }

  const auto w = static_cast<uint64_t>(width);
  const auto h = static_cast<uint64_t>(height);
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits take 12 bytes, and 10 pixels of 1
  // bit take 4.
  const uint64_t stride = (w * bits + 31) / 32 * 4;
  // One check covers all h rows, so the pixel loops below index rows without further checks.
  if (!file.fits(pixelOffset, stride * h)) {
    error = "damaged BMP: the pixel rows reach past the end of the file";
    return false;
  }

  // A plain 32-bit row keeps a fourth byte per pixel. The viewer's own BMP files store 0xFF there
  // for a pixel no decoder wrote and 0 for every other; files whose fourth byte is 0xFF
  // throughout hold an opaque alpha channel instead.
  bool markerBytes = false;
  // The scan stops at the first fourth byte that is not 0xFF; only then are 0xFF bytes read as
  // markers.
  if (bits == 32 && !bitFields) {
    for (uint64_t y = 0; y < h && !markerBytes; ++y) {
      const uint8_t* row = bytes.data() + pixelOffset + y * stride;
      for (uint64_t x = 0; x < w; ++x) {
        if (row[x * 4 + 3] != 0xFF) {
          markerBytes = true;
          break;
        }
      }
    }
  }

  picture.rgba.assign(w * h * 4, 0);
  for (uint64_t y = 0; y < h; ++y) {
    // Bottom-up files keep the last picture row first, so output row y comes from file row h - 1 -
    // y.
    const uint8_t* row = bytes.data() + pixelOffset + (topDown ? y : h - 1 - y) * stride;
    uint8_t* out = picture.rgba.data() + y * w * 4;
    for (uint64_t x = 0; x < w; ++x, out += 4) {
      if (bits <= 8) {
        const uint64_t bit = x * bits;
        // The leftmost pixel is in the high bits: at 4 bits, x = 0 shifts by 4 (high nibble) and x
        // = 1 by 0 (low nibble).
        const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
        std::memcpy(out, palette[index].data(), 4);
      } else if (bits == 24) {
        const uint8_t* p = row + x * 3;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = 0xFF;
      } else if (bits == 32 && !bitFields) {
        const uint8_t* p = row + x * 4;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        // With marker bytes present a 0xFF pixel becomes transparent and any other opaque;
        // otherwise every pixel is opaque.
        out[3] = markerBytes && p[3] == 0xFF ? 0 : 0xFF;
      } else {
        // Left are 16-bit pixels (5-5-5 masks unless bit fields replace them) and 32-bit bit-field
        // pixels, both little-endian.
        const uint8_t* p = row + x * (bits / 8);
        const uint32_t pixel = bits == 16 ? uint32_t{p[0]} | (uint32_t{p[1]} << 8)
                                          : uint32_t{p[0]} | (uint32_t{p[1]} << 8) |
                                                (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        out[0] = red.value(pixel);
        out[1] = green.value(pixel);
        out[2] = blue.value(pixel);
        out[3] = alpha.mask != 0 ? alpha.value(pixel) : 0xFF;
      }
    }
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  return true;
}

}  // namespace

bool ReadInputPicture(std::span<const uint8_t> file, uint64_t maxPixels, InputPicture& picture,
                      std::string& error) {
  // Cleared first, so a failure leaves no width, height or pixels behind.
  picture = {};
  if (file.size() >= sizeof kPngSignature &&
      std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return ReadPng(file, maxPixels, picture, error);
  }
  // Anything that is not PNG is taken as BMP only if it starts with "BM".
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    return ReadBmp(file, maxPixels, picture, error);
  }
  error = "not a PNG or BMP picture";
  return false;
}

bool ReadInputPictureFile(const std::string& path, uint64_t maxPixels, InputPicture& picture,
                          std::string& error) {
  FileImage image;
  // The whole file is read into memory, refused when it is longer than kMaxPictureFileLength.
  switch (ReadFileImage(path, kMaxPictureFileLength, image)) {
    case FileImageResult::CannotOpen:
      error = "cannot open";
      return false;
    case FileImageResult::TooLong:
      error = "longer than 100,000,000 bytes";
      return false;
    case FileImageResult::Ok:
      break;
  }
  return ReadInputPicture(image.file(), maxPixels, picture, error);
}

}  // namespace lanternfish
