// Builder of the virtual road section: road records (36 bytes each, in the edition's byte order)
// written at the edition's road offset, and the closed loop of road used by the bundled sample.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/track_image.h"

#include "support/scratch.h"

namespace support {

// One road node as the track stores it; distances in 1/120 of a unit, positions in millionths.
struct RoadNode {
  uint8_t vergeLeft = 0;
  uint8_t vergeRight = 0;
  uint8_t barrierLeft = 0;
  uint8_t barrierRight = 0;
  std::array<int8_t, 4> flags{};
  int32_t x = 0;        // east
  int32_t y = 0;        // height
  int32_t z = 0;        // third axis
  int16_t heading = 0;  // 1/16384 of a turn; 0 runs along +z with the right side to the east
  int16_t slant = 0;    // degrees = value * 360 / 65353
  // The six 16-bit fields nobody interprets, at offsets 20, 22, 26, 28, 32, 34.
  std::array<uint16_t, 6> kept{};
};

// A node with the given distances and flags at a point, everything else zero.
RoadNode MakeRoadNode(uint8_t vergeLeft, uint8_t vergeRight, uint8_t barrierLeft,
                      uint8_t barrierRight, int32_t x = 0, int32_t y = 0, int32_t z = 0);

// The 36 bytes of one record.
std::vector<uint8_t> RoadRecordBytes(const RoadNode& node, bool bigEndian);

// Writes the nodes as consecutive records at the edition's road offset and, when terminate is
// set, a record with both barrier distances 0 after them. Returns the offset after the last one.
size_t PutRoad(TrackImage& track, const std::vector<RoadNode>& nodes, bool terminate = true);

// The heading value of a travel direction given as a step (dx, dz) in stored coordinates.
int16_t HeadingOf(double dx, double dz);

// The bundled sample's road: a closed loop of about 200 nodes (two straights joined by banked
// half circles over a gentle hill), with plausible verges, barriers and flags.
std::vector<RoadNode> SampleRoadNodes();

// The outcome of running the built converter.
struct ProgramResult {
  int exitCode = -1;  // -1 when it did not end normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs the converter named by the environment variable TRACKLOOM_BIN in the current directory with
// the given arguments, standard input at end of file.
ProgramResult RunTrackloom(const std::vector<std::string>& arguments);

}  // namespace support
