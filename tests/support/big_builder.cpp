/*
 * Builds BIG archives. BuildBig lays the files out back to back after the directory and records
 * each one's offset. BigDirectory writes the 16-byte header and the 12-byte entries big-endian.
 */
#include "support/big_builder.h"

#include "support/cel_builder.h"

namespace support {

std::vector<uint8_t> BigDirectory(uint32_t count, const std::vector<BigEntry>& entries) {
  std::vector<uint8_t> out;
  // The count is written as given, independent of entries.size().
  PutBE32(out, count);
  PutBE32(out, 0);
  PutBE32(out, 0);
  PutBE32(out, 0);
  for (const BigEntry& entry : entries) {
    PutBE32(out, entry.identifier);
    PutBE32(out, entry.size);
    PutBE32(out, entry.offset);
  }
  return out;
}

std::vector<uint8_t> BuildBig(const std::vector<std::vector<uint8_t>>& files) {
  std::vector<BigEntry> entries;
  // Data starts after the 16-byte header and 12 bytes per entry, so two files start at offset 40.
  auto offset = static_cast<uint32_t>(16 + 12 * files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    entries.push_back(
        {0x1000u + static_cast<uint32_t>(i), static_cast<uint32_t>(files[i].size()), offset});
    offset += static_cast<uint32_t>(files[i].size());
  }
  std::vector<uint8_t> out = BigDirectory(static_cast<uint32_t>(files.size()), entries);
  for (const auto& file : files) out.insert(out.end(), file.begin(), file.end());
  return out;
}

}  // namespace support
