// Track file editions: the first word tells the edition, which fixes the byte order and the
// absolute offsets of the road, object and track block sections.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace trackloom {

enum class Edition : uint32_t {
  OriginalEdition = 16,
  SpecialEdition = 17,
  ThreeDOEdition = 0x0E000000,  // the value 14 stored big-endian
};

struct TrackLayout {
  uint32_t editionWord = 0;  // the first four bytes, read little-endian
  bool known = false;
  Edition edition = Edition::OriginalEdition;  // meaningful when known
  bool bigEndian = false;
  const char* bannerWord = "";     // "Original NFS", "SE NFS", "3DO NFS"
  uint32_t roadOffset = 0;         // first virtual road record
  uint32_t descriptorOffset = 0;   // object descriptor block (its count word)
  uint32_t placementOffset = 0;    // object placement (refnode) records
  uint32_t tripleTableOffset = 0;  // three-byte entry table (3DO only; 0 when not set)
  uint32_t firstBlockOffset = 0;   // first "TRKD" block

  bool isThreeDO() const { return known && edition == Edition::ThreeDOEdition; }
};

// Reads the edition word from the start of the track data (missing bytes read as zero).
uint32_t ReadEditionWord(std::span<const uint8_t> track);

// The layout for an edition word. A file of no known edition is little-endian, its road and track
// blocks are read from the edition value itself as offset, its objects at the Original offsets.
TrackLayout LayoutFor(uint32_t editionWord);

// "++<banner word> <reader>++\n" on standard output; nothing for a file of no known edition.
void PrintBanner(const TrackLayout& layout, const char* readerName);

}  // namespace trackloom
