// The model and material files of a run read back as data: the vertices, texture coordinates,
// faces and lines of an OBJ file grouped by the material they use, and the materials of an MTL
// file. Only what the glTF file needs is kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace trackloom::gltf {

// One corner: a vertex and its texture coordinate, both counted from 0.
struct ObjCorner {
  uint32_t position = 0;
  uint32_t texCoord = 0;
};

// The faces (as triangles, three corners each) or the lines (as segments, two corners each) that
// use one material, in file order. `textured` faces carry a texture coordinate at every corner.
struct ObjPrimitive {
  std::string material;  // the name "usemtl" gave; empty before the first
  bool lines = false;
  bool textured = false;
  std::vector<ObjCorner> corners;
};

struct ObjModel {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 2>> texCoords;  // (u, v) as the file holds them
  std::string materialLibrary;                  // the first "mtllib" named; empty when none
  std::vector<ObjPrimitive> primitives;
};

// Reads OBJ text. Faces are fanned from their first corner; lines are split into segments. A face
// or line that names a vertex or texture coordinate the file does not hold, or one whose numbers
// are not finite, is left out.
ObjModel ReadObj(std::span<const uint8_t> text);

struct MtlMaterial {
  std::optional<std::array<float, 3>> diffuse;  // "Kd"
  std::string picture;                          // "map_Kd", as written
};

// Reads MTL text: every "newmtl" with its diffuse colour and picture; the first of several
// materials of one name is kept.
std::unordered_map<std::string, MtlMaterial> ReadMtl(std::span<const uint8_t> text);

}  // namespace trackloom::gltf
