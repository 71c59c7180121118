#include "formats/picture.h"

#include <algorithm>
#include <cstring>

#include "disc/source_path.h"

namespace lanternfish {

FileImage FileImageOf(std::span<const uint8_t> file) {
  FileImage image;
  image.bytes.assign(file.size() + kFileImageSpare, 0);
  std::copy(file.begin(), file.end(), image.bytes.begin());
  image.length = file.size();
  return image;
}

FileImageResult ReadFileImage(const std::string& path, uint64_t maxLength, FileImage& image) {
  image.bytes.clear();
  image.length = 0;
  std::string reason;
  const std::unique_ptr<ByteSource> source = OpenSource(path, reason);
  if (!source) return FileImageResult::CannotOpen;
  return ReadSourceImage(*source, maxLength, image);
}

bool ReadFileStart(const std::string& path, std::span<uint8_t> out) {
  std::string reason;
  const std::unique_ptr<ByteSource> source = OpenSource(path, reason);
  return source && source->read(0, out);
}

FileImageResult ReadSourceImage(const ByteSource& source, uint64_t maxLength, FileImage& image) {
  image.bytes.clear();
  image.length = 0;
  const uint64_t length = source.size();
  if (length > maxLength) return FileImageResult::TooLong;
  image.bytes.assign(static_cast<size_t>(length) + kFileImageSpare, 0);
  if (!source.read(0, {image.bytes.data(), static_cast<size_t>(length)})) {
    // A file that shrank while being read is taken as empty rather than half read.
    image.bytes.assign(kFileImageSpare, 0);
    return FileImageResult::Ok;
  }
  image.length = static_cast<size_t>(length);
  return FileImageResult::Ok;
}

uint32_t SwapBytes32(uint32_t word) {
  return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

int64_t FindChunkWord(std::span<const uint8_t> fileImage, size_t length, const char id[4]) {
  const size_t units = std::min(length, fileImage.size()) / 4;
  const ByteReader reader(fileImage);
  for (size_t unit = 0; unit < units; ++unit) {
    if (reader.tagAt(unit * 4, id)) return static_cast<int64_t>(unit);
  }
  return -1;
}

}  // namespace lanternfish
