#include "textures/texture_files.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/run.h"

namespace trackloom {

namespace {

// The entry for what this run last wrote to `path` (its bytes empty when none, or when that write
// failed), or none when those bytes are `bytes` already.
WrittenFile* FileToWrite(Run& run, const std::string& path, std::span<const uint8_t> bytes) {
  WrittenFile& written = run.Textures.written[path];
  if (!written.bytes.empty() &&
      std::equal(written.bytes.begin(), written.bytes.end(), bytes.begin(), bytes.end())) {
    return nullptr;
  }
  return &written;
}

// Creates or replaces the file; false when it could not be written.
bool WriteWholeFile(Run& run, const std::string& path, std::span<const uint8_t> bytes) {
  OutputFile file(run.Outputs, path, OutputFile::Mode::CreateBinary);
  file.write(bytes);
  file.close();
  return !file.failed();
}

}  // namespace

// A file that could not be written is tried again the next time, as it would be anyway.
void WriteTextureFile(Run& run, const std::string& path, const FileBytes& source,
                      std::span<const uint8_t> bytes) {
  WrittenFile* written = FileToWrite(run, path, bytes);
  if (written == nullptr) return;
  if (WriteWholeFile(run, path, bytes)) {
    *written = WrittenFile{source.owner(), bytes};
  } else {
    *written = WrittenFile{};
  }
}

void WriteTextureFile(Run& run, const std::string& path, std::vector<uint8_t>&& bytes) {
  WrittenFile* written = FileToWrite(run, path, bytes);
  if (written == nullptr) return;
  if (WriteWholeFile(run, path, bytes)) {
    auto kept = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    *written = WrittenFile{kept, std::span<const uint8_t>(*kept)};
  } else {
    *written = WrittenFile{};
  }
}

std::string NumberedPath(const char* stem, int64_t number) {
  return stem + std::to_string(number);
}

}  // namespace trackloom
