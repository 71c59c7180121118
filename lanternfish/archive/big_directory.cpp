/*
 * Reads a BIG archive's directory from a byte source and finds items in it by name.
 * ReadBigDirectory checks a 16-byte header: a big-endian entry count, then three zero words. It
 * then reads the 12-byte entries in batches and accepts them only when every one lies inside the
 * source. FindBigItem first tries the place written in a packed file's name, then searches.
 */
#include "archive/big_directory.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// The header is the count plus three zero words. The first four bytes of each entry are never
// read.
constexpr uint64_t kDirectoryHeaderBytes = 16;
constexpr uint64_t kEntryBytes = 12;
constexpr uint64_t kEntrySizeOffset = 4;
constexpr uint64_t kEntryOffsetOffset = 8;
// Entries are read from the source in batches of this many.
constexpr size_t kEntryBatch = 4096;

// Packed file i of n: i padded with zeros to as many digits as n has, then ".big".
std::string PackedItemName(uint32_t index, uint32_t count) {
  // Example: index 7 of 120 entries gives width 3 and the name "007.big".
  std::string digits = std::to_string(index);
  const size_t width = std::to_string(count).size();
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits + ".big";
}

}  // namespace

bool ReadBigDirectory(const ByteSource& archive, const std::string& archiveName,
                      std::vector<BigItem>& items) {
  items.clear();
  const uint64_t length = archive.size();
  uint8_t headerBytes[kDirectoryHeaderBytes];
  if (!archive.read(0, headerBytes)) return false;
  ByteReader header(headerBytes);
  const uint32_t count = header.be32();
  // A zero count is refused. 12 times a 32-bit count cannot overflow 64 bits, so the check against
  // the length holds.
  if (count == 0 || kDirectoryHeaderBytes + kEntryBytes * count > length) return false;
  if (header.be32() != 0 || header.be32() != 0 || header.be32() != 0) return false;

  std::vector<BigItem> parsed;
  // Capped at one batch plus the directory item, however large the count.
  parsed.reserve(std::min<size_t>(count, kEntryBatch) + 1);
  parsed.push_back({archiveName + ".bigh", 0, kDirectoryHeaderBytes + kEntryBytes * count, true});
  std::vector<uint8_t> batch;
  for (uint32_t first = 0; first < count;) {
    const uint32_t inBatch = static_cast<uint32_t>(std::min<uint64_t>(count - first, kEntryBatch));
    batch.resize(inBatch * kEntryBytes);
    if (!archive.read(kDirectoryHeaderBytes + uint64_t{first} * kEntryBytes, batch)) return false;
    const ByteReader entries(batch);
    for (uint32_t k = 0; k < inBatch; ++k) {
      const uint64_t entry = uint64_t{k} * kEntryBytes;
      const uint32_t size = entries.be32At(entry + kEntrySizeOffset);
      const uint32_t offset = entries.be32At(entry + kEntryOffsetOffset);
      // Summed in 64 bits, so offset plus size cannot wrap past the check.
      if (uint64_t{offset} + size > length) return false;
      parsed.push_back({PackedItemName(first + k, count), offset, size, false});
    }
    first += inBatch;
  }
  // Items are replaced only on success; after any failure they stay empty from the clear above.
  items = std::move(parsed);
  return true;
}

const BigItem* FindBigItem(const std::vector<BigItem>& items, const std::string& name) {
  // Packed file i is item i + 1, after the directory.
  size_t index = 0;
  // Example: "03.big" parses to 3 and names items[4], confirmed by the name check.
  const char* digitsEnd = name.data() + name.size() - (name.ends_with(".big") ? 4 : 0);
  const auto parsed = std::from_chars(name.data(), digitsEnd, index);
  if (parsed.ec == std::errc() && parsed.ptr == digitsEnd && index + 1 < items.size() &&
      items[index + 1].name == name) {
    return &items[index + 1];
  }
  // The directory item, or any name whose digits do not match its place, is found by this linear
  // search.
  const auto item = std::find_if(items.begin(), items.end(), [&name](const BigItem& candidate) {
    return candidate.name == name;
  });
  return item == items.end() ? nullptr : &*item;
}

}  // namespace lanternfish
