// The track file layout, each number spelled once: the editions (the first word tells the edition,
// which fixes the byte order and the absolute offsets of the road, object and track block
// sections), the capacities of the sections, and the sizes and field offsets of their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

  constexpr bool isThreeDO() const { return known && edition == Edition::ThreeDOEdition; }
};

constexpr TrackLayout kOriginalLayout{static_cast<uint32_t>(Edition::OriginalEdition),
                                      true,
                                      Edition::OriginalEdition,
                                      false,
                                      "Original NFS",
                                      4856,
                                      93056,
                                      94100,
                                      0,
                                      0x1B000};
constexpr TrackLayout kSpecialLayout{static_cast<uint32_t>(Edition::SpecialEdition),
                                     true,
                                     Edition::SpecialEdition,
                                     false,
                                     "SE NFS",
                                     2444,
                                     90644,
                                     91688,
                                     0,
                                     0x1A4A0};
constexpr TrackLayout kThreeDOLayout{static_cast<uint32_t>(Edition::ThreeDOEdition),
                                     true,
                                     Edition::ThreeDOEdition,
                                     true,
                                     "3DO NFS",
                                     5044,
                                     93244,
                                     94288,
                                     91444,
                                     0x1B000};

// Reads the edition word from the start of the track data (missing bytes read as zero).
uint32_t ReadEditionWord(std::span<const uint8_t> track);

// The layout for an edition word. A file of no known edition is little-endian, its road and track
// blocks are read from the edition value itself as offset, its objects at the Original offsets.
TrackLayout LayoutFor(uint32_t editionWord);

// "++<banner word> <reader>++\n" on standard output; nothing for a file of no known edition.
void PrintBanner(const TrackLayout& layout, const char* readerName);

// ---- Virtual road section: records of 36 bytes until one with both barrier distances 0 ----------
namespace road_record {
constexpr size_t kSize = 36;
constexpr size_t kVergeLeft = 0;  // then VergeRight, BarrierLeft, BarrierRight, one byte each
constexpr size_t kBarrierLeft = 2;
constexpr size_t kBarrierRight = 3;
constexpr size_t kRoadFlags = 4;  // four signed bytes
constexpr size_t kPosX = 8;       // then PosY and PosZ, signed 32-bit each
constexpr size_t kPositionBytes = 12;
constexpr size_t kHeading = 24;  // signed 16-bit, 1/16384 of a turn
constexpr size_t kSlant = 30;    // signed 16-bit
}  // namespace road_record
constexpr int kRoadCapacity = 2400;  // road records a track can hold

// ---- Object section: a descriptor block, then the placement (refnode) records -------------------
constexpr size_t kDescriptorHeadSize = 20;  // the count word and 16 unused bytes
constexpr size_t kDescriptorSize = 16;
constexpr int kDescriptorCopyCount = 64;  // descriptors that fit before the refnode block
constexpr size_t kRefnodeSize = 16;
namespace refnode_record {
constexpr size_t kRoadRecordNumber = 0;  // signed 32-bit, -1 ends the list
constexpr size_t kBitmap = 4;            // descriptor number, one byte
constexpr size_t kAngle = 5;             // one byte
constexpr size_t kWord = 6;              // 32 bits not interpreted
constexpr size_t kOffsetX = 10;          // then OffsetY and OffsetZ, signed 16-bit each
constexpr size_t kOffsetY = 12;
constexpr size_t kOffsetZ = 14;
}  // namespace refnode_record
constexpr int kRefnodeCapacity = 1000;
constexpr size_t kTripleSize = 3;
constexpr int kTripleCount = 601;  // the three bytes before the 3DO table and its 600 entries

// ---- Track block section: "TRKD" blocks --------------------------------------------------------
constexpr int kMaxTrackBlocks = 600;  // blocks a track holds; the walk stops there
constexpr int kStripsPerBlock = 10;
constexpr int kGridRows = 5;
constexpr int kGridColumns = 11;
constexpr size_t kGridPointSize = 12;                           // three 32-bit coordinates
constexpr size_t kGridRowSize = kGridColumns * kGridPointSize;  // 132
constexpr size_t kBlockRow0 = 48;  // row 0 of the grid, counted from the "TRKD" tag
constexpr size_t kPcBlockSize = 1364;

// The inverted track is a 3DO-layout file: its header area ends where the road section starts,
// the road piece fills the road section, the objects piece runs from the three-byte table to the
// first block.
constexpr size_t kInvertedHeaderBytes = kThreeDOLayout.roadOffset;         // 5044
constexpr size_t kInvertedRoadBytes = kRoadCapacity * road_record::kSize;  // 86400
constexpr size_t kInvertedObjectsStart = kThreeDOLayout.tripleTableOffset;
static_assert(kInvertedHeaderBytes + kInvertedRoadBytes == kInvertedObjectsStart,
              "the three-byte table follows the road section");
constexpr size_t kInvertedObjectsBytes = kThreeDOLayout.firstBlockOffset - kInvertedObjectsStart;

}  // namespace trackloom
