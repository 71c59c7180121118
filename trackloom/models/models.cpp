#include "models/models.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "driver/byte_reader.h"
#include "driver/run.h"
#include "models/model_geometry.h"
#include "textures/textures.h"

namespace trackloom {

namespace {

constexpr uint64_t kFamilyHeaderWords = 28;
constexpr uint64_t kPolygonSize = 12;
constexpr uint64_t kTextureEntrySize = 20;

// The four texture coordinates that every polygon writes, corner j using line TexBase + 4 k + j.
constexpr const char* kPolygonTexCoords =
    "\nvt 0.000000 1.000000\n"
    "vt 0.000000 0.000000\n"
    "vt 1.000000 0.000000\n"
    "vt 1.000000 1.000000\n";

struct FamilyPolygon {
  uint8_t texture = 0;      // index into the model's texture table
  uint32_t firstIndex = 0;  // first index-table entry of the four corners
};

std::string ReadWholeText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void ExportModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                 int32_t VertexBase, int32_t TexBase, bool is3DO) {
  if (is3DO) {
    ExportPacketModel(run, heading, px, pz, py, ModelNumber, VertexBase, TexBase);
    return;
  }
  const std::vector<uint8_t>* family = FamilyFileBytes(run);
  if (family == nullptr) return;
  const std::string name = FamilyFileName(run);
  ByteReader reader(*family);

  // Odd models take the family's second set: the last container and materials 1110 + 10 i.
  const bool second = ModelNumber % 2 == 1;
  run.Models.SecondSet = second;

  // BlockOffset[3] is file word 5; a model container keeps its record offset in word 2.
  const std::optional<uint64_t> record =
      FindModelRecord(reader, name, 20, 8, 4 * kFamilyHeaderWords, second);
  if (!record) return;
  const uint64_t R = *record;
  uint32_t h[kFamilyHeaderWords];
  reader.seek(R);
  for (uint32_t& word : h) word = reader.le32();
  const uint32_t L = h[1];
  if (h[16] != 0) std::printf("-------------------BLOCK 4 is nonZero!\n");
  if (h[21] != 0) std::printf("-------------------BLOCK 6 is nonZero!\n");

  // Tables are cut to what the file holds; a cut is damage worth a warning.
  bool cut = false;
  auto fit = [&](uint64_t offset, uint64_t count, uint64_t size) {
    const uint32_t n = EntriesThatFit(reader, offset, count, size);
    if (n < count) cut = true;
    return n;
  };
  const uint32_t V = fit(R + h[6], h[4], 12);
  const uint32_t Q = fit(R + h[10], h[9], kPolygonSize);
  const uint32_t T = fit(R + h[15], h[14], kTextureEntrySize);
  // The index table runs from word 20's offset to the end of the record.
  const int64_t indexBytes = static_cast<int64_t>(L) - static_cast<int64_t>(h[20]);
  const uint32_t indexCount =
      indexBytes > 0 ? fit(R + h[20], static_cast<uint64_t>(indexBytes) / 4, 4) : 0;

  std::vector<FamilyPolygon> polygons(Q);
  for (uint32_t k = 0; k < Q; ++k) {
    reader.seek(R + h[10] + kPolygonSize * k + 2);
    polygons[k].texture = reader.u8();
    reader.skip(1);
    polygons[k].firstIndex = reader.le32();
  }
  std::vector<uint32_t> textureIds(T);
  for (uint32_t i = 0; i < T; ++i) {
    reader.seek(R + h[15] + kTextureEntrySize * i + 8);
    textureIds[i] = reader.le32();
  }
  std::vector<ModelVertex> vertices = ReadModelVertices(reader, R + h[6], V);
  std::vector<uint32_t> indices(indexCount);
  reader.seek(R + h[20]);
  for (uint32_t& index : indices) index = reader.le32();
  if (cut) WarnAt(name, R, "3D model tables reach past the end of the file; cut short");

  TurnModel(vertices, heading);

  {
    OutputFile obj(run.Outputs, "Object3D.obj", OutputFile::Mode::Append);
    WriteModelGroup(obj, vertices, px, py, pz);
    for (uint32_t k = 0; k < Q; ++k) obj.text(kPolygonTexCoords);
    bool missingIndex = false;
    for (uint32_t k = 0; k < Q; ++k) {
      const FamilyPolygon& polygon = polygons[k];
      obj.printf("usemtl %d\n", second ? 10 * polygon.texture + 1110 : int{polygon.texture});
      int32_t corner[4];
      for (uint32_t j = 0; j < 4; ++j) {
        // A corner whose index entry lies outside the index table reads vertex 0.
        const uint64_t at = uint64_t{polygon.firstIndex} + j;
        if (at >= indices.size()) missingIndex = true;
        const uint32_t vertex = at < indices.size() ? indices[at] : 0;
        corner[j] = WrapAdd(static_cast<int32_t>(vertex), int64_t{VertexBase} + 1);
      }
      const int32_t tex = WrapAdd(TexBase, 4 * int64_t{k});
      obj.printf("f %d/%d %d/%d %d/%d %d/%d\n", corner[0], tex, corner[1], WrapAdd(tex, 1),
                 corner[2], WrapAdd(tex, 2), corner[3], WrapAdd(tex, 3));
    }
    if (missingIndex)
      WarnAt(name, R + h[20], "3D model corner outside its index table; vertex 0 used");
  }

  // A texture counts as present when its identifier's digits occur anywhere in the material file
  // as it stood before this model.
  const std::string materials = ReadWholeText("Obj3D.mtl");
  for (uint32_t i = 0; i < T; ++i) {
    const int32_t t = static_cast<int32_t>(textureIds[i]);
    if (materials.find(std::to_string(t)) != std::string::npos) continue;
    std::printf("Material entry not found. Adding material to mtlfile.\n");
    OutputFile mtl(run.Outputs, "Obj3D.mtl", OutputFile::Mode::Append);
    if (second) {
      mtl.printf("newmtl %d\n", WrapAdd(1110, 10 * int64_t{i}));
      mtl.printf("map_Kd ObjectTextures3D\\2\\Tex%d.bmp\n", t);
    } else {
      mtl.printf("newmtl %u\n", i);
      mtl.printf("map_Kd ObjectTextures3D\\Tex%d.bmp\n", t);
    }
    ExportModelTexture(run, ModelNumber, R + L, textureIds[i], second);
  }

  run.Models.ModelVertexTotal = WrapAdd(run.Models.ModelVertexTotal, V);
  run.Models.ModelPolygonTotal = WrapAdd(run.Models.ModelPolygonTotal, Q);
}

}  // namespace trackloom
