// A 3DO disc image opened, its tree listed, every file read through its byte source and the whole
// disc extracted into the scratch directory.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "disc/opera_disc.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternfish;
  (void)DiscImage::Sniff(*MemorySource({data, size}));
  const std::unique_ptr<DiscImage> disc =
      DiscImage::Open(std::shared_ptr<const ByteSource>(MemorySource({data, size})));
  if (!disc) return 0;
  std::vector<uint8_t> bytes;
  for (const DiscEntry& entry : disc->entries()) {
    if (disc->find(entry.path) == nullptr) __builtin_trap();  // every listed path is found
    const std::unique_ptr<ByteSource> file = disc->openFile(entry);
    if (!file) continue;
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(file->size(), 1 << 20)));
    if (!file->read(0, bytes)) __builtin_trap();  // the whole extent lies inside the image
    if (file->size() > 1) (void)file->read(file->size() / 2, {bytes.data(), 1});
  }
  (void)ExtractDisc(*disc, "disc");
  std::error_code ignored;
  std::filesystem::remove_all("disc", ignored);
  return 0;
}
