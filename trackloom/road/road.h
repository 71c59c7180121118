// Virtual road: the road section read into the RoadModel, and the road's OBJ, MTL and text dumps
// (plus, for a 3DO track, the copy "Al1_new.trk" with fixed road flags).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace trackloom {

struct Run;

constexpr int kRoadCapacity = 2400;       // road records a track can hold
constexpr size_t kVirtRdRecordSize = 36;  // bytes per road record in the track file

// One road record exactly as stored (for a 3DO track still big-endian) with its 1-based number.
struct RoadRecord {
  std::array<uint8_t, kVirtRdRecordSize> Bytes{};
  int32_t RecordNumber = 0;
};

// The road record being converted, with the interpreted fields in host byte order.
struct VirtRdRecord {
  uint8_t VergeLeft = 0;
  uint8_t VergeRight = 0;
  uint8_t BarrierLeft = 0;
  uint8_t BarrierRight = 0;
  std::array<int8_t, 4> RoadFlags{};
  int32_t PosX = 0;
  int32_t PosY = 0;
  int32_t PosZ = 0;
  int16_t Heading = 0;  // offset 24, 1/16384 of a turn
  int16_t Slant = 0;    // offset 30, degrees = value * 360 / 65353
};

// The road as read, by record number n from 0 in file order. Entries past those filled are zero.
struct RoadModel {
  // n = 0 .. RoadCount (the terminating record included when there is one).
  std::array<RoadRecord, kRoadCapacity> RoadRecords{};
  // n = 0 .. RoadCount - 1: (east, negated third axis, height) in units.
  std::array<std::array<float, 3>, kRoadCapacity> RoadCentres{};
  // n = 0 .. RoadCount - 1: the road's direction in degrees (stored 0 .. 16383 give -180 .. 180).
  std::array<float, kRoadCapacity> RoadHeadings{};
  // RoadFlagTable[k][n] = RoadFlags[k] of record n, sign-extended; n = 0 .. RoadCount.
  std::array<std::array<int32_t, kRoadCapacity>, 4> RoadFlagTable{};
  int32_t RoadCount = 0;  // records before the terminating record (2400 when none was met)
  int32_t RoadEnd = 0;    // RecordNumber of the terminating record; 0 when none was met
};

// Reads the virtual road section into run.Road and writes the road files.
void ReadVirtualRoad(Run& run);

}  // namespace trackloom
