// The input files of a run besides the track: the texture family file of a PC track and the packet
// file of a 3DO track, each read whole into memory on first use.
#pragma once

#include <string>

#include "core/file_bytes.h"

namespace trackloom {

struct Run;

// TrackFolder + TrackPrefix + "_001.FAM": beside the track file.
std::string FamilyFileName(const Run& run);
// The whole family / packet file, or nullptr when it cannot be opened (no message: a PC track has
// no packet file, a 3DO track no family file).
const FileBytes* FamilyFileBytes(Run& run);
const FileBytes* PacketFileBytes(Run& run);

}  // namespace trackloom
