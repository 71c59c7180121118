#include "archive/big_archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "archive/big_directory.h"
#include "disc/source_path.h"
#include "io/copy_range.h"

namespace lanternfish {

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

bool ReadBigArchive(BigArchiveState& archive, const ByteSource& file,
                    const std::string& archiveName) {
  archive.items.Clear();
  archive.state = -1;
  archive.recognised = false;
  archive.ready = false;
  archive.archiveName = archiveName;
  // All or nothing: the items are stored only when every entry fits the file.
  std::vector<BigItem> items;
  if (!ReadBigDirectory(file, archive.archiveName, items)) return false;
  for (BigItem& item : items) {
    archive.items.Add({static_cast<int32_t>(item.offset), static_cast<uint32_t>(item.size),
                       item.directory ? 0 : 1, std::move(item.name)});
  }
  archive.ready = true;
  archive.state = 0;
  archive.recognised = true;
  return true;
}

BigExtractSummary ExtractBigItems(const BigArchiveState& archive, const ByteSource& source,
                                  const std::string& folder) {
  BigExtractSummary summary;
  if (archive.state == -1 || !archive.recognised || !archive.ready) return summary;
  summary.attempted = true;
  summary.folder = folder;
  std::error_code ignored;
  std::filesystem::create_directory(summary.folder, ignored);

  for (size_t i = 0; i < archive.items.Count(); ++i) {
    const archdata& item = archive.items[i];
    // The offset is stored signed; the directory gave it as an unsigned file position.
    const uint64_t position = static_cast<uint32_t>(item.offset);
    if (position > source.size()) {
      ++summary.itemsSkipped;
      continue;
    }
    const std::string target = (std::filesystem::path(summary.folder) / item.name).string();
    // An item that runs past the archive's end is cut where the archive ends. One that cannot be
    // read whole is not written: the atomic writer leaves neither a cut item nor a spoiled copy
    // of one an earlier extraction wrote.
    const uint64_t length = std::min<uint64_t>(item.size, source.size() - position);
    if (const Result<void> copied = CopyRangeToFile(source, position, length, target); copied) {
      ++summary.itemsWritten;
    } else {
      ++summary.itemsSkipped;
      summary.failures.push_back(target + ": " + copied.failure().describe());
    }
  }
  return summary;
}

void ProbeBigArchive(BigArchiveState& archive, const std::string& path) {
  std::string reason;
  const std::unique_ptr<ByteSource> file = OpenSource(path, reason);
  if (!file) return;
  ReadBigArchive(archive, *file, std::filesystem::path(path).filename().string());
}

std::string BigExtractFolder(const std::string& path) {
  return ExtractFolderFor(path);
}

BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path) {
  if (archive.state == -1 || !archive.recognised || !archive.ready) return {};
  std::string reason;
  const std::unique_ptr<ByteSource> source = OpenSource(path, reason);
  if (!source) return {};
  return ExtractBigItems(archive, *source, BigExtractFolder(path));
}

}  // namespace lanternfish
