// Extraction of a whole disc, apart from the reader so that the reader needs nothing but the byte
// source: the files go through the viewer's atomic writer.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "disc/opera_disc.h"
#include "io/output_file.h"

namespace lanternfish {

namespace {

namespace fs = std::filesystem;

// Files are copied in pieces of this size: large enough that the copy runs at the disk's pace,
// small enough that a file of hundreds of megabytes never sits in memory.
constexpr size_t kCopyPieceBytes = size_t{1} << 20;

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
              std::vector<uint8_t>& piece, std::string& error) {
  const std::unique_ptr<ByteSource> bytes = disc.openFile(entry);
  if (!bytes) {
    error = "lies outside the disc image (block " + std::to_string(entry.block) + ")";
    return false;
  }
  PendingFile out(target);
  if (!out.open()) {
    error = out.error();
    return false;
  }
  const uint64_t length = bytes->size();
  for (uint64_t at = 0; at < length;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length - at, piece.size()));
    const std::span<uint8_t> chunk(piece.data(), count);
    if (!bytes->read(at, chunk)) {
      error = "cannot read the disc image at block " +
              std::to_string(entry.block + at / kDiscBlockSize);
      out.discard();
      return false;
    }
    if (!out.write(chunk)) break;
    at += count;
  }
  if (!out.commit()) {
    error = out.error();
    return false;
  }
  return true;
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
  std::vector<uint8_t> piece(kCopyPieceBytes);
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
    if (CopyFile(disc, entry, target.string(), piece, error)) {
      ++summary.filesWritten;
    } else {
      summary.failures.push_back(entry.path + ": " + error);
    }
  }
  return summary;
}

}  // namespace lanternfish
