/*
 * Lists the files that sit directly in one folder of a disc image, as sorted "IMAGE//PATH"
 * strings, leaving out subfolders and their contents; it fails on a path that does not split, an
 * image that does not open, or an inner path that is not a folder.
 */
#include <algorithm>
#include <filesystem>

#include "disc/source_path.h"

namespace lanternfish {

std::string OutputFolderFor(const std::string& path) {
  return std::filesystem::path(OutputPathFor(path, "")).parent_path().string();
}

bool DiscFolderFiles(const std::string& path, std::vector<std::string>& files) {
  files.clear();
  std::string image;
  std::string inner;
  if (!SplitDiscPath(path, image, inner)) return false;
  while (!inner.empty() && inner.back() == '/') inner.pop_back();
  int errorCode = 0;
  std::shared_ptr<const ByteSource> source = OpenFileSource(image, errorCode);
  const std::unique_ptr<DiscImage> disc = source ? DiscImage::Open(std::move(source)) : nullptr;
  if (!disc) return false;
  // -1 is the parent of top-level entries, so an empty inner path lists the root.
  int folder = -1;
  if (!inner.empty()) {
    const DiscEntry* entry = disc->find(inner);
    if (entry == nullptr || !entry->directory) return false;
    // The entry's index in entries(), which its children hold as parent.
    folder = static_cast<int>(entry - disc->entries().data());
  }
  for (const DiscEntry& entry : disc->entries()) {
    if (entry.parent == folder && !entry.directory) files.push_back(image + "//" + entry.path);
  }
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace lanternfish
