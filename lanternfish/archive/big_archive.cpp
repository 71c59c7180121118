#include "archive/big_archive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "formats/byte_reader.h"
#include "formats/output_file.h"
#include "formats/picture.h"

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

bool FileLength(std::FILE* file, uint64_t& length) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  if (end < 0) return false;
  length = static_cast<uint64_t>(end);
  return std::fseek(file, 0, SEEK_SET) == 0;
}

// Packed file i of n: i padded with zeros to as many digits as n has, then ".big".
std::string PackedItemName(uint32_t index, uint32_t count) {
  std::string digits = std::to_string(index);
  const size_t width = std::to_string(count).size();
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits + ".big";
}

// The whole directory, all or nothing: the items are stored only when every entry fits the file.
bool ParseBigDirectory(std::FILE* file, const std::string& archiveName,
                       USSR_CSDinamic_Array& items) {
  uint64_t length = 0;
  if (!FileLength(file, length)) return false;
  uint8_t headerBytes[kDirectoryHeaderBytes];
  if (std::fread(headerBytes, 1, sizeof headerBytes, file) != sizeof headerBytes) return false;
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
    if (std::fread(batch.data(), 1, batch.size(), file) != batch.size()) return false;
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
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return;
  archive.items.Clear();
  archive.state = -1;
  archive.recognised = false;
  archive.ready = false;
  archive.archiveName = std::filesystem::path(path).filename().string();
  if (!ParseBigDirectory(file.get(), archive.archiveName, archive.items)) return;
  archive.ready = true;
  archive.state = 0;
  archive.recognised = true;
}

std::string BigExtractFolder(const std::string& path) {
  const std::filesystem::path archive(path);
  return (archive.parent_path() / ("ext_" + archive.filename().string())).string();
}

BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path) {
  BigExtractSummary summary;
  if (archive.state == -1 || !archive.recognised || !archive.ready) return summary;
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return summary;
  std::FILE* source = file.get();
  summary.attempted = true;
  summary.folder = BigExtractFolder(path);
  std::error_code ignored;
  std::filesystem::create_directory(summary.folder, ignored);

  uint8_t block[kCopyBlockBytes];
  for (size_t i = 0; i < archive.items.Count(); ++i) {
    const archdata& item = archive.items[i];
    // The offset is stored signed; the directory gave it as an unsigned file position.
    if (std::fseek(source, static_cast<long>(static_cast<uint32_t>(item.offset)), SEEK_SET) != 0) {
      ++summary.itemsSkipped;
      continue;
    }
    const std::string target = (std::filesystem::path(summary.folder) / item.name).string();
    // Written under a temporary name and renamed when whole, so that a full disk never leaves a
    // cut item behind nor spoils one an earlier extraction wrote.
    PendingFile out(target);
    if (out.open()) {
      uint64_t remaining = item.size;
      while (remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kCopyBlockBytes));
        const size_t got = std::fread(block, 1, want, source);
        if (got > 0 && !out.write({block, got})) break;
        remaining -= got;
        if (got < want) break;  // the archive ended early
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
