// The input files of a run besides the track: the texture family file of a PC track and the packet
// file of a 3DO track, each read whole into memory on first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trackloom {

struct Run;

// Reads a whole file into `out`. `opened` is false when it cannot be opened; `complete` is false
// as well when reading it failed part way (a directory, for one), `out` then holding what was read.
struct WholeFile {
  bool opened = false;
  bool complete = false;
};
WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// TrackPrefix + "_001.FAM".
std::string FamilyFileName(const Run& run);
// The whole family / packet file, or nullptr when it cannot be opened (no message: a PC track has
// no packet file, a 3DO track no family file).
const std::vector<uint8_t>* FamilyFileBytes(Run& run);
const std::vector<uint8_t>* PacketFileBytes(Run& run);

}  // namespace trackloom
