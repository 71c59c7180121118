// Builders of the object section of a track file: the descriptor block (count word, 16 unused
// bytes, 16-byte descriptors) and the placement (refnode) records, in either descriptor layout.
#pragma once

#include <cstdint>
#include <vector>

#include "support/track_image.h"

namespace support {

// One object descriptor. The PC editions store the size bytes at 6 and 14, the 3DO edition at
// 5 and 13; the byte beside each (keptWide, keptHigh) lies at 13 (PC) or at 6 and 14 (3DO).
struct DescriptorRecipe {
  uint8_t flags = 0;
  uint8_t sceneryType = 0;
  uint8_t rID = 0;
  uint8_t rID2 = 0;
  uint8_t width = 0;
  uint8_t height = 0;
  uint16_t valueA = 0, valueB = 0, valueC = 0;  // bytes 7-12, in the edition's byte order
  uint8_t keptWide = 0;                         // 3DO only: byte 6
  uint8_t keptHigh = 0;                         // PC: byte 13; 3DO: byte 14
};

// The 16 bytes of one descriptor in the edition's layout.
std::vector<uint8_t> DescriptorBytes(const DescriptorRecipe& recipe, bool threeDO);

// Writes the count word (the number of descriptors) and the descriptors at the edition's
// descriptor offset; PutDescriptorCount overwrites the count word with any value.
void PutDescriptors(TrackImage& track, const std::vector<DescriptorRecipe>& descriptors);
void PutDescriptorCount(TrackImage& track, int32_t countWord);

// One placement record.
struct RefnodeRecipe {
  int32_t roadRecord = 0;
  uint8_t bitmap = 0;
  uint8_t angle = 0;            // 1/256 of a turn
  uint32_t word = 0;            // not interpreted, kept
  int16_t x = 0, y = 0, z = 0;  // 1/3800 of a unit
};

std::vector<uint8_t> RefnodeBytes(const RefnodeRecipe& recipe, bool bigEndian);

// Writes the records at the edition's placement offset and, when terminate is set, a record with
// road record number -1 (naming descriptor terminatorBitmap) after them.
void PutRefnodes(TrackImage& track, const std::vector<RefnodeRecipe>& refnodes,
                 bool terminate = true, uint8_t terminatorBitmap = 0);

}  // namespace support
