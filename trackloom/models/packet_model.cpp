#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/byte_reader.h"
#include "driver/run.h"
#include "models/model_geometry.h"
#include "models/models.h"
#include "textures/textures.h"

namespace trackloom {

namespace {

constexpr uint64_t kPacketHeaderWords = 34;
constexpr uint64_t kPolygonSize = 24;
constexpr uint32_t kOriginWord = 0x216F7269;  // "!ori" read big-endian
constexpr uint64_t kOriginSearchWords = 128;

// The four texture coordinates of every polygon (the cels lie the other way up from the PC
// pictures); a triangle uses the first three.
constexpr const char* kPolygonTexCoords =
    "\nvt 0.000000 1.000000\n"
    "vt 1.000000 1.000000\n"
    "vt 1.000000 0.000000\n"
    "vt 0.000000 0.000000\n";

struct PacketPolygon {
  bool triangle = false;
  uint32_t corners[4] = {};
  int32_t texture = 0;
};

}  // namespace

void ExportPacketModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                       int32_t VertexBase, int32_t TexBase) {
  std::printf("++3DO 3D object++\n");
  const std::vector<uint8_t>* packet = PacketFileBytes(run);
  if (packet == nullptr) return;
  const std::string& name = run.PacketFileName;
  ByteReader reader(*packet, true);

  const bool second = ModelNumber % 2 == 1;
  run.Models.SecondSet = second;

  // The ModelBlock offset is header word 4; a container keeps its record offset in word 4.
  const std::optional<uint64_t> record =
      FindModelRecord(reader, name, 16, 16, 4 * kPacketHeaderWords, second);
  if (!record) return;
  const uint64_t R = *record;
  uint32_t h[kPacketHeaderWords];
  reader.seek(R);
  for (uint32_t& word : h) word = reader.be32();
  const uint64_t TailBase = R + h[3];
  const uint64_t vertexTable = R + 16 + h[9];
  const uint64_t polygonTable = vertexTable + 12 * uint64_t{h[8]};

  bool cut = false;
  const uint32_t V = EntriesThatFit(reader, vertexTable, h[8], 12);
  const uint32_t Q = EntriesThatFit(reader, polygonTable, h[12], kPolygonSize);
  if (V < h[8] || Q < h[12]) cut = true;

  std::vector<ModelVertex> vertices = ReadModelVertices(reader, vertexTable, V);
  std::vector<PacketPolygon> polygons(Q);
  for (uint32_t k = 0; k < Q; ++k) {
    reader.seek(polygonTable + kPolygonSize * k);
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
      qAt = reader.pos();
      break;
    }
  }
  reader.seek(qAt);
  const uint64_t q = reader.be32();
  for (uint32_t k = 0; k < Q; ++k) {
    reader.seek(TailBase + q + 64 + 8 * uint64_t{k} + 4);
    polygons[k].texture = reader.s32();
  }
  if (!reader.ok()) cut = true;
  if (cut) WarnAt(name, R, "3D model tables reach past the end of the file; cut short");

  for (const PacketPolygon& polygon : polygons)
    BuildModelCel(run, TailBase, polygon.texture, second);

  // Each polygon has its own four "vt" lines; a triangle uses the first three of them.
  {
    OutputFile obj(run.Outputs, "Object3D.obj", OutputFile::Mode::Append);
    WriteModelGroup(obj, vertices, px, py, pz);
    for (uint32_t k = 0; k < Q; ++k) obj.text(kPolygonTexCoords);
    for (uint32_t k = 0; k < Q; ++k) {
      const PacketPolygon& polygon = polygons[k];
      obj.printf("usemtl %d\n",
                 second ? WrapAdd(1110, 10 * int64_t{polygon.texture}) : polygon.texture);
      obj.text("f ");
      const uint32_t cornerCount = polygon.triangle ? 3 : 4;
      for (uint32_t j = 0; j < cornerCount; ++j)
        obj.printf("%d/%d ",
                   WrapAdd(static_cast<int32_t>(polygon.corners[j]), int64_t{VertexBase} + 1),
                   WrapAdd(TexBase, 4 * int64_t{k} + j));
      obj.text("\n");
    }
  }
  run.Models.PacketTexCounter = WrapAdd(TexBase, 4 * int64_t{Q});
  run.Models.ModelVertexTotal = WrapAdd(run.Models.ModelVertexTotal, V);

  OutputFile mtl(run.Outputs, "Obj3D.mtl", OutputFile::Mode::Append);
  for (const PacketPolygon& polygon : polygons) {
    if (second) {
      const int32_t material = WrapAdd(1110, 10 * int64_t{polygon.texture});
      mtl.printf("newmtl %d\n", material);
      mtl.printf("map_Kd ThreeDO3DobjTextures\\2\\Tex%d.bmp\n", material);
    } else {
      mtl.printf("newmtl %d\n", polygon.texture);
      mtl.printf("map_Kd ThreeDO3DobjTextures\\Tex%d.bmp\n", polygon.texture);
    }
  }
}

}  // namespace trackloom
