// A synthetic track file under construction: the edition word, the section offsets of each
// edition written out independently of the converter, and writers of numbers in the edition's
// byte order. Section builders (road, objects, blocks) fill it at those offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/scratch.h"

namespace support {

enum class TrackEdition { Original, Special, ThreeDO };

struct TrackSections {
  uint32_t road;
  uint32_t descriptors;
  uint32_t placements;
  uint32_t tripleTable;  // 0 where the edition has none
  uint32_t firstBlock;
};

TrackSections SectionsOf(TrackEdition edition);
const char* EditionName(TrackEdition edition);  // "original", "special", "3do"

class TrackImage {
 public:
  explicit TrackImage(TrackEdition edition);

  TrackEdition edition() const { return edition_; }
  bool bigEndian() const { return edition_ == TrackEdition::ThreeDO; }
  const TrackSections& sections() const { return sections_; }

  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

  // Writers grow the image as needed; numbers go in the edition's byte order.
  void put8(size_t offset, uint8_t value);
  void put16(size_t offset, uint16_t value);
  void put32(size_t offset, uint32_t value);
  void putS32(size_t offset, int32_t value) { put32(offset, static_cast<uint32_t>(value)); }
  void putTag(size_t offset, const char tag[4]);  // four characters as stored
  void putBytes(size_t offset, const std::vector<uint8_t>& data);
  void resize(size_t size) { bytes_.resize(size); }

  bool writeTo(const std::string& path) const;

 private:
  void ensure(size_t end);

  TrackEdition edition_;
  TrackSections sections_;
  std::vector<uint8_t> bytes_;
};

}  // namespace support
