#include "textures/texture_files.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/run.h"

namespace trackloom {

namespace {

// The bytes this run last wrote to `path` (empty when none, or when that write failed), or none
// when they are `bytes` already.
std::vector<uint8_t>* FileToWrite(Run& run, const std::string& path,
                                  std::span<const uint8_t> bytes) {
  std::vector<uint8_t>& written = run.Textures.written[path];
  if (!written.empty() && std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) {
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
void WriteTextureFile(Run& run, const std::string& path, std::span<const uint8_t> bytes) {
  std::vector<uint8_t>* written = FileToWrite(run, path, bytes);
  if (written == nullptr) return;
  if (WriteWholeFile(run, path, bytes)) {
    written->assign(bytes.begin(), bytes.end());
  } else {
    written->clear();
  }
}

void WriteTextureFile(Run& run, const std::string& path, std::vector<uint8_t>&& bytes) {
  std::vector<uint8_t>* written = FileToWrite(run, path, bytes);
  if (written == nullptr) return;
  if (WriteWholeFile(run, path, bytes)) {
    *written = std::move(bytes);
  } else {
    written->clear();
  }
}

std::string NumberedPath(const char* stem, int64_t number) {
  return stem + std::to_string(number);
}

}  // namespace trackloom
