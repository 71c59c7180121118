#include "formats/bmp_writer.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "formats/output_file.h"

namespace lanternfish {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;

void PutLE16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLE32(uint8_t* at, uint32_t value) {
  PutLE16(at, value);
  PutLE16(at + 2, value >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const CurrentPicture& picture, bool streamFrame) {
  const size_t width = picture.width > 0 ? static_cast<size_t>(picture.width) : 0;
  const size_t height = picture.height > 0 ? static_cast<size_t>(picture.height) : 0;
  // Every loader makes pictures of at most 4096 x 4096 pixels; only the size a failing loader
  // left behind can be larger, and a blank bitmap of it is not written.
  if (static_cast<uint64_t>(width) * height > kMaxBmpPixels) return {};
  const size_t imageBytes = width * height * 4;
  std::vector<uint8_t> file(kPixelOffset + imageBytes, 0);
  uint8_t* header = file.data();
  header[0] = 'B';
  header[1] = 'M';
  PutLE32(header + 2, static_cast<uint32_t>(file.size()));
  PutLE32(header + 10, static_cast<uint32_t>(kPixelOffset));
  uint8_t* info = header + kFileHeaderBytes;
  PutLE32(info, static_cast<uint32_t>(kInfoHeaderBytes));
  PutLE32(info + 4, static_cast<uint32_t>(width));
  PutLE32(info + 8, static_cast<uint32_t>(height));  // positive: rows bottom-up
  PutLE16(info + 12, 1);                             // planes
  PutLE16(info + 14, 32);                            // bits per pixel
  PutLE32(info + 16, 0);                             // uncompressed
  PutLE32(info + 20, static_cast<uint32_t>(imageBytes));

  // A picture without pixels (nothing was loaded) is saved blank at its size. One of no pixels
  // has no rows to copy, however many it claims.
  if (imageBytes == 0 || picture.pixels.size() < width * height) return file;
  uint8_t* out = file.data() + kPixelOffset;
  for (size_t row = height; row-- > 0;) {
    const uint32_t* source = picture.pixels.data() + row * width;
    for (size_t x = 0; x < width; ++x, out += 4) {
      const uint32_t pixel = DisplayPixel(source[x], streamFrame);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &pixel, 4);
      } else {
        PutLE32(out, pixel);
      }
    }
  }
  return file;
}

bool WriteBmp(const CurrentPicture& picture, const std::string& path, bool streamFrame) {
  const std::vector<uint8_t> bytes = EncodeBmp(picture, streamFrame);
  if (bytes.empty()) return false;
  return WriteFileAtomically(path, bytes);
}

}  // namespace lanternfish
