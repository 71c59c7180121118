// Extraction of a whole disc, apart from the reader so that the reader needs nothing but the byte
// source: each file is copied through the atomic writer, and one that cannot be read whole is not
// written.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "disc/opera_disc.h"
#include "io/copy_range.h"

namespace lanternfish {

namespace {

namespace fs = std::filesystem;

// Makes the folder unless it is there; a symbolic link or a file under its name is refused, so
// that nothing is written through a link left in the output folder.
bool MakeFolder(const fs::path& folder, std::string& error) {
  std::error_code code;
  fs::create_directory(folder, code);
  const fs::file_status status = fs::symlink_status(folder, code);
  if (code) {
    error = code.message();
    return false;
  }
  if (!fs::is_directory(status)) {
    error = "something other than a folder is in its place";
    return false;
  }
  return true;
}

bool CopyFile(const DiscImage& disc, const DiscEntry& entry, const std::string& target,
              std::string& error) {
  const std::unique_ptr<ByteSource> bytes = disc.openFile(entry);
  if (!bytes) {
    error = "lies outside the disc image (block " + std::to_string(entry.block) + ")";
    return false;
  }
  // An entry the image cuts short is read as far as it goes; the reader reports it as damage.
  const Result<void> copied = CopyRangeToFile(*bytes, 0, bytes->size(), target);
  if (!copied) error = copied.failure().describe();
  return copied.ok();
}

}  // namespace

DiscExtractSummary ExtractDisc(const DiscImage& disc, const std::string& folder) {
  DiscExtractSummary summary;
  summary.folder = folder;
  const fs::path root(folder);
  std::error_code ignored;
  fs::create_directories(root, ignored);

  const std::vector<DiscEntry>& entries = disc.entries();
  // Entries of a folder that could not be made are not written: their paths would lead through
  // whatever stands in the folder's place.
  std::vector<bool> folderMade(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    const DiscEntry& entry = entries[i];
    if (entry.parent >= 0 && !folderMade[static_cast<size_t>(entry.parent)]) {
      summary.failures.push_back(entry.path + ": its folder could not be made");
      continue;
    }
    // Every component of the path is a safe name, so the target stays inside the folder.
    const fs::path target = root / fs::path(entry.path);
    std::string error;
    if (entry.directory) {
      if (MakeFolder(target, error)) {
        folderMade[i] = true;
        ++summary.directoriesMade;
      } else {
        summary.failures.push_back(entry.path + ": " + error);
      }
      continue;
    }
    if (CopyFile(disc, entry, target.string(), error)) {
      ++summary.filesWritten;
    } else {
      summary.failures.push_back(entry.path + ": " + error);
    }
  }
  return summary;
}

}  // namespace lanternfish
