#include "formats/bmp_writer.h"

#include <bit>
#include <cstring>

#include "formats/output_file.h"

namespace lanternfish {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;

// The file of a width x height picture whose words, in display order, displayWord gives.
template <typename DisplayWord>
std::vector<uint8_t> Encode(int32_t signedWidth, int32_t signedHeight,
                            const std::vector<uint32_t>& pixels, DisplayWord displayWord) {
  const size_t width = signedWidth > 0 ? static_cast<size_t>(signedWidth) : 0;
  const size_t height = signedHeight > 0 ? static_cast<size_t>(signedHeight) : 0;
  // Every loader makes pictures of at most 4096 x 4096 pixels; only the size a failing loader
  // left behind can be larger, and a blank bitmap of it is not written.
  if (static_cast<uint64_t>(width) * height > kMaxBmpPixels) return {};
  const size_t imageBytes = width * height * 4;
  std::vector<uint8_t> file(kPixelOffset + imageBytes, 0);
  uint8_t* header = file.data();
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, static_cast<uint32_t>(file.size()));
  PutLe32(header + 10, static_cast<uint32_t>(kPixelOffset));
  uint8_t* info = header + kFileHeaderBytes;
  PutLe32(info, static_cast<uint32_t>(kInfoHeaderBytes));
  PutLe32(info + 4, static_cast<uint32_t>(width));
  PutLe32(info + 8, static_cast<uint32_t>(height));  // positive: rows bottom-up
  PutLe16(info + 12, 1);                             // planes
  PutLe16(info + 14, 32);                            // bits per pixel
  PutLe32(info + 16, 0);                             // uncompressed
  PutLe32(info + 20, static_cast<uint32_t>(imageBytes));

  // A picture without pixels (nothing was loaded) is saved blank at its size. One of no pixels
  // has no rows to copy, however many it claims.
  if (imageBytes == 0 || pixels.size() < width * height) return file;
  uint8_t* out = file.data() + kPixelOffset;
  for (size_t row = height; row-- > 0;) {
    const uint32_t* source = pixels.data() + row * width;
    for (size_t x = 0; x < width; ++x, out += 4) {
      const uint32_t pixel = displayWord(source[x]);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &pixel, 4);
      } else {
        PutLe32(out, pixel);
      }
    }
  }
  return file;
}

bool WriteEncoded(const std::vector<uint8_t>& bytes, const std::string& path) {
  return !bytes.empty() && WriteFileAtomically(path, bytes);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const CurrentPicture& picture) {
  const PixelOrder order = picture.order;
  return Encode(picture.width, picture.height, picture.pixels,
                [order](uint32_t p) { return DisplayPixel(p, order); });
}

std::vector<uint8_t> EncodeBmp(const Bitmap32& bitmap) {
  return Encode(bitmap.width, bitmap.height, bitmap.pixels, [](uint32_t p) { return p; });
}

bool WriteBmp(const CurrentPicture& picture, const std::string& path) {
  return WriteEncoded(EncodeBmp(picture), path);
}

bool WriteBmp(const Bitmap32& bitmap, const std::string& path) {
  return WriteEncoded(EncodeBmp(bitmap), path);
}

}  // namespace lanternfish
