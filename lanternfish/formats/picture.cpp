/*
 * Helpers the loaders share: copying a file into a buffer followed by spare zeros, byte swapping,
 * and finding a chunk identifier at a 4-byte-aligned offset.
 */
#include "formats/picture.h"

#include <algorithm>
#include <cstring>

namespace lanternfish {

FileImage FileImageOf(std::span<const uint8_t> file) {
  FileImage image;
  // The buffer is zero-filled first, so the spare tail past the copied bytes stays zero.
  image.bytes.assign(file.size() + kFileImageSpare, 0);
  std::copy(file.begin(), file.end(), image.bytes.begin());
  image.length = file.size();
  return image;
}

Result<FileImage> ReadSourceImage(const ByteSource& source, uint64_t maxLength) {
  const uint64_t length = source.size();
  if (length > maxLength) return Fail("longer than " + std::to_string(maxLength) + " bytes");
  FileImage image;
  image.bytes.assign(static_cast<size_t>(length) + kFileImageSpare, 0);
  // Only length bytes are read, leaving the spare tail zero.
  const Result<size_t> got = source.readUpTo(0, {image.bytes.data(), static_cast<size_t>(length)});
  if (!got) return got.failure();
  // A file that shrank since it was opened is not taken for the whole file.
  if (*got < length) {
    return Fail("cut short: " + std::to_string(*got) + " of " + std::to_string(length) + " bytes");
  }
  image.length = static_cast<size_t>(length);
  return image;
}

uint32_t SwapBytes32(uint32_t word) {
  // Reverses byte order, for example 0x11223344 becomes 0x44332211.
  return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

int64_t FindChunkWord(std::span<const uint8_t> fileImage, size_t length, const char id[4]) {
  // Only whole aligned units below the smaller of length and the buffer are tested, so an
  // identifier at an unaligned offset is never found.
  const size_t units = std::min(length, fileImage.size()) / 4;
  const ByteReader reader(fileImage);
  for (size_t unit = 0; unit < units; ++unit) {
    if (reader.tagAt(unit * 4, id)) return static_cast<int64_t>(unit);
  }
  return -1;
}

}  // namespace lanternfish
