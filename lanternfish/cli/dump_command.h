// "dump SOURCE OUTDIR": every file of a folder, BIG archive or disc image turned into files any
// program opens (pictures as PNG, animations as numbered pictures, movies, sounds as WAV, the rest
// copied), with an index of what each file was and what it gave.
#pragma once

#include <string>

namespace lanternfish {

struct DumpOptions {
  std::string source;  // a folder, a BIG archive or a disc image
  std::string outDir;
  unsigned jobs = 0;   // workers; 0: one per processor
  bool mkv = false;    // movies as lossless MKV instead of MP4
  bool copy = true;    // copy files that are none of the known kinds
  bool force = false;  // do again what an earlier run finished
  bool quiet = false;  // no progress line
};

// Dumps the source; the exit status (1 when any file failed).
int RunDump(DumpOptions options);

}  // namespace lanternfish
