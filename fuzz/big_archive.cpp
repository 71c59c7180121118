// A BIG archive probed and, when its directory holds, extracted into the scratch directory, and
// its first items read through their ARCHIVE//ITEM names.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "archive/big_archive.h"
#include "fuzz_support.h"
#include "locate/source_path.h"
#include "show/path_loaders.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInput(data, size, "input.big");
  lanternfish::BigArchiveState archive;
  lanternfish::ResetBigArchive(archive);
  lanternfish::ProbeBigArchive(archive, path);
  if (archive.ready) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < std::min<size_t>(archive.items.Count(), 64); ++i) {
      const lanternfish::archdata& item = archive.items[i];
      const auto source = lanternfish::OpenSource(path + "//" + item.name);
      // Every item the probe accepted lies inside the archive, whole.
      if (!source || (*source)->size() != item.size) __builtin_trap();
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(item.size, 1 << 16)));
      if (!(*source)->read(0, bytes)) __builtin_trap();
    }
    (void)lanternfish::ExtractBigArchive(archive, path);
    std::error_code ignored;
    std::filesystem::remove_all(lanternfish::ExtractFolderFor(path), ignored);
  }
  return 0;
}
