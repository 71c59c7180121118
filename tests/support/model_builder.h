// Builders of 3D model blocks: the ModelBlock of a texture family file (block 3, little-endian)
// and the ModelBlock of a packet file (big-endian), each a container of model containers.
//
//   FamilyModelContainer   words 0, 0, 12, then the ModelRecord at container offset 12: a 28-word
//                          header, the vertex, polygon (12 bytes), texture (20 bytes) and index
//                          tables in that order (the index table ends the record), then the
//                          texture bundle that follows the record.
//   PacketModelContainer   words 0, 0, 0, 0, 20, then the ModelRecord at container offset 20: a
//                          34-word header, the vertex table (at record + 136, so word 9 is 120),
//                          the 24-byte polygon table, then the texture area (TailBase) with the
//                          texture records and the polygon texture list.
//   FamilyModelBlock / PacketModelBlock: 0, K, K entry offsets, then the containers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace support {

using ModelPoint = std::array<int32_t, 3>;  // x, y (height), z in model units

struct FamilyModelPolygon {
  uint8_t texture = 0;      // index into the texture table
  uint32_t firstIndex = 0;  // first of the four corner entries in the index table
};

struct FamilyModelRecipe {
  std::vector<ModelPoint> vertices;
  std::vector<FamilyModelPolygon> polygons;
  std::vector<uint32_t> textureIds;  // third word of each texture table entry
  std::vector<uint32_t> indices;     // vertex numbers from 0
  uint32_t block4Count = 0;
  uint32_t block6Count = 0;
  std::vector<uint8_t> bundle;  // the TextureBundle after the record (e.g. BundleBuilder.build())
};

// A quad polygon per four consecutive indices 0..3, 4..7, ... of a cube's eight corners.
FamilyModelRecipe CubeFamilyModel(int32_t half, uint8_t textureCount);

// The container and the record length L (the bundle begins at container + 12 + L).
std::vector<uint8_t> FamilyModelContainer(const FamilyModelRecipe& recipe);
uint32_t FamilyModelRecordLength(const FamilyModelRecipe& recipe);
std::vector<uint8_t> FamilyModelBlock(const std::vector<std::vector<uint8_t>>& containers);

struct PacketModelPolygon {
  uint8_t kind = 0;  // 1: triangle, otherwise a quadrilateral
  std::array<uint32_t, 4> corners{};
  uint32_t texture = 0;  // polygon texture list entry: the texture record number
};

enum class OriginMarker { FirstWord, ThirdWord, None };

struct PacketModelRecipe {
  std::vector<ModelPoint> vertices;
  std::vector<PacketModelPolygon> polygons;
  std::vector<std::vector<uint8_t>> textureRecords;  // PacketTextureRecord(...)
  // Where "!ori" stands in the texture area: word 0 or word 2 (q in the word after it), or
  // nowhere in the first 128 words (q then lies in word 128).
  OriginMarker origin = OriginMarker::FirstWord;
};

std::vector<uint8_t> PacketModelContainer(const PacketModelRecipe& recipe);
// Offset of the texture area (TailBase) from the container start.
uint32_t PacketModelTailOffset(const PacketModelRecipe& recipe);
std::vector<uint8_t> PacketModelBlock(const std::vector<std::vector<uint8_t>>& containers);

// The bundled sample's 3D models (two containers each; the sample's SceneryType 1 objects use
// model numbers 3 and 4): block 3 of its family file and the model block of its packet file.
std::vector<uint8_t> SampleFamilyModelBlock();
std::vector<uint8_t> SamplePacketModelBlock();

}  // namespace support
