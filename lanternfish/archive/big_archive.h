// BIG archives: a directory of (identifier, size, offset) entries at the start of the file and the
// packed files after it. A probe checks the whole directory against the file's length; extraction
// copies the directory and every packed file into "ext_" + archive name beside the archive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_source.h"

namespace lanternfish {

// One extractable item: the directory (kind 0) or a packed file (kind 1).
struct archdata {
  int32_t offset = 0;
  uint32_t size = 0;
  int32_t kind = 0;
  std::string name;
};

// Growable array of archdata kept in blocks of 64: an element once stored never moves, and
// clearing keeps the blocks for reuse.
class USSR_CSDinamic_Array {
 public:
  static constexpr size_t kBlockSize = 64;

  size_t Count() const { return count_; }
  archdata& Add(archdata item);
  archdata& operator[](size_t i) { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }
  const archdata& operator[](size_t i) const { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }
  void Clear() { count_ = 0; }
  size_t BlockCount() const { return blocks_.size(); }

 private:
  std::vector<std::unique_ptr<std::array<archdata, kBlockSize>>> blocks_;
  size_t count_ = 0;
};

struct hackstr {
  bool recognised = false;
  int32_t state = -1;  // -1 after a reset and during a probe, 0 after a successful parse
  bool ready = false;  // enables "Extract"
  std::string archiveName;
  USSR_CSDinamic_Array items;  // the directory item first, then the packed files in order
};
using BigArchiveState = hackstr;

struct BigExtractSummary {
  bool attempted = false;  // the last probe succeeded and the archive could be opened
  std::string folder;      // where the items went
  // Items whose file was written (an item running past the archive's end as far as it goes).
  size_t itemsWritten = 0;
  size_t itemsSkipped = 0;  // items whose offset, read or output file failed
  // Per item not written, its file and why ("ext_A.big/3.big: No space left on device",
  // "ext_A.big/3.big: cut short: 1000 of 5000 bytes"); such an item's file keeps what an earlier
  // extraction left there, or stays absent.
  std::vector<std::string> failures;
};

void ResetBigArchive(BigArchiveState& archive);
// The probe over bytes already open: clears the items, records archiveName and parses the
// directory; true (ready, recognised, state 0) when every entry fits the file.
bool ReadBigArchive(BigArchiveState& archive, const ByteSource& file,
                    const std::string& archiveName);
// Extraction of the probed archive whose bytes are source into folder (created when missing):
// every item through the atomic writer, an item that cannot be read whole left unwritten with its
// reason. Nothing (attempted false) unless the last probe succeeded.
BigExtractSummary ExtractBigItems(const BigArchiveState& archive, const ByteSource& source,
                                  const std::string& folder);
// Leaves the state untouched when the file cannot be opened.
void ProbeBigArchive(BigArchiveState& archive, const std::string& path);
BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path);
// The folder the items of the archive at path go to: its directory, then "ext_" + its name.
std::string BigExtractFolder(const std::string& path);

}  // namespace lanternfish
