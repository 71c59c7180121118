#include "objects/object_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "core/run.h"
#include "core/sphere_cut.h"
#include "models/models.h"
#include "textures/bmp_export.h"
#include "textures/cel_cut.h"

namespace trackloom {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kSizeScale = 0.068f;     // descriptor size units per OBJ unit
constexpr float kZeroWidth = 0.3808f;    // drawn width of a descriptor whose width is 0
constexpr float kOffsetScale = 3800.0f;  // refnode offsets are in 1/3800 of a unit

// Fixed texture coordinates of one object: six for the two halves of the rectangle, four more for
// the crossed rectangle of SceneryType 6. The 3DO cels are stored upside down against the PC
// textures, hence the second table.
const char* const kPcTexCoords[10] = {
    "vt 0.000000 1.000000 0.000000\n", "vt 0.000000 0.000000 0.000000\n",
    "vt 0.500000 1.000000 0.000000\n", "vt 0.500000 0.000000 0.000000\n",
    "vt 1.000000 1.000000 0.000000\n", "vt 1.000000 0.000000 0.000000\n",
    "vt 0.000000 1.000000 0.000000\n", "vt 0.000000 0.000000 0.000000\n",
    "vt 0.000000 1.000000 0.000000\n", "vt 0.000000 0.000000 0.000000\n",
};
const char* const kThreeDOTexCoords[10] = {
    "vt 0.000000 0.000000 1.000000\n", "vt 0.000000 1.000000 1.000000\n",
    "vt 0.500000 0.000000 1.000000\n", "vt 0.500000 1.000000 0.000000\n",
    "vt 1.000000 0.000000 1.000000\n", "vt 1.000000 1.000000 1.000000\n",
    "vt 0.000000 0.000000 0.000000\n", "vt 0.000000 1.000000 0.000000\n",
    "vt 0.000000 0.000000 0.000000\n", "vt 0.000000 1.000000 0.000000\n",
};

// Points are kept in road-centre component order (east, negated third axis, height) and written
// in OBJ order (east, height, negated third axis).
void WritePoint(OutputFile& file, const Vec3f& p) {
  file.vertex(static_cast<double>(p.x), static_cast<double>(p.z), static_cast<double>(p.y));
}

Vec3f Raised(const Vec3f& p, float h) {
  return {p.x, p.y, p.z + h};
}

// Horizontal unit direction for an angle in degrees, in road-centre order.
Vec3f Direction(float degrees) {
  const double radians = static_cast<double>(degrees) * kPi / 180.0;
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)), 0.0f};
}

// The two points at distance radius from centre against and along the direction.
void SidePoints(const Vec3f& centre, Vec3f direction, float radius, Vec3f& nearPoint,
                Vec3f& farPoint) {
  nearPoint = centre;
  farPoint = centre;
  SphereCut(centre, direction, centre, radius, nearPoint, farPoint);
}

void WriteMaterial(OutputFile& mtl, unsigned v, bool threeDO) {
  mtl.printf("newmtl %u\n", v);
  if (threeDO)
    mtl.printf("map_Kd ThreeDOObjTextures\\Tex%u.bmp\n", v);
  else
    mtl.printf("map_Kd ObjectTextures\\Tex%u.bmp\n", v);
}

void ExportTexture(Run& run, uint16_t v, bool threeDO) {
  if (threeDO)
    CutObjectCel(run, v);
  else
    ExportObjectTexture(run, v);
}

}  // namespace

ObjectWriter::ObjectWriter(Run& run, bool threeDO)
    : run_(run), threeDO_(threeDO), file_(run.Outputs, "Objects.obj", OutputFile::Mode::Append) {
  file_.text("# Objects data\n");
}

void ObjectWriter::close() {
  file_.close();
  if (models_.models) models_.models->close();
  if (models_.materials) models_.materials->close();
}

