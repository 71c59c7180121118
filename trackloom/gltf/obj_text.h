// The model and material files of a run as data: the vertices, texture coordinates, faces and
// lines of an OBJ file grouped by the material they use, taken in as the file is written, and the
// materials of an MTL file. Only what the glTF file needs is kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text_output.h"
#include "gltf/grown_array.h"

namespace trackloom::gltf {

// One corner: a vertex and its texture coordinate, both counted from 0.
struct ObjCorner {
  uint32_t position = 0;
  uint32_t texCoord = 0;
};

// The faces or the lines (as segments, two corners each) that use one material, in file order.
// `textured` faces carry a texture coordinate at every corner. The corners' vertices and texture
// coordinates are kept apart, so that lines and faces without texture coordinates take only the
// vertices' room; a face keeps its corners as listed, to be fanned from its first corner.
struct ObjPrimitive {
  std::string material;  // the name "usemtl" gave; empty before the first
  bool lines = false;
  bool textured = false;
  GrownArray<uint32_t> cornerVertices;
  GrownArray<uint32_t> cornerTexCoords;  // empty unless `textured`
  GrownArray<uint8_t> faceSizes;         // faces only: the corners of each face, in order

  size_t cornerCount() const { return cornerVertices.size(); }
  ObjCorner corner(size_t i) const {
    return {cornerVertices[i], textured ? cornerTexCoords[i] : 0};
  }
  // The corners of the primitive's triangles or segments, as positions in the corner list: the
  // faces fanned from their first corner.
  template <typename Take>
  void forEachElementCorner(Take take) const {
    if (lines) {
      for (size_t i = 0; i < cornerCount(); ++i) take(i);
      return;
    }
    size_t first = 0;
    for (const uint8_t size : faceSizes) {
      for (size_t k = 1; k + 1 < size; ++k) {
        take(first);
        take(first + k);
        take(first + k + 1);
      }
      first += size;
    }
  }
  size_t elementCornerCount() const {
    if (lines) return cornerCount();
    size_t count = 0;
    for (const uint8_t size : faceSizes) count += 3 * (size_t{size} - 2);
    return count;
  }
};

struct ObjModel {
  GrownArray<std::array<float, 3>> positions;
  GrownArray<std::array<float, 2>> texCoords;  // (u, v) as the file holds them
  std::string materialLibrary;                 // the first "mtllib" named; empty when none
  std::vector<ObjPrimitive> primitives;
};

// Builds the model of one OBJ file from its text as it is written, in pieces of any length, and
// from the vertices, segments and faces the writer hands over as numbers with their text.
// Faces are fanned from their first corner; lines are split into segments. A face or line that
// names a vertex or texture coordinate the file does not hold, or one whose numbers are not
// finite, is left out.
class ObjBuilder final : public ModelTextRecorder {
 public:
  ObjBuilder();
  ~ObjBuilder() override;
  ObjBuilder(const ObjBuilder&) = delete;
  ObjBuilder& operator=(const ObjBuilder&) = delete;

  void text(std::string_view piece) override;
  void vertex(std::string_view line, const std::array<float, 3>& position) override;
  void segment(std::string_view line, int from, int to) override;
  void face(std::string_view line, std::span<const int> vertices,
            std::span<const int> texCoords) override;

  // The model of all that was taken in; the builder starts empty again.
  ObjModel finish();

 private:
  class Reader;
  // The texture coordinate lines of a repeated piece of text (the writers print the same set for
  // every block and object), kept so that the piece is read once.
  struct KeptPiece {
    std::string text;
    std::vector<std::array<float, 2>> texCoords;
  };
  static constexpr size_t kShortestKept = 16;
  static constexpr size_t kMostKept = 32;

  bool replayTexCoords(std::string_view piece);

  std::unique_ptr<Reader> reader_;
  std::string pending_;  // the start of a line whose end has not come yet
  std::vector<KeptPiece> kept_;
};

// Reads OBJ text whole, as ObjBuilder does.
ObjModel ReadObj(std::span<const uint8_t> text);

struct MtlMaterial {
  std::optional<std::array<float, 3>> diffuse;  // "Kd"
  std::string picture;                          // "map_Kd", as written
};

// Reads MTL text: every "newmtl" with its diffuse colour and picture; the first of several
// materials of one name is kept.
std::unordered_map<std::string, MtlMaterial> ReadMtl(std::span<const uint8_t> text);

}  // namespace trackloom::gltf
