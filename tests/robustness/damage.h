// Damaged copies of a file: cut short at lengths spread over it, and with single bytes or whole
// words overwritten by extreme values (0, 0xFF, 0x7FFFFFFF, 0xFFFFFFFF) at chosen places.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct DamagedFile {
  std::string what;  // "cut at 1234", "word 0xffffffff at 5678", ...
  std::vector<uint8_t> bytes;
};

// cuts lengths spread evenly from 0 to the size, plus every extra length given; flips changes,
// half anywhere in the file and half within the windows [start, start + 4096) given as hotSpots.
std::vector<DamagedFile> DamageFile(const std::vector<uint8_t>& original, int cuts, int flips,
                                    const std::vector<size_t>& hotSpots = {},
                                    const std::vector<size_t>& extraCuts = {}, uint32_t seed = 1);

// Time a damaged file may take through one reader before the sweep calls it a hang.
constexpr std::chrono::seconds kPerFileBound{20};

}  // namespace support
