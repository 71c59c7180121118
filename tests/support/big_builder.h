// Synthetic BIG archives: a directory of (identifier, size, offset) entries and the packed files.
#pragma once

#include <cstdint>
#include <vector>

namespace support {

struct BigEntry {
  uint32_t identifier = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

// The directory alone: the entry count, three zero words and the entries as given.
std::vector<uint8_t> BigDirectory(uint32_t count, const std::vector<BigEntry>& entries);
// A complete archive: the directory, then each file's bytes in order.
std::vector<uint8_t> BuildBig(const std::vector<std::vector<uint8_t>>& files);

}  // namespace support