void ObjectWriter::writeObject(int k) {
  CurrentObjectRecord& object = run_.CurrentObject();
  const ObjectTables& tables = run_.Objects;
  const size_t road = static_cast<size_t>(object.roadRecordNumber);
  const int V = vertexCount_;
  const int T = texCoordCount_;
  const bool crossed = object.SceneryType == 6;

  file_.printf("o Node%dBitmap%d\n", object.roadRecordNumber, object.bitmap);

  const std::array<float, 3>& c = object.roadCentre;
  const Vec3f base{c[0] + static_cast<float>(object.offsetX) / kOffsetScale,
                   c[1] - static_cast<float>(object.offsetZ) / kOffsetScale,
                   c[2] + static_cast<float>(object.offsetY) / kOffsetScale};
  const float turn =
      static_cast<float>(object.angle) * 0.00390625f * 360.0f + run_.Road.RoadHeadings[road];

  if (object.SceneryType == 1) {
    ExportModel(run_, models_, turn, base.x, base.y, base.z, object.bitmap, VertexBase, TexBase,
                threeDO_);
    const ModelState& models = run_.Models;
    VertexBase = models.ModelVertexTotal;
    TexBase = threeDO_ ? models.PacketTexCounter : 4 * models.ModelPolygonTotal + 1;
  }

  WritePoint(file_, base);
  if (object.Width == 0.0f) object.Width = kZeroWidth;
  const float H = object.Height * kSizeScale;
  const float r = object.Width * 0.5f * kSizeScale;
  const float w = object.Width * kSizeScale;
  Vec3f nearPoint, farPoint;
  SidePoints(base, Direction(turn), r, nearPoint, farPoint);
  WritePoint(file_, Raised(base, H));
  WritePoint(file_, nearPoint);
  WritePoint(file_, farPoint);
  WritePoint(file_, Raised(nearPoint, H));
  WritePoint(file_, Raised(farPoint, H));
  if (crossed) {
    // The second rectangle stands at right angles, from the far edge of the first.
    Vec3f near2, unused;
    SidePoints(farPoint, Direction(turn + 90.0f), w, near2, unused);
    WritePoint(file_, near2);
    WritePoint(file_, Raised(near2, H));
    WritePoint(file_, Raised(farPoint, H));
    WritePoint(file_, farPoint);
  }

  file_.line(V + 1, V + 2);
  file_.line(V + 1, V + 3);
  file_.line(V + 1, V + 4);
  file_.line(V + 2, V + 5);
  file_.line(V + 2, V + 6);
  if (crossed) {
    file_.line(V + 6, V + 8);
    file_.line(V + 4, V + 7);
    file_.line(V + 8, V + 7);
  }
  file_.text("\n");

  const char* const* texCoords = threeDO_ ? kThreeDOTexCoords : kPcTexCoords;
  for (int i = 0; i < 6; ++i) file_.text(texCoords[i]);
  file_.printf("usemtl %u\n", unsigned{tables.ObjectTextureTable[static_cast<size_t>(k) + 1]});
  if (crossed)
    for (int i = 6; i < 10; ++i) file_.text(texCoords[i]);

  file_.face(std::array{V + 1, V + 2, V + 5, V + 3}, std::array{T + 3, T + 4, T + 2, T + 1});
  file_.face(std::array{V + 1, V + 4, V + 6, V + 2}, std::array{T + 3, T + 5, T + 6, T + 4});
  if (crossed) {
    file_.printf("usemtl %u\n", unsigned{tables.SecondTextureTable[static_cast<size_t>(k) + 1]});
    file_.face(std::array{V + 4, V + 6, V + 8, V + 7}, std::array{T + 7, T + 8, T + 6, T + 5});
  }

  vertexCount_ += crossed ? 10 : 6;
  texCoordCount_ += crossed ? 10 : 6;
}

void WriteObjectMaterials(Run& run, bool threeDO) {
  const ObjectTables& tables = run.Objects;
  std::vector<uint16_t> numbers(tables.ObjectTextureTable.begin(), tables.ObjectTextureTable.end());
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

  std::set<uint16_t> present;
  {
    OutputFile mtl(run.Outputs, "Objects.mtl", OutputFile::Mode::Append);
    mtl.text("# Objects mtl data\n");
    for (const uint16_t v : numbers) {
      WriteMaterial(mtl, v, threeDO);
      ExportTexture(run, v, threeDO);
      present.insert(v);
    }
  }
  // Second textures of crossed objects that no first texture named.
  for (const uint16_t v : tables.SecondTextureTable) {
    if (!present.insert(v).second) continue;
    ExportTexture(run, v, threeDO);
    OutputFile mtl(run.Outputs, "Objects.mtl", OutputFile::Mode::Append);
    WriteMaterial(mtl, v, threeDO);
  }
}

}  // namespace trackloom
