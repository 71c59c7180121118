// The per-block and end-of-section writers of "Scenery.obj" / "Scenery.mtl" and "Fence.obj" /
// "Fence.mtl", called by the block walk. Separate from scenery.h so that tests reach each step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/tables.h"
#include "core/text_output.h"
#include "scenery/scenery.h"

namespace trackloom {

// One of the fixed sets of ten "vt" lines a strip or fence writes before its faces: u runs from 0
// to 1 in steps of 0.25 over the rows, v alternates between the band's two edges, w is constant.
struct CoordinateSet {
  bool firstEdgeAtOne;  // line 1 has v = 1 (and line 2 v = 0)
  int w;
};
constexpr CoordinateSet kCoordinatesP{true, 0};
constexpr CoordinateSet kCoordinatesQ{false, 0};
constexpr CoordinateSet kThreeDOFenceCoordinates{true, 1};
// The ten "vt %f %f %f\n" lines of a set.
std::string CoordinateSetText(CoordinateSet set);

// State of one walk over the section: the two open model files and their running numbers.
struct BlockWalk {
  BlockWalk(OutputHealth& health, bool threeDO);

  OutputFile scenery;  // "Scenery.obj", appended to
  OutputFile fence;    // "Fence.obj", appended to
  bool threeDO = false;
  int nextSceneryVertex = 1;  // OBJ number of point (0, 0) of the next block
  int fencesWritten = 0;      // f: fences written so far over the whole section
  // The edition's coordinate sets of strips 0 to 4, strips 5 to 9 and fences, formatted once:
  // every strip and fence repeats one of them.
  std::string nearStripCoordinates;
  std::string farStripCoordinates;
  std::string fenceCoordinates;
};

// 3DO blocks vary in length: the next one starts at the next "TRKD" word on the 4-byte grid
// counted from the reader's position. Leaves the reader at that tag and returns true, or at the end
// of the data and returns false.
bool SeekNextBlockTag(ByteReader& reader);

// Splits a non-zero fence byte into the block's fence fields: bit 7, bit 6 and the texture of
// bits 0-5, where 16 stands for texture 48.
void DecodeFenceByte(uint8_t fenceByte, TrackBlock& block);

// RoadFlags[3] of road record n; records outside the table read as 0.
int32_t RoadFlag3(const RoadModel& road, int64_t n);

// Moves grid points of the block at position h where the road flags of its road records call for
// it (records 4h and 4h + 3); blocksRead is the count of blocks before this one.
void CorrectGrid(const RoadModel& road, int32_t h, int32_t blocksRead, TrackBlock& block);

// The fences of one block (nothing when its fence byte was 0), on the grid as read.
void WriteBlockFences(BlockWalk& walk, const RoadModel& road, const TrackBlock& block, int32_t h,
                      bool hasFence, const std::vector<uint16_t>& fenceTextures);

// One block of the scenery: its grid corrections, object name, 55 vertices and grid lines, and its
// ten strip textures appended to the texture list. For block number 0 with an empty row 4 the
// row is taken from the first row of the following block, where `track` then continues.
void WriteSceneryBlock(BlockWalk& walk, Run& run, ByteReader& track, int32_t h);

// After the section: "Fence.mtl" with one material per distinct non-zero fence texture, each
// texture exported. Sorts the fence texture table in place.
void WriteFenceMaterials(Run& run, bool threeDO);

// After the fence materials: the fixed connection lines, every strip's texture coordinates and
// faces, then "Scenery.mtl" with one material per distinct non-zero strip texture.
void WriteSceneryTail(BlockWalk& walk, Run& run);

// Coordinate line (1 to 10) tied to row r of a band's first and second edge.
constexpr int kFirstEdgeCoordinate[kGridRows] = {1, 4, 6, 8, 10};
constexpr int kSecondEdgeCoordinate[kGridRows] = {2, 3, 5, 7, 9};

// "v x y z \n" of a grid point: each value as a 32-bit float divided by 1,000,000 (z negated);
// yLift is added to the scaled height.
void WriteGridVertex(OutputFile& out, const BlockPoint& point, double yLift = 0.0);

// "f v/t v/t v/t v/t \n"
void WriteFace(OutputFile& out, const int (&vertices)[4], const int (&coordinates)[4]);

// Sorted distinct values without the smallest one, which is the 0 of the table's unused entries.
std::vector<int32_t> MaterialNumbers(std::vector<int32_t> values);

// "newmtl <v>" and the "map_Kd" line of a scenery texture, then the texture is exported (BMP for
// the PC editions, the cel for a 3DO track).
void WriteSceneryMaterial(Run& run, OutputFile& mtl, int32_t v, bool threeDO);

}  // namespace trackloom
