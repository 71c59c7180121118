// What the family and packet model exporters share: the vertex table read and turned to the
// object's heading, and the opening of a model group in "Object3D.obj".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/byte_reader.h"
#include "driver/text_output.h"

namespace trackloom {

constexpr float kModelScale = 235.0f;  // ModelScale: model units per OBJ unit

// A model vertex as floating point: X east, Y height, Z the negated third axis.
struct ModelVertex {
  float X = 0, Y = 0, Z = 0;
};

// How many entries of `size` bytes from `offset` on the data holds, at most `count`.
uint32_t EntriesThatFit(const ByteReader& reader, uint64_t offset, uint64_t count, uint64_t size);

// Finds the model record of a ModelBlock (family or packet file, in the reader's byte order):
// the block's offset is the word at blockOffsetAt, its second word the entry count K, then K
// entry offsets from the block. The second set takes the last entry, otherwise entry 0; the
// record lies at the container plus the word at recordWordAt within the container. None, with a
// warning naming `file`, when the block is empty or the record header does not fit the data.
std::optional<uint64_t> FindModelRecord(ByteReader& reader, const std::string& file,
                                        uint64_t blockOffsetAt, uint64_t recordWordAt,
                                        uint64_t headerBytes, bool secondSet);

// Reads `count` vertices (three signed 32-bit numbers each) from `offset`.
std::vector<ModelVertex> ReadModelVertices(ByteReader& reader, uint64_t offset, uint32_t count);

// Turns every vertex about the vertical axis by heading degrees.
void TurnModel(std::vector<ModelVertex>& vertices, float heading);

// Writes the group header of one model and its vertices placed at (px, py, pz), then a blank line.
void WriteModelGroup(OutputFile& obj, const std::vector<ModelVertex>& vertices, float px, float py,
                     float pz);

// Adds two 32-bit numbers as the stored words do, wrapping instead of overflowing.
inline int32_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)));
}

}  // namespace trackloom
