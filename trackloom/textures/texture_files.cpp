#include "textures/texture_files.h"

#include <algorithm>
#include <vector>

#include "core/run.h"

namespace trackloom {

void WriteTextureFile(Run& run, const std::string& path, std::span<const uint8_t> bytes) {
  std::vector<uint8_t>& written = run.Textures.written[path];
  if (!written.empty() && std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) {
    return;
  }
  OutputFile file(run.Outputs, path, OutputFile::Mode::CreateBinary);
  file.write(bytes);
  file.close();
  // A file that could not be written is tried again the next time, as it would be anyway.
  if (file.failed()) {
    written.clear();
  } else {
    written.assign(bytes.begin(), bytes.end());
  }
}

std::string NumberedPath(const char* stem, int64_t number) {
  return stem + std::to_string(number);
}

}  // namespace trackloom
