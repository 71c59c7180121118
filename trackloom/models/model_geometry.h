// What the family and packet model exporters share: finding the model record, the vertex table
// read and turned to the object's heading, the opening of a model group in "Object3D.obj", the
// polygons' texture coordinates and the materials appended to "Obj3D.mtl".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/text_output.h"
#include "models/models.h"

namespace trackloom {

struct Run;

constexpr float kModelScale = 235.0f;  // ModelScale: model units per OBJ unit

// A model vertex as floating point: X east, Y height, Z the negated third axis.
struct ModelVertex {
  float X = 0, Y = 0, Z = 0;
};

// How many entries of `size` bytes from `offset` on the data holds, at most `count`.
uint32_t EntriesThatFit(const ByteReader& reader, uint64_t offset, uint64_t count, uint64_t size);

// Where a ModelBlock (family or packet file, in the reader's byte order) keeps its model records:
// the block's offset is the word at blockOffsetAt, its second word the entry count K, then K
// entry offsets from the block; a container keeps its record's offset in the word at recordWordAt.
struct ModelBlockLayout {
  uint64_t blockOffsetAt;
  uint64_t recordWordAt;
  uint64_t headerBytes;  // the record header, which must lie inside the data
};

// The model record of one placed model, with the source it is read from.
struct ModelSource {
  ByteReader reader;
  std::string name;     // the file, for warnings
  uint64_t record = 0;  // absolute offset of the record
  bool second = false;  // the family's second set: the last container, materials 1110 + 10 i
};

// Odd models take the second set, which is noted in run.Models.SecondSet. None, with a warning
// naming the file, when the block is empty or the record header does not fit the data.
std::optional<ModelSource> OpenModelRecord(Run& run, std::span<const uint8_t> file,
                                           const std::string& name, bool bigEndian,
                                           const ModelBlockLayout& layout, int32_t modelNumber);

// A model record header field: where its word lies, counted in words from the record's start.
template <class Header>
struct HeaderWord {
  uint32_t Header::*field;
  uint64_t word;
};

// Reads the named words of a model record header, in the reader's byte order.
template <class Header, size_t N>
Header ReadModelHeader(ByteReader& reader, uint64_t record, const HeaderWord<Header> (&words)[N]) {
  Header header;
  for (const HeaderWord<Header>& entry : words) {
    reader.seek(record + 4 * entry.word);
    header.*entry.field = reader.u32();
  }
  return header;
}

// Reads `count` vertices (three signed 32-bit numbers each) from `offset`.
std::vector<ModelVertex> ReadModelVertices(ByteReader& reader, uint64_t offset, uint32_t count);

// Turns every vertex about the vertical axis by heading degrees.
void TurnModel(std::vector<ModelVertex>& vertices, float heading);

// Writes the group header of one model and its vertices placed at (px, py, pz), then a blank line.
void WriteModelGroup(OutputFile& obj, const std::vector<ModelVertex>& vertices, float px, float py,
                     float pz);

// The (u, v) of a polygon's four corners, in corner order.
struct PolygonTexCorners {
  int u[4];
  int v[4];
};
// Four "vt u v" lines after a blank line, once for each of `polygons` polygons: every polygon has
// its own four texture coordinates.
void WritePolygonTexCoords(OutputFile& obj, uint32_t polygons, const PolygonTexCorners& corners);

// Appends one material to "Obj3D.mtl" (opened on first use) and to the run's copy of its text.
// "newmtl <material>" and "map_Kd <textureStem><texture>.bmp".
void AppendModelMaterial(Run& run, ModelFiles& files, int64_t material, const char* textureStem,
                         int32_t texture);

// Adds two 32-bit numbers as the stored words do, wrapping instead of overflowing.
inline int32_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)));
}

}  // namespace trackloom
