#include "archive/big_archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "disc/source_path.h"
#include "formats/byte_reader.h"
#include "formats/picture.h"
#include "io/output_file.h"

namespace lanternfish {

namespace {

// The directory: the entry count, three zero words, then per entry identifier, size and offset.
constexpr uint64_t kDirectoryHeaderBytes = 16;
constexpr uint64_t kEntryBytes = 12;
constexpr uint64_t kEntrySizeOffset = 4;
constexpr uint64_t kEntryOffsetOffset = 8;
constexpr size_t kCopyBlockBytes = 2048;
// Entries are read from the file in batches of this many.
constexpr size_t kEntryBatch = 4096;

// Packed file i of n: i padded with zeros to as many digits as n has, then ".big".
std::string PackedItemName(uint32_t index, uint32_t count) {
  std::string digits = std::to_string(index);
  const size_t width = std::to_string(count).size();
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits + ".big";
}

// The whole directory, all or nothing: the items are stored only when every entry fits the file.
bool ParseBigDirectory(const ByteSource& file, const std::string& archiveName,
                       USSR_CSDinamic_Array& items) {
  const uint64_t length = file.size();
  uint8_t headerBytes[kDirectoryHeaderBytes];
  if (!file.read(0, headerBytes)) return false;
  ByteReader header(headerBytes);
  const uint32_t count = header.be32();
  if (count == 0 || kDirectoryHeaderBytes + kEntryBytes * count > length) return false;
  if (header.be32() != 0 || header.be32() != 0 || header.be32() != 0) return false;

  std::vector<archdata> parsed;
  parsed.reserve(std::min<size_t>(count, kEntryBatch) + 1);
  parsed.push_back({0, static_cast<uint32_t>(kDirectoryHeaderBytes + kEntryBytes * count), 0,
                    archiveName + ".bigh"});
  std::vector<uint8_t> batch;
  for (uint32_t first = 0; first < count;) {
    const uint32_t inBatch = static_cast<uint32_t>(std::min<uint64_t>(count - first, kEntryBatch));
    batch.resize(inBatch * kEntryBytes);
    if (!file.read(kDirectoryHeaderBytes + uint64_t{first} * kEntryBytes, batch)) return false;
    const ByteReader entries(batch);
    for (uint32_t k = 0; k < inBatch; ++k) {
      const uint64_t entry = uint64_t{k} * kEntryBytes;
      const uint32_t size = entries.be32At(entry + kEntrySizeOffset);
      const uint32_t offset = entries.be32At(entry + kEntryOffsetOffset);
      if (uint64_t{offset} + size > length) return false;
      parsed.push_back({static_cast<int32_t>(offset), size, 1, PackedItemName(first + k, count)});
    }
    first += inBatch;
  }
  for (archdata& item : parsed) items.Add(std::move(item));
  return true;
}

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
  if (!ParseBigDirectory(*file, archive.archiveName, archive.items)) return;
  archive.ready = true;
  archive.state = 0;
  archive.recognised = true;
}

std::string BigExtractFolder(const std::string& path) {
  std::string image;
  std::string inner;
  if (SplitDiscPath(path, image, inner)) {
    // An archive inside a disc image unpacks under the disc's extraction folder.
    const size_t slash = inner.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return OutputPathFor(
        image + "//" + inner.substr(0, nameStart) + "ext_" + inner.substr(nameStart), "");
  }
  const std::filesystem::path archive(path);
  return (archive.parent_path() / ("ext_" + archive.filename().string())).string();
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
