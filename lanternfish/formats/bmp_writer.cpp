#include "formats/bmp_writer.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "io/output_file.h"

namespace lanternfish {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;

// Makes `file` the file of a width x height picture whose words, in display order, displayWord
// gives; empty when the picture is too large to write. `file` may be a buffer used before: every
// byte is set, none is filled twice.
template <typename DisplayWord>
void EncodeInto(std::vector<uint8_t>& file, int32_t signedWidth, int32_t signedHeight,
                const std::vector<uint32_t>& pixels, DisplayWord displayWord) {
  const size_t width = signedWidth > 0 ? static_cast<size_t>(signedWidth) : 0;
  const size_t height = signedHeight > 0 ? static_cast<size_t>(signedHeight) : 0;
  // Every loader makes pictures of at most 4096 x 4096 pixels; only the size a failing loader
  // left behind can be larger, and a blank bitmap of it is not written.
  if (static_cast<uint64_t>(width) * height > kMaxBmpPixels) {
    file.clear();
    return;
  }
  const size_t imageBytes = width * height * 4;
  file.resize(kPixelOffset + imageBytes);
  uint8_t* header = file.data();
  std::memset(header, 0, kPixelOffset);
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

  uint8_t* out = file.data() + kPixelOffset;
  // A picture without pixels (nothing was loaded) is saved blank at its size. One of no pixels
  // has no rows to copy, however many it claims.
  if (imageBytes == 0 || pixels.size() < width * height) {
    if (imageBytes != 0) std::memset(out, 0, imageBytes);
    return;
  }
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
}

template <typename DisplayWord>
std::vector<uint8_t> Encode(int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                            DisplayWord displayWord) {
  std::vector<uint8_t> file;
  EncodeInto(file, width, height, pixels, displayWord);
  return file;
}

// Encodes into a buffer the thread keeps from one picture to the next (a batch writes many of one
// size: no allocation and no zero fill per picture) and writes it. A buffer grown for a large
// picture is given back afterwards.
template <typename DisplayWord>
bool EncodeAndWrite(int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                    DisplayWord displayWord, const std::string& path, std::string* error) {
  constexpr size_t kKeptBufferBytes = size_t{8} << 20;
  thread_local std::vector<uint8_t> buffer;
  EncodeInto(buffer, width, height, pixels, displayWord);
  if (buffer.empty() && error != nullptr) {
    *error = "a picture of more than " + std::to_string(kMaxBmpPixels) + " pixels is not written";
  }
  const bool written = !buffer.empty() && WriteFileAtomically(path, buffer, error);
  if (buffer.capacity() > kKeptBufferBytes) std::vector<uint8_t>().swap(buffer);
  return written;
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

bool WriteBmp(const CurrentPicture& picture, const std::string& path, std::string* error) {
  const PixelOrder order = picture.order;
  return EncodeAndWrite(
      picture.width, picture.height, picture.pixels,
      [order](uint32_t p) { return DisplayPixel(p, order); }, path, error);
}

bool WriteBmp(const Bitmap32& bitmap, const std::string& path, std::string* error) {
  return EncodeAndWrite(
      bitmap.width, bitmap.height, bitmap.pixels, [](uint32_t p) { return p; }, path, error);
}

}  // namespace lanternfish
