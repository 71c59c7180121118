// Shared by the fuzz targets: a scratch working directory, so that targets which write files
// write them there and nowhere else, and quiet standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

inline void EnterScratchDirectory() {
  char pattern[] = "/tmp/fuzz-scratch-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr || ::chdir(dir) != 0) std::abort();
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

}  // namespace fuzzing
