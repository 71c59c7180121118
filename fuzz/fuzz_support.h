// Shared by the fuzz targets: a scratch working directory, so that targets which write files
// write them there and nowhere else, and quiet standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzing {

// The scratch directory of this process; removed when the process ends normally (a crash keeps
// it, with the files the input left there).
inline std::string& ScratchDirectory() {
  static std::string directory;
  return directory;
}

inline void RemoveScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDirectory(), ignored);
}

// In memory where the system offers it: the targets that convert whole files create and rewrite
// dozens of files per input, and a disk would set the pace.
inline void EnterScratchDirectory() {
  char inMemory[] = "/dev/shm/fuzz-scratch-XXXXXX";
  char onDisk[] = "/tmp/fuzz-scratch-XXXXXX";
  const char* dir = ::mkdtemp(inMemory);
  if (dir == nullptr) dir = ::mkdtemp(onDisk);
  if (dir == nullptr || ::chdir(dir) != 0) std::abort();
  ScratchDirectory() = dir;
  std::atexit(RemoveScratchDirectory);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

}  // namespace fuzzing
