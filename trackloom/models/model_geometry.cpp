#include "models/model_geometry.h"

#include <cmath>

#include "driver/sphere_cut.h"
#include "textures/textures.h"

namespace trackloom {

namespace {
constexpr double kPi = 3.141592653589793;
}

uint32_t EntriesThatFit(const ByteReader& reader, uint64_t offset, uint64_t count, uint64_t size) {
  const uint64_t total = reader.size();
  const uint64_t room = offset < total ? (total - offset) / size : 0;
  return static_cast<uint32_t>(count < room ? count : room);
}

std::optional<uint64_t> FindModelRecord(ByteReader& reader, const std::string& file,
                                        uint64_t blockOffsetAt, uint64_t recordWordAt,
                                        uint64_t headerBytes, bool secondSet) {
  reader.seek(blockOffsetAt);
  const uint64_t block = reader.u32();
  reader.seek(block + 4);
  const uint32_t K = reader.u32();
  if (!reader.ok() || K == 0) {
    WarnAt(file, block, "3D model block missing or empty; model skipped");
    return std::nullopt;
  }
  const uint64_t entry = K > 1 && secondSet ? K - 1 : 0;
  reader.seek(block + 8 + 4 * entry);
  const uint64_t container = block + reader.u32();
  reader.seek(container + recordWordAt);
  const uint64_t record = container + reader.u32();
  if (!reader.ok() || EntriesThatFit(reader, record, 1, headerBytes) == 0) {
    WarnAt(file, container, "3D model record outside the file; model skipped");
    return std::nullopt;
  }
  return record;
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
    if (v.X == 0.0f && v.Z == 0.0f) continue;
    const float r = std::sqrt(v.X * v.X + v.Z * v.Z);
    const float phi = static_cast<float>(
        std::atan2(static_cast<double>(v.Z), static_cast<double>(v.X)) * 180.0 / kPi);
    const float theta = heading + phi;
    const double radians = static_cast<double>(theta) * kPi / 180.0;
    // The point at distance r along theta from the vertical axis through the vertex.
    const Vec3f centre{0.0f, 0.0f, v.Y};
    Vec3f direction{static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)),
                    0.0f};
    Vec3f nearPoint = centre;
    Vec3f farPoint{v.X, v.Z, v.Y};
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
  for (const ModelVertex& v : vertices)
    obj.vertex(static_cast<double>(v.X / kModelScale + px),
               static_cast<double>(v.Y / kModelScale + py),
               static_cast<double>(v.Z / kModelScale + pz));
  obj.text("\n");
}

}  // namespace trackloom
