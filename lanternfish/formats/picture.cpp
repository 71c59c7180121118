#include "formats/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace lanternfish {

FileImageResult ReadFileImage(const std::string& path, uint64_t maxLength, FileImage& image) {
  image.bytes.clear();
  image.length = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return FileImageResult::CannotOpen;
  // A directory opens on some systems but is not a file to read.
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return FileImageResult::CannotOpen;
  }
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return FileImageResult::CannotOpen;
  }
  const long end = std::ftell(file);
  if (end < 0) {  // a directory or a stream without a length
    std::fclose(file);
    return FileImageResult::CannotOpen;
  }
  const auto length = static_cast<uint64_t>(end);
  if (length > maxLength) {
    std::fclose(file);
    return FileImageResult::TooLong;
  }
  std::rewind(file);
  image.bytes.assign(static_cast<size_t>(length) + 64, 0);
  const size_t got = std::fread(image.bytes.data(), 1, static_cast<size_t>(length), file);
  std::fclose(file);
  // A file that shrank while being read is taken as what could be read.
  image.length = got;
  return FileImageResult::Ok;
}

uint32_t FileImage::be32(uint64_t offset) const {
  if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
  return ReadBE32(bytes.data() + offset);
}

uint16_t FileImage::be16(uint64_t offset) const {
  if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
  return ReadBE16(bytes.data() + offset);
}

uint32_t SwapBytes32(uint32_t word) {
  return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

int64_t FindChunkWord(std::span<const uint8_t> fileImage, size_t length, const char id[4]) {
  const size_t units = std::min(length, fileImage.size()) / 4;
  for (size_t unit = 0; unit < units; ++unit) {
    if (std::memcmp(fileImage.data() + unit * 4, id, 4) == 0) return static_cast<int64_t>(unit);
  }
  return -1;
}

}  // namespace lanternfish
