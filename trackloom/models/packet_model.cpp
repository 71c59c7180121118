/*
 * Exports one 3DO model from the packet file. The big-endian record header gives the texture area,
 * the vertex count, the vertex table and the polygon count, and the polygons lie straight after
 * the vertices. Each polygon's texture number comes from a list found through the word after an
 * "!ori" marker in the texture area. The cels are then built, and the group, texture coordinates
 * and faces, triangles or quads, are appended. TexBase advanced by four per polygon goes to
 * run.Models.PacketTexCounter, and one material per polygon is appended.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"
#include "models/model_geometry.h"
#include "models/models.h"
#include "textures/cel_cut.h"

namespace trackloom {

namespace {

// The header of a packet model record: 34 big-endian words.
struct PacketModelHeader {
  static constexpr uint64_t kWords = 34;
  uint32_t textureArea = 0;  // from the record
  uint32_t vertexCount = 0;
  uint32_t vertexTable = 0;   // from the record's 16th byte
  uint32_t polygonCount = 0;  // the polygons follow the vertices
};

constexpr uint64_t kVertexSize = 12;
// A polygon entry: a type byte (1 for a triangle), seven skipped bytes, then four big-endian
// corner words.
constexpr uint64_t kPolygonSize = 24;
constexpr uint64_t kVertexTableBase = 16;
constexpr uint32_t kOriginWord = 0x216F7269;  // "!ori" read big-endian
// At most this many words are searched for the marker.
constexpr uint64_t kOriginSearchWords = 128;

// The ModelBlock offset is header word 4; a container keeps its record offset in word 4.
constexpr ModelBlockLayout kPacketModelBlock{16, 16, 4 * PacketModelHeader::kWords};

// The cels lie the other way up from the PC pictures; a triangle uses the first three corners.
constexpr PolygonTexCorners kPacketTexCorners{{0, 1, 1, 0}, {1, 1, 0, 0}};

struct PacketPolygon {
  bool triangle = false;
  uint32_t corners[4] = {};
  int32_t texture = 0;
};

// Word 3 is the texture area, words 8 and 9 the vertex count and table, and word 12 the polygon
// count.
constexpr HeaderWord<PacketModelHeader> kPacketHeaderWords[] = {
    {&PacketModelHeader::textureArea, 3},
    {&PacketModelHeader::vertexCount, 8},
    {&PacketModelHeader::vertexTable, 9},
    {&PacketModelHeader::polygonCount, 12},
};

}  // namespace

void ExportPacketModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                       int32_t VertexBase, int32_t TexBase) {
  ModelFiles files;
  ExportPacketModel(run, files, heading, px, pz, py, ModelNumber, VertexBase, TexBase);
}

void ExportPacketModel(Run& run, ModelFiles& files, float heading, float px, float pz, float py,
                       int32_t ModelNumber, int32_t VertexBase, int32_t TexBase) {
  std::printf("++3DO 3D object++\n");
  const FileBytes* packet = PacketFileBytes(run);
  // Returns with no output when no packet file is available.
  if (packet == nullptr) return;
  std::optional<ModelSource> source =
      OpenModelRecord(run, *packet, run.PacketFileName, true, kPacketModelBlock, ModelNumber);
  if (!source) return;
  ByteReader& reader = source->reader;
  const std::string& name = source->name;
  const bool second = source->second;
  const uint64_t R = source->record;
  const auto h = ReadModelHeader(reader, R, kPacketHeaderWords);
  const uint64_t TailBase = R + h.textureArea;
  // Counted from byte 16 of the record; e.g. a stored 32 puts the table at R + 48.
  const uint64_t vertexTable = R + kVertexTableBase + h.vertexTable;
  // Computed from the stored count rather than V, so cutting the vertex table does not move the
  // polygon table.
  const uint64_t polygonTable = vertexTable + kVertexSize * uint64_t{h.vertexCount};

  bool cut = false;
  const uint32_t V = EntriesThatFit(reader, vertexTable, h.vertexCount, kVertexSize);
  const uint32_t Q = EntriesThatFit(reader, polygonTable, h.polygonCount, kPolygonSize);
  if (V < h.vertexCount || Q < h.polygonCount) cut = true;

  std::vector<ModelVertex> vertices = ReadModelVertices(reader, vertexTable, V);
  std::vector<PacketPolygon> polygons(Q);
  for (uint32_t k = 0; k < Q; ++k) {
    reader.seek(polygonTable + kPolygonSize * k);
    // Any type byte other than 1 gives a four-cornered polygon.
    polygons[k].triangle = reader.u8() == 1;
    reader.skip(7);
    for (uint32_t& corner : polygons[k].corners) corner = reader.be32();
  }
  TurnModel(vertices, heading);

  // The polygon texture list lies q + 64 bytes past the texture area, q being the word after the
  // "!ori" marker (or after the 128 words searched when there is none).
  uint64_t qAt = TailBase + 4 * kOriginSearchWords;
  reader.seek(TailBase);
  for (uint64_t i = 0; i < kOriginSearchWords && !reader.atEnd(); ++i) {
    if (reader.be32() == kOriginWord) {
      // After the matching read, pos() is just past the marker, which is where q lies.
      qAt = reader.pos();
      break;
    }
  }
  reader.seek(qAt);
  const uint64_t q = reader.be32();
  for (uint32_t k = 0; k < Q; ++k) {
    // Each list entry is 8 bytes and the texture is its second word; e.g. polygon 2 reads TailBase
    // + q + 84.
    reader.seek(TailBase + q + 64 + 8 * uint64_t{k} + 4);
    polygons[k].texture = reader.s32();
  }
  // A texture-list read past the data also counts as a cut.
  if (!reader.ok()) cut = true;
  if (cut) WarnAt(name, R, "3D model tables reach past the end of the file; cut short");

  // A cel is built for every polygon, repeated textures included, before any face is written.
  for (const PacketPolygon& polygon : polygons)
    BuildModelCel(run, TailBase, polygon.texture, second);

  {
    OutputFile& obj = files.modelFile(run.Outputs);
    WriteModelGroup(obj, vertices, px, py, pz);
    WritePolygonTexCoords(obj, Q, kPacketTexCorners);
    for (uint32_t k = 0; k < Q; ++k) {
      const PacketPolygon& polygon = polygons[k];
      obj.printf("usemtl %d\n",
                 second ? WrapAdd(1110, 10 * int64_t{polygon.texture}) : polygon.texture);
      // A triangle writes only its first three corners and texture entries, though four vt lines
      // were written for it, so its fourth entry goes unused.
      const uint32_t cornerCount = polygon.triangle ? 3 : 4;
      int corners[4] = {};
      int texCoords[4] = {};
      for (uint32_t j = 0; j < cornerCount; ++j) {
        // Example: corner 5 with VertexBase 100 writes 106.
        corners[j] = WrapAdd(static_cast<int32_t>(polygon.corners[j]), int64_t{VertexBase} + 1);
        texCoords[j] = WrapAdd(TexBase, 4 * int64_t{k} + j);
      }
      obj.face(std::span<const int>(corners, cornerCount),
               std::span<const int>(texCoords, cornerCount));
    }
  }
  // Holds TexBase plus four per polygon; e.g. TexBase 10 and Q = 3 give 22.
  run.Models.PacketTexCounter = WrapAdd(TexBase, 4 * int64_t{Q});
  run.Models.ModelVertexTotal = WrapAdd(run.Models.ModelVertexTotal, V);

  // Opens the material file even when there are no polygons.
  files.materialFile(run.Outputs);
  // One material per polygon, so a texture shared by several polygons is appended each time; no
  // lookup in the run's material text is made here.
  for (const PacketPolygon& polygon : polygons) {
    if (second) {
      const int32_t material = WrapAdd(1110, 10 * int64_t{polygon.texture});
      // In the second set both the material number and the bitmap number are 1110 + 10 × texture.
      AppendModelMaterial(run, files, material, "ThreeDO3DobjTextures\\2\\Tex", material);
    } else {
      AppendModelMaterial(run, files, polygon.texture, "ThreeDO3DobjTextures\\Tex",
                          polygon.texture);
    }
  }
}

}  // namespace trackloom
