/*
 * Shared steps of the family and packet model exporters: finding a model record through a
 * ModelBlock's entry table, bounding table reads by the data's size, reading and turning vertices,
 * and writing the OBJ group, texture-coordinate lines and materials. OpenModelRecord comes first;
 * the reader and record offset of its ModelSource feed the header and vertex reads. The turned
 * vertices then go to WriteModelGroup ahead of the polygon lines that refer to them.
 */
#include "models/model_geometry.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/run.h"
#include "core/sphere_cut.h"
#include "core/warning.h"

namespace trackloom {

namespace {
constexpr double kPi = 3.141592653589793;
}

// Counts the whole entries between offset and the end of the data and takes the smaller of that
// and count; an offset at or past the end gives 0. Example: 100 bytes, offset 40, size 12 gives
// room 5, so a count of 8 yields 5. size must be non-zero.
uint32_t EntriesThatFit(const ByteReader& reader, uint64_t offset, uint64_t count, uint64_t size) {
  const uint64_t total = reader.size();
  const uint64_t room = offset < total ? (total - offset) / size : 0;
  return static_cast<uint32_t>(count < room ? count : room);
}

namespace {

// Follows three offsets. The word at blockOffsetAt gives the block, whose second word is K. The
// chosen entry gives a container offset counted from the block, and the container's word gives the
// record offset counted from the container. The second set takes the last entry, K - 1; otherwise,
// or when K is 1, it takes the first. Example: K = 3 with secondSet reads entry 2 at block + 16.
std::optional<uint64_t> FindModelRecord(ByteReader& reader, const std::string& file,
                                        const ModelBlockLayout& layout, bool secondSet) {
  reader.seek(layout.blockOffsetAt);
  const uint64_t block = reader.u32();
  reader.seek(block + 4);
  const uint32_t K = reader.u32();
  // A failed read or a K of 0 ends the search before any entry is read.
  if (!reader.ok() || K == 0) {
    WarnAt(file, block, "3D model block missing or empty; model skipped");
    return std::nullopt;
  }
  const uint64_t entry = K > 1 && secondSet ? K - 1 : 0;
  reader.seek(block + 8 + 4 * entry);
  const uint64_t container = block + reader.u32();
  reader.seek(container + layout.recordWordAt);
  const uint64_t record = container + reader.u32();
  // Only the record's full header is checked against the data; the block and container offsets are
  // checked only through the reader's ok state.
  if (!reader.ok() || EntriesThatFit(reader, record, 1, layout.headerBytes) == 0) {
    WarnAt(file, container, "3D model record outside the file; model skipped");
    return std::nullopt;
  }
  return record;
}

}  // namespace

std::optional<ModelSource> OpenModelRecord(Run& run, std::span<const uint8_t> file,
                                           const std::string& name, bool bigEndian,
                                           const ModelBlockLayout& layout, int32_t modelNumber) {
  ModelSource source{ByteReader(file, bigEndian), name};
  // Odd model numbers take the second set; a negative odd number gives -1 from %, so it takes the
  // first.
  source.second = modelNumber % 2 == 1;
  // Set before the search, so the run records it even when no record is found.
  run.Models.SecondSet = source.second;
  const std::optional<uint64_t> record =
      FindModelRecord(source.reader, name, layout, source.second);
  if (!record) return std::nullopt;
  source.record = *record;
  return source;
}

std::vector<ModelVertex> ReadModelVertices(ByteReader& reader, uint64_t offset, uint32_t count) {
  std::vector<ModelVertex> vertices(count);
  reader.seek(offset);
  for (ModelVertex& v : vertices) {
    const int32_t x = reader.s32();
    const int32_t y = reader.s32();
    const int32_t z = reader.s32();
    v.X = static_cast<float>(x);
    v.Y = static_cast<float>(y);
    v.Z = -static_cast<float>(z);
  }
  return vertices;
}

void TurnModel(std::vector<ModelVertex>& vertices, float heading) {
  for (ModelVertex& v : vertices) {
    // A vertex on the vertical axis has no angle to turn and stays as it is, which also keeps
    // atan2 from seeing (0, 0).
    if (v.X == 0.0f && v.Z == 0.0f) continue;
    const float r = std::sqrt(v.X * v.X + v.Z * v.Z);
    const float phi = static_cast<float>(
        std::atan2(static_cast<double>(v.Z), static_cast<double>(v.X)) * 180.0 / kPi);
    // The turned angle in degrees; e.g. a vertex at X 1, Z 0 has phi 0, so a heading of 90 gives
    // theta 90.
    const float theta = heading + phi;
    const double radians = static_cast<double>(theta) * kPi / 180.0;
    // The point at distance r along theta from the vertical axis through the vertex.
    const Vec3f centre{0.0f, 0.0f, v.Y};
    Vec3f direction{static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)),
                    0.0f};
    Vec3f nearPoint = centre;
    Vec3f farPoint{v.X, v.Z, v.Y};
    // Only the point written into farPoint is used, for the new X and Z; Y is left untouched.
    SphereCut(centre, direction, centre, r, nearPoint, farPoint);
    v.X = farPoint.x;
    v.Z = farPoint.y;
  }
}

void WriteModelGroup(OutputFile& obj, const std::vector<ModelVertex>& vertices, float px, float py,
                     float pz) {
  obj.text("# 3D object\n");
  obj.text("mtllib Obj3D.mtl\n\n");
  obj.printf("o 3DObject%f\n", static_cast<double>(px));
  // Vertices are divided by kModelScale before the placement is added, so px, py and pz are in OBJ
  // units.
  for (const ModelVertex& v : vertices)
    obj.vertex(static_cast<double>(v.X / kModelScale + px),
               static_cast<double>(v.Y / kModelScale + py),
               static_cast<double>(v.Z / kModelScale + pz));
  obj.text("\n");
}

void WritePolygonTexCoords(OutputFile& obj, uint32_t polygons, const PolygonTexCorners& corners) {
  char block[128];
  int length = 0;
  // Built once and written `polygons` times, so each polygon gets its own four vt entries.
  block[length++] = '\n';
  for (int j = 0; j < 4; ++j) {
    length +=
        std::snprintf(block + length, sizeof block - static_cast<size_t>(length), "vt %f %f\n",
                      static_cast<double>(corners.u[j]), static_cast<double>(corners.v[j]));
  }
  for (uint32_t k = 0; k < polygons; ++k) obj.text(block);
}

void AppendModelMaterial(Run& run, ModelFiles& files, int64_t material, const char* textureStem,
                         int32_t texture) {
  char text[128];
  // The same text goes to the file and to run.Models.Materials, which the family exporter searches
  // for texture numbers.
  std::snprintf(text, sizeof text, "newmtl %" PRId64 "\nmap_Kd %s%d.bmp\n", material, textureStem,
                texture);
  files.materialFile(run.Outputs).text(text);
  run.Models.Materials.append(text);
}

}  // namespace trackloom
