#include "archive/big_archive.h"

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

void ProbeBigArchive(BigArchiveState& archive, const std::string& path) {
  (void)archive;
  (void)path;
}

BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path) {
  (void)archive;
  (void)path;
  return {};
}

std::string BigExtractFolder(const std::string& path) {
  return path;
}

}  // namespace lanternfish
