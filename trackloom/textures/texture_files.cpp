#include "textures/texture_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/run.h"

namespace trackloom {

namespace {

// Creates or replaces the file; false when it could not be written.
bool WriteWholeFile(Run& run, const std::string& path, std::span<const uint8_t> bytes) {
  OutputFile file(run.Outputs, path, OutputFile::Mode::CreateBinary);
  file.write(bytes);
  file.close();
  return !file.failed();
}

// A 64-bit digest of the bytes, eight at a time.
uint64_t Digest(std::span<const uint8_t> bytes) {
  constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
  uint64_t digest = 0x9E3779B97F4A7C15ull ^ bytes.size();
  const auto mix = [&digest](uint64_t word) {
    digest = (digest ^ word) * kMultiplier;
    digest ^= digest >> 32;
  };
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    mix(word);
  }
  uint64_t tail = 0;
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  mix(tail);
  return digest;
}

// True when the file at `path` holds exactly `bytes`; `buffer` takes what is read.
bool FileHolds(const std::string& path, std::span<const uint8_t> bytes,
               std::vector<uint8_t>& buffer) {
  // One byte more tells a longer file.
  return ReadFileStart(path, bytes.size() + 1, buffer) && buffer.size() == bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), buffer.begin());
}

}  // namespace

// A file that could not be written is tried again the next time, as it would be anyway.
void WriteTextureFile(Run& run, const std::string& path, const FileBytes& source,
                      std::span<const uint8_t> bytes) {
  WrittenFile& written = run.Textures.written[path];
  if (!written.bytes.empty() &&
      std::equal(written.bytes.begin(), written.bytes.end(), bytes.begin(), bytes.end())) {
    return;
  }
  written = WriteWholeFile(run, path, bytes) ? WrittenFile{source.owner(), bytes} : WrittenFile{};
}

std::vector<uint8_t>& BuildBuffer(Run& run) {
  run.Textures.built.clear();
  return run.Textures.built;
}

void WriteBuiltFile(Run& run, const std::string& path, std::span<const uint8_t> bytes) {
  WrittenFile& written = run.Textures.written[path];
  const uint64_t digest = Digest(bytes);
  if (written.builtSize != 0 && written.builtSize == bytes.size() &&
      written.builtDigest == digest && FileHolds(path, bytes, run.Textures.readBack)) {
    return;
  }
  written = WrittenFile{};
  if (WriteWholeFile(run, path, bytes)) {
    written.builtSize = bytes.size();
    written.builtDigest = digest;
  }
}

std::string NumberedPath(const char* stem, int64_t number) {
  return stem + std::to_string(number);
}

}  // namespace trackloom
