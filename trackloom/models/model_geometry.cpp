#include "models/model_geometry.h"

#include <cmath>

#include "driver/sphere_cut.h"

namespace trackloom {

namespace {
constexpr double kPi = 3.141592653589793;
}

uint32_t EntriesThatFit(const ByteReader& reader, uint64_t offset, uint64_t count, uint64_t size) {
  const uint64_t total = reader.size();
  const uint64_t room = offset < total ? (total - offset) / size : 0;
  return static_cast<uint32_t>(count < room ? count : room);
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
