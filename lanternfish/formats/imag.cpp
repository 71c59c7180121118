#include "formats/imag.h"

#include <cstring>

namespace lanternfish {

namespace {

constexpr uint8_t kBannerSignature[8] = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N'};

}  // namespace

ImagResult LoadImag(CurrentPicture& picture, const std::string& path, ImagForm* form) {
  if (form != nullptr) *form = ImagForm::None;
  FileImage image;
  switch (ReadFileImage(path, kMaxPictureFileLength, image)) {
    case FileImageResult::CannotOpen:
      return ImagResult::CannotOpen;
    case FileImageResult::TooLong:
      return ImagResult::TooLong;
    case FileImageResult::Ok:
      break;
  }
  return LoadImagImage(picture, image, form);
}

ImagResult LoadImagImage(CurrentPicture& picture, const FileImage& image, ImagForm* form) {
  if (form != nullptr) *form = ImagForm::None;
  int64_t width = 0;
  int64_t height = 0;
  uint64_t pixelStart = 0;
  uint64_t sizeReference = 0;
  ImagForm seen = ImagForm::None;
  const int64_t imag = FindChunkWord(image.file(), image.length, "IMAG");
  if (imag >= 0) {
    const auto chunk = static_cast<uint64_t>(imag) * 4;
    width = static_cast<int32_t>(image.be32(chunk + 8));
    height = static_cast<int32_t>(image.be32(chunk + 12));
    const int64_t pdat = FindChunkWord(image.file(), image.length, "PDAT");
    if (pdat < 0) return ImagResult::NotAnImage;
    sizeReference = static_cast<uint64_t>(pdat) * 4;
    pixelStart = sizeReference + 8;
    seen = ImagForm::Imag;
  } else {
    if (image.length < sizeof kBannerSignature ||
        std::memcmp(image.bytes.data(), kBannerSignature, sizeof kBannerSignature) != 0) {
      return ImagResult::NotAnImage;
    }
    height = ReadBE16(image.bytes.data() + 12);  // the spare zeros cover a file of 8 bytes
    width = ReadBE16(image.bytes.data() + 14);
    pixelStart = 24;
    sizeReference = 84;
    seen = ImagForm::Banner;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  if (form != nullptr) *form = seen;

  // Both sizes negative would give a positive product: each is checked on its own.
  if (width < 0 || height < 0 || width * height > kMaxImagPixels) return ImagResult::BadSize;
  const auto pixelBytes = static_cast<uint64_t>(width * height) * 2;
  if (image.length < sizeReference || image.length - sizeReference < pixelBytes) {
    return ImagResult::BadSize;
  }

  // Row pairs: each 32-bit word holds the pixel of the even row, then the one of the odd row.
  // Pixels of words beyond the file (an odd last row) read as zero.
  const auto w = static_cast<size_t>(width);
  const auto h = static_cast<size_t>(height);
  picture.pixels.assign(w * h, Rgb555ToColour(0));
  if (picture.pixels.empty()) return ImagResult::Loaded;  // rows of no pixels
  const uint8_t* file = image.bytes.data();
  for (size_t y = 0; y < h; ++y) {
    uint32_t* row = picture.pixels.data() + y * w;
    const uint64_t rowStart = pixelStart + (y / 2) * w * 4 + (y & 1) * 2;
    for (size_t x = 0; x < w; ++x) {
      const uint64_t at = rowStart + x * 4;
      if (at + 2 > image.length) break;
      row[x] = Rgb555ToColour(ReadBE16(file + at));
    }
  }
  return ImagResult::Loaded;
}

}  // namespace lanternfish
