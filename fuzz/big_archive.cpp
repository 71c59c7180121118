// A BIG archive probed and, when its directory holds, extracted into the scratch directory.
#include <filesystem>

#include "archive/big_archive.h"
#include "fuzz_support.h"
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
    (void)lanternfish::ExtractBigArchive(archive, path);
    std::error_code ignored;
    std::filesystem::remove_all(lanternfish::BigExtractFolder(path), ignored);
  }
  return 0;
}
