// The command line over one outside file: "info" with the loaders' codes, then "dump" of a folder
// holding it (every output written into the scratch directory and removed again). Standard output
// goes to the null device.
#include <cstdio>
#include <filesystem>

#include "cli/dump_command.h"
#include "cli/info_command.h"
#include "fuzz_support.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternfish;
  std::error_code ignored;
  std::filesystem::create_directories("source", ignored);
  const std::string path = fuzzing::WriteInput(data, size, "source/input.bin");
  (void)InfoAll({path}, true, false);
  (void)InfoAll({path}, false, true);
  DumpOptions options;
  options.source = "source";
  options.outDir = "dumped";
  options.jobs = 1;
  options.quiet = true;
  (void)RunDump(options);
  std::filesystem::remove_all("dumped", ignored);
  return 0;
}
