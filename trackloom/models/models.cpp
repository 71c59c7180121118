/*
 * Exports one family-file model. OpenModelRecord finds the record, and its header words locate the
 * vertex, polygon, texture and index tables, each cut to what the file holds. The turned vertices,
 * the texture coordinates and the faces are appended to the model file. Each face takes four
 * corners through the index table, offset by VertexBase, and texture coordinates numbered from
 * TexBase. Textures whose identifiers are not yet in the run's material text are searched for,
 * given a material and exported, and the run's vertex and polygon totals grow by the counts read.
 */
#include "models/models.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_reader.h"
#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"
#include "models/model_geometry.h"
#include "textures/bmp_export.h"
#include "textures/family_textures.h"

namespace trackloom {

namespace {

// The header of a family model record: 28 little-endian words, offsets counted from the record.
struct FamilyModelHeader {
  // The header-fit check in OpenModelRecord uses four times this many bytes.
  static constexpr uint64_t kWords = 28;
  uint32_t recordLength = 0;  // the texture bundle follows the record
  uint32_t vertexCount = 0;
  uint32_t vertexTable = 0;
  uint32_t polygonCount = 0;
  uint32_t polygonTable = 0;
  uint32_t textureCount = 0;
  uint32_t textureTable = 0;
  uint32_t block4Count = 0;  // never seen non-zero
  uint32_t indexTable = 0;   // runs to the end of the record
  uint32_t block6Count = 0;  // never seen non-zero
};

constexpr uint64_t kVertexSize = 12;
constexpr uint64_t kPolygonSize = 12;
// A texture entry keeps its identifier in the word at byte 8.
constexpr uint64_t kTextureEntrySize = 20;
// An index-table entry is one little-endian word naming a vertex.
constexpr uint64_t kIndexSize = 4;

// BlockOffset[3] is file word 5; a model container keeps its record offset in word 2.
constexpr ModelBlockLayout kFamilyModelBlock{20, 8, 4 * FamilyModelHeader::kWords};

// The PC textures lie the same way up as the model's faces.
constexpr PolygonTexCorners kFamilyTexCorners{{0, 0, 1, 1}, {1, 0, 0, 1}};

// The two fields read from a 12-byte polygon entry: the texture at byte 2 and the first index at
// byte 4.
struct FamilyPolygon {
  uint8_t texture = 0;      // index into the model's texture table
  uint32_t firstIndex = 0;  // first index-table entry of the four corners
};

using FamilyWord = HeaderWord<FamilyModelHeader>;
// Word positions in the record header; e.g. the vertex count is word 4, at byte 16 of the record.
constexpr FamilyWord kFamilyHeaderWords[] = {
    {&FamilyModelHeader::recordLength, 1},  {&FamilyModelHeader::vertexCount, 4},
    {&FamilyModelHeader::vertexTable, 6},   {&FamilyModelHeader::polygonCount, 9},
    {&FamilyModelHeader::polygonTable, 10}, {&FamilyModelHeader::textureCount, 14},
    {&FamilyModelHeader::textureTable, 15}, {&FamilyModelHeader::block4Count, 16},
    {&FamilyModelHeader::indexTable, 20},   {&FamilyModelHeader::block6Count, 21},
};

}  // namespace

OutputFile& ModelFiles::modelFile(OutputHealth& health) {
  // Opened only on the first request; later calls return the same file.
  if (!models) models.emplace(health, "Object3D.obj", OutputFile::Mode::Append);
  return *models;
}

OutputFile& ModelFiles::materialFile(OutputHealth& health) {
  if (!materials) materials.emplace(health, "Obj3D.mtl", OutputFile::Mode::Append);
  return *materials;
}

// The ModelFiles here lives only for this call.
void ExportModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                 int32_t VertexBase, int32_t TexBase, bool is3DO) {
  ModelFiles files;
  ExportModel(run, files, heading, px, pz, py, ModelNumber, VertexBase, TexBase, is3DO);
}

