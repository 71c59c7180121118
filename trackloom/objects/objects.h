// Objects along the road: the descriptor and placement (refnode) blocks of the track file read
// into the object tables, the descriptor dump, and the flat object models with their materials.
#pragma once

#include <array>
#include <cstdint>

namespace trackloom {

struct Run;

// One descriptor in native values; an entry no descriptor filled reads as all 0.
struct ObjectDescriptor {
  float Width = 0;
  float Height = 0;
  int32_t SceneryType = 0;
  int32_t SceneryFlags = 0;
  int32_t rID = 0;
  int32_t rID2 = 0;
};

// One refnode as the inversion writes it back: the multi-byte fields keep the file's bytes.
struct RefnodeEntry {
  std::array<uint8_t, 4> roadRecordNumber{};  // file byte order
  uint16_t bitmap = 0;                        // descriptor number, widened
  uint16_t angle = 0;                         // widened
  std::array<uint8_t, 4> word{};              // the uninterpreted word, file byte order
  std::array<uint8_t, 2> offsetX{};           // file byte order
  std::array<uint8_t, 2> offsetY{};
  std::array<uint8_t, 2> offsetZ{};
};

// The refnode being converted, in native values.
struct CurrentObjectRecord {
  int32_t roadRecordNumber = 0;
  int16_t bitmap = 0;
  int16_t angle = 0;
  int16_t offsetX = 0, offsetY = 0, offsetZ = 0;
  std::array<float, 3> roadCentre{};  // in RoadCentres component order
  float Width = 0;
  float Height = 0;
  int32_t SceneryType = 0;
  int32_t rID = 0;
  int32_t rID2 = 0;
};

constexpr int kDescriptorCapacity = 1000;
constexpr int kDescriptorCopyCount = 64;
constexpr int kRefnodeCapacity = 1000;
constexpr int kTripleCount = 601;

struct ObjectTables {
  std::array<ObjectDescriptor, kDescriptorCapacity> DescriptorTable{};
  // Entry i: descriptor i as 16 bytes for the inversion (see ReadObjects for the byte layout).
  std::array<std::array<uint8_t, 16>, kDescriptorCopyCount> DescriptorCopies{};
  CurrentObjectRecord CurrentObject{};
  std::array<RefnodeEntry, kRefnodeCapacity> RefnodeTable{};
  int RefnodeCount = 0;  // records read, the terminating one included
  // Entry k + 1: texture numbers (rID / 4, rID2 / 4) of the k-th refnode's descriptor; entry 0
  // stays 0. One entry more than refnodes, so that the 1000th refnode has its entry too.
  std::array<uint16_t, kRefnodeCapacity + 1> ObjectTextureTable{};
  std::array<uint16_t, kRefnodeCapacity + 1> SecondTextureTable{};
  // Entry 0 is the three bytes before the table's offset, entries 1 to 600 the table.
  std::array<std::array<uint8_t, 3>, kTripleCount> TripleTable{};
};

// Reads the object section, writes "Objects_test.obj", "Objects.obj" and "Objects.mtl", exports
// the object textures and places the 3D models.
void ReadObjects(Run& run);

}  // namespace trackloom
