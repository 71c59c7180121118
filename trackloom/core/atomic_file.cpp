/*
 * Writes a whole file under the target name plus ".part" and renames it onto the target only after
 * it has closed without failure, so a failed write leaves the target untouched. The span and piece
 * overloads wrap their bytes in a writer callback for the third overload; a failed rename marks
 * the shared OutputHealth lost, and a failure at either step removes the .part file.
 */
#include "core/atomic_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace trackloom {

bool WriteFileAtomically(OutputHealth& health, const std::string& path,
                         std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> pieces[] = {bytes};
  return WriteFileAtomically(health, path, pieces);
}

bool WriteFileAtomically(OutputHealth& health, const std::string& path,
                         std::span<const std::span<const uint8_t>> pieces) {
  return WriteFileAtomically(health, path, [pieces](OutputFile& file) {
    for (const std::span<const uint8_t> piece : pieces) file.write(piece);
  });
}

bool WriteFileAtomically(OutputHealth& health, const std::string& path,
                         const std::function<void(OutputFile&)>& write) {
  const std::string partial = path + ".part";
  {
    OutputFile file(health, partial, OutputFile::Mode::CreateBinary);
    write(file);
    file.close();
    if (file.failed()) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code error;
  // std::filesystem::rename replaces a file already at path.
  std::filesystem::rename(partial, path, error);
  if (error) {
    health.lost = true;
    std::fprintf(stderr, "trackloom: cannot write %s: %s\n", path.c_str(), error.message().c_str());
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return false;
  }
  return true;
}

}  // namespace trackloom