void ExportModel(Run& run, ModelFiles& files, float heading, float px, float pz, float py,
                 int32_t ModelNumber, int32_t VertexBase, int32_t TexBase, bool is3DO) {
  if (is3DO) {
    ExportPacketModel(run, files, heading, px, pz, py, ModelNumber, VertexBase, TexBase);
    return;
  }
  // With no family file the call returns without a warning of its own.
  const FileBytes* family = FamilyFileBytes(run);
  if (family == nullptr) return;
  std::optional<ModelSource> source =
      OpenModelRecord(run, *family, FamilyFileName(run), false, kFamilyModelBlock, ModelNumber);
  if (!source) return;
  ByteReader& reader = source->reader;
  const std::string& name = source->name;
  const bool second = source->second;
  const uint64_t R = source->record;
  const auto h = ReadModelHeader(reader, R, kFamilyHeaderWords);
  // Only reported on standard output; neither count is used further.
  if (h.block4Count != 0) std::printf("-------------------BLOCK 4 is nonZero!\n");
  if (h.block6Count != 0) std::printf("-------------------BLOCK 6 is nonZero!\n");

  // Tables are cut to what the file holds; a cut is damage worth a warning.
  bool cut = false;
  // Sets cut whenever a table is shortened, so one warning covers all four tables.
  auto fit = [&](uint64_t offset, uint64_t count, uint64_t size) {
    const uint32_t n = EntriesThatFit(reader, offset, count, size);
    if (n < count) cut = true;
    return n;
  };
  const uint32_t V = fit(R + h.vertexTable, h.vertexCount, kVertexSize);
  const uint32_t Q = fit(R + h.polygonTable, h.polygonCount, kPolygonSize);
  const uint32_t T = fit(R + h.textureTable, h.textureCount, kTextureEntrySize);
  // The index table runs from indexTable to recordLength; e.g. a 400-byte record with indexTable
  // 320 gives 80 bytes, 20 entries. A table that starts at or past the record's end gives none.
  const int64_t indexBytes =
      static_cast<int64_t>(h.recordLength) - static_cast<int64_t>(h.indexTable);
  const uint32_t indexCount =
      indexBytes > 0
          ? fit(R + h.indexTable, static_cast<uint64_t>(indexBytes) / kIndexSize, kIndexSize)
          : 0;

  std::vector<FamilyPolygon> polygons(Q);
  for (uint32_t k = 0; k < Q; ++k) {
    // Byte 2 holds the texture and bytes 4 to 7 the first index; byte 3 is skipped.
    reader.seek(R + h.polygonTable + kPolygonSize * k + 2);
    polygons[k].texture = reader.u8();
    reader.skip(1);
    polygons[k].firstIndex = reader.le32();
  }
  std::vector<uint32_t> textureIds(T);
  for (uint32_t i = 0; i < T; ++i) {
    reader.seek(R + h.textureTable + kTextureEntrySize * i + 8);
    textureIds[i] = reader.le32();
  }
  std::vector<ModelVertex> vertices = ReadModelVertices(reader, R + h.vertexTable, V);
  std::vector<uint32_t> indices(indexCount);
  reader.seek(R + h.indexTable);
  // One seek, then consecutive reads of four bytes per entry.
  for (uint32_t& index : indices) index = reader.le32();
  if (cut) WarnAt(name, R, "3D model tables reach past the end of the file; cut short");

  TurnModel(vertices, heading);

  {
    OutputFile& obj = files.modelFile(run.Outputs);
    WriteModelGroup(obj, vertices, px, py, pz);
    WritePolygonTexCoords(obj, Q, kFamilyTexCorners);
    bool missingIndex = false;
    for (uint32_t k = 0; k < Q; ++k) {
      const FamilyPolygon& polygon = polygons[k];
      // The second set numbers materials 1110 + 10 × texture, so texture 3 gives 1140; otherwise
      // the texture index itself is used.
      obj.printf("usemtl %d\n", second ? 10 * polygon.texture + 1110 : int{polygon.texture});
      int32_t corner[4];
      for (uint32_t j = 0; j < 4; ++j) {
        // A corner whose index entry lies outside the index table reads vertex 0.
        const uint64_t at = uint64_t{polygon.firstIndex} + j;
        if (at >= indices.size()) missingIndex = true;
        const uint32_t vertex = at < indices.size() ? indices[at] : 0;
        // OBJ indices start at 1, hence the + 1; e.g. vertex 5 with VertexBase 100 writes 106.
        corner[j] = WrapAdd(static_cast<int32_t>(vertex), int64_t{VertexBase} + 1);
      }
      // Polygon k uses entries TexBase + 4k to + 3, the four vt lines WritePolygonTexCoords wrote
      // for it.
      const int32_t tex = WrapAdd(TexBase, 4 * int64_t{k});
      obj.printf("f %d/%d %d/%d %d/%d %d/%d\n", corner[0], tex, corner[1], WrapAdd(tex, 1),
                 corner[2], WrapAdd(tex, 2), corner[3], WrapAdd(tex, 3));
    }
    if (missingIndex)
      WarnAt(name, R + h.indexTable, "3D model corner outside its index table; vertex 0 used");
  }

  // A texture counts as present when its identifier's digits occur anywhere in the material file
  // as it stood before this model.
  std::vector<uint32_t> missing;  // positions in textureIds
  std::vector<uint32_t> missingIds;
  for (uint32_t i = 0; i < T; ++i) {
    const int32_t t = static_cast<int32_t>(textureIds[i]);
    if (run.Models.Materials.containsNumber(t)) continue;
    missing.push_back(i);
    missingIds.push_back(textureIds[i]);
  }
  // The texture bundle starts at R + recordLength; all missing identifiers are searched in one
  // call before any is exported.
  SearchModelTextures(run, R + h.recordLength, missingIds);
  for (const uint32_t i : missing) {
    const int32_t t = static_cast<int32_t>(textureIds[i]);
    std::printf("Material entry not found. Adding material to mtlfile.\n");
    if (second) {
      // Second-set materials are numbered by the texture's position i, while the bitmap name uses
      // its identifier; e.g. position 2 gives material 1130.
      AppendModelMaterial(run, files, WrapAdd(1110, 10 * int64_t{i}), "ObjectTextures3D\\2\\Tex",
                          t);
    } else {
      AppendModelMaterial(run, files, i, "ObjectTextures3D\\Tex", t);
    }
    ExportModelTexture(run, ModelNumber, R + h.recordLength, textureIds[i], second);
  }

  // WrapAdd wraps the totals as 32-bit values instead of overflowing.
  run.Models.ModelVertexTotal = WrapAdd(run.Models.ModelVertexTotal, V);
  run.Models.ModelPolygonTotal = WrapAdd(run.Models.ModelPolygonTotal, Q);
}

}  // namespace trackloom
