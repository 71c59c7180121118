// How long a file the media core reads whole may be: streams, files of cels, pictures and sound
// files are read into memory; longer ones are refused before anything is allocated.
#pragma once

#include <cstdint>

namespace lanternfish {

constexpr uint64_t kMaxMediaFileLength = uint64_t{1} << 30;

}  // namespace lanternfish
