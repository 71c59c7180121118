#include "archive/big_archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "archive/big_directory.h"
#include "disc/source_path.h"
#include "io/output_file.h"

namespace lanternfish {

namespace {

constexpr size_t kCopyBlockBytes = 2048;

}  // namespace

archdata& USSR_CSDinamic_Array::Add(archdata item) {
  if (count_ == blocks_.size() * kBlockSize) {
    blocks_.push_back(std::make_unique<std::array<archdata, kBlockSize>>());
  }
  archdata& slot = (*this)[count_];
  slot = std::move(item);
  ++count_;
  return slot;
}

void ResetBigArchive(BigArchiveState& archive) {
  archive.items.Clear();
  archive.state = -1;
  archive.recognised = false;
  archive.ready = false;
  archive.archiveName.clear();
}

void ProbeBigArchive(BigArchiveState& archive, const std::string& path) {
  std::string reason;
  const std::unique_ptr<ByteSource> file = OpenSource(path, reason);
  if (!file) return;
  archive.items.Clear();
  archive.state = -1;
  archive.recognised = false;
  archive.ready = false;
  archive.archiveName = std::filesystem::path(path).filename().string();
  // All or nothing: the items are stored only when every entry fits the file.
  std::vector<BigItem> items;
  if (!ReadBigDirectory(*file, archive.archiveName, items)) return;
  for (BigItem& item : items) {
    archive.items.Add({static_cast<int32_t>(item.offset), static_cast<uint32_t>(item.size),
                       item.directory ? 0 : 1, std::move(item.name)});
  }
  archive.ready = true;
  archive.state = 0;
  archive.recognised = true;
}

std::string BigExtractFolder(const std::string& path) {
  return ExtractFolderFor(path);
}

BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path) {
  BigExtractSummary summary;
  if (archive.state == -1 || !archive.recognised || !archive.ready) return summary;
  std::string reason;
  const std::unique_ptr<ByteSource> source = OpenSource(path, reason);
  if (!source) return summary;
  summary.attempted = true;
  summary.folder = BigExtractFolder(path);
  std::error_code ignored;
  std::filesystem::create_directory(summary.folder, ignored);

  uint8_t block[kCopyBlockBytes];
  for (size_t i = 0; i < archive.items.Count(); ++i) {
    const archdata& item = archive.items[i];
    // The offset is stored signed; the directory gave it as an unsigned file position.
    uint64_t position = static_cast<uint32_t>(item.offset);
    if (position > source->size()) {
      ++summary.itemsSkipped;
      continue;
    }
    const std::string target = (std::filesystem::path(summary.folder) / item.name).string();
    // Written under a temporary name and renamed when whole, so that a full disk never leaves a
    // cut item behind nor spoils one an earlier extraction wrote.
    PendingFile out(target);
    if (out.open()) {
      // An item that runs past the archive's end is cut where the archive ends.
      uint64_t remaining = std::min<uint64_t>(item.size, source->size() - position);
      while (remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kCopyBlockBytes));
        if (!source->read(position, {block, want}) || !out.write({block, want})) break;
        position += want;
        remaining -= want;
      }
    }
    if (out.commit()) {
      ++summary.itemsWritten;
    } else {
      ++summary.itemsSkipped;
      summary.failures.push_back(target + ": " + out.error());
    }
  }
  return summary;
}

}  // namespace lanternfish
