/*
 * Writes synthetic 3D models in the two ModelBlock layouts. FamilyModelContainer writes a
 * little-endian record whose table offsets are running sums of the table sizes.
 * PacketModelContainer writes a big-endian record followed by a TextureArea that holds the origin
 * marker or q word and the polygon texture list. ModelBlock wraps either kind of container list in
 * a count and offset table, and CubeFamilyModel gives ready recipe data.
 */
#include "support/model_builder.h"

#include "support/family_builder.h"
#include "support/packet_builder.h"
#include "support/track_image.h"

namespace support {

namespace {

constexpr uint32_t kFamilyHeaderBytes = 28 * 4;
constexpr uint32_t kPacketHeaderBytes = 34 * 4;
constexpr uint32_t kPacketRecordAt = 20;  // record offset within the packet model container

std::vector<uint8_t> ModelBlock(const std::vector<std::vector<uint8_t>>& containers,
                                bool bigEndian) {
  std::vector<uint8_t> out;
  Append32(out, 0, bigEndian);
  Append32(out, static_cast<uint32_t>(containers.size()), bigEndian);
  // Offsets count from the block start, after the two leading words and K offsets: two containers
  // of 40 and 60 bytes get offsets 16 and 56.
  uint32_t at = static_cast<uint32_t>(8 + 4 * containers.size());
  for (const std::vector<uint8_t>& container : containers) {
    Append32(out, at, bigEndian);
    at += static_cast<uint32_t>(container.size());
  }
  for (const std::vector<uint8_t>& container : containers) AppendBytes(out, container);
  return out;
}

}  // namespace

FamilyModelRecipe CubeFamilyModel(int32_t half, uint8_t textureCount) {
  FamilyModelRecipe recipe;
  for (int i = 0; i < 8; ++i)
    recipe.vertices.push_back({i & 1 ? half : -half, i & 2 ? 2 * half : 0, i & 4 ? half : -half});
  const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (uint32_t f = 0; f < 6; ++f) {
    for (uint32_t corner : faces[f]) recipe.indices.push_back(corner);
    // Faces cycle through the textures, so with textureCount 4, faces 4 and 5 use textures 0 and
    // 1; textureCount must be nonzero for the modulo.
    recipe.polygons.push_back({static_cast<uint8_t>(f % textureCount), 4 * f});
  }
  for (uint8_t t = 0; t < textureCount; ++t) recipe.textureIds.push_back(FamilyTagWord("0000") + t);
  return recipe;
}

uint32_t FamilyModelRecordLength(const FamilyModelRecipe& recipe) {
  // For example, the cube with two textures gives 112 + 96 + 72 + 40 + 96 = 416 bytes.
  return static_cast<uint32_t>(kFamilyHeaderBytes + 12 * recipe.vertices.size() +
                               12 * recipe.polygons.size() + 20 * recipe.textureIds.size() +
                               4 * recipe.indices.size());
}

std::vector<uint8_t> FamilyModelContainer(const FamilyModelRecipe& recipe) {
  const uint32_t vertexAt = kFamilyHeaderBytes;
  const uint32_t polygonAt = vertexAt + static_cast<uint32_t>(12 * recipe.vertices.size());
  const uint32_t textureAt = polygonAt + static_cast<uint32_t>(12 * recipe.polygons.size());
  const uint32_t indexAt = textureAt + static_cast<uint32_t>(20 * recipe.textureIds.size());

  uint32_t header[28] = {};
  header[1] = FamilyModelRecordLength(recipe);
  header[4] = static_cast<uint32_t>(recipe.vertices.size());
  header[6] = vertexAt;
  header[9] = static_cast<uint32_t>(recipe.polygons.size());
  header[10] = polygonAt;
  header[14] = static_cast<uint32_t>(recipe.textureIds.size());
  header[15] = textureAt;
  header[16] = recipe.block4Count;
  header[20] = indexAt;
  header[21] = recipe.block6Count;

  std::vector<uint8_t> out;
  // The three leading words put the record at container offset 12, the value the third word holds.
  AppendLe32(out, 0);
  AppendLe32(out, 0);
  AppendLe32(out, 12);
  for (uint32_t word : header) AppendLe32(out, word);
  for (const ModelPoint& p : recipe.vertices)
    for (int32_t c : p) AppendLe32(out, static_cast<uint32_t>(c));
  for (const FamilyModelPolygon& polygon : recipe.polygons) {
    // The texture index sits in the third byte, followed by the first index and a zero word,
    // making 12 bytes.
    out.insert(out.end(), {0, 0, polygon.texture, 0});
    AppendLe32(out, polygon.firstIndex);
    AppendLe32(out, 0);
  }
  for (uint32_t id : recipe.textureIds) {
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    AppendLe32(out, id);
    AppendLe32(out, 0);
    AppendLe32(out, 0);
  }
  for (uint32_t index : recipe.indices) AppendLe32(out, index);
  AppendBytes(out, recipe.bundle);
  return out;
}

std::vector<uint8_t> FamilyModelBlock(const std::vector<std::vector<uint8_t>>& containers) {
  return ModelBlock(containers, false);
}

uint32_t PacketModelTailOffset(const PacketModelRecipe& recipe) {
  // For example, 8 vertices and 6 polygons give 20 + 136 + 96 + 144 = 396.
  return static_cast<uint32_t>(kPacketRecordAt + kPacketHeaderBytes + 12 * recipe.vertices.size() +
                               24 * recipe.polygons.size());
}

std::vector<uint8_t> PacketModelContainer(const PacketModelRecipe& recipe) {
  TextureArea area;
  area.records = recipe.textureRecords;
  // The polygon texture list lies at q + 64 from the area; without a marker q sits in word 128.
  uint32_t listAt = area.tailOffset();
  // With a marker, the list starts at the area's tail offset, but a start below 64 is padded up to
  // 64.
  if (recipe.origin != OriginMarker::None && listAt < 64) {
    area.tail.assign(64 - listAt, 0);  // keeps q from going below 0
    listAt = 64;
  }
  if (recipe.origin == OriginMarker::None) {
    listAt = 516;  // q in word 128; the texture records must end before it
    // Zero bytes fill up to 516, so the list starts there and q = 452.
    area.tail.assign(listAt - area.tailOffset(), 0);
  }
  const uint32_t q = listAt - 64;
  if (recipe.origin == OriginMarker::None) {
    // q goes in the four bytes just before the list, area byte 512, big-endian: 452 is stored as
    // 00 00 01 C4.
    const size_t qAt = listAt - 4 - area.tailOffset();
    area.tail[qAt] = static_cast<uint8_t>(q >> 24);
    area.tail[qAt + 1] = static_cast<uint8_t>(q >> 16);
    area.tail[qAt + 2] = static_cast<uint8_t>(q >> 8);
    area.tail[qAt + 3] = static_cast<uint8_t>(q);
  } else {
    // FirstWord puts "!ori" at area byte 0 and ThirdWord at byte 8, with q in the next word of a
    // zeroed 16-byte head.
    const size_t markerAt = recipe.origin == OriginMarker::FirstWord ? 0 : 8;
    area.head.assign(16, 0);
    const std::vector<uint8_t> marker = TagBytes("!ori");
    std::copy(marker.begin(), marker.end(),
              area.head.begin() + static_cast<std::ptrdiff_t>(markerAt));
    std::vector<uint8_t> qWord;
    AppendBe32(qWord, q);
    std::copy(qWord.begin(), qWord.end(),
              area.head.begin() + static_cast<std::ptrdiff_t>(markerAt + 4));
  }
  // Each polygon adds a zero word and its texture record number, so the list at q + 64 has 8 bytes
  // per polygon.
  for (const PacketModelPolygon& polygon : recipe.polygons) {
    AppendBe32(area.tail, 0);
    AppendBe32(area.tail, polygon.texture);
  }

  uint32_t header[34] = {};
  // Word 9 is 120 because the vertex table at record + 136 is counted from record + 16.
  header[3] = PacketModelTailOffset(recipe) - kPacketRecordAt;
  header[8] = static_cast<uint32_t>(recipe.vertices.size());
  header[9] = kPacketHeaderBytes - 16;
  header[12] = static_cast<uint32_t>(recipe.polygons.size());

  std::vector<uint8_t> out;
  for (int i = 0; i < 4; ++i) AppendBe32(out, 0);
  AppendBe32(out, kPacketRecordAt);
  for (uint32_t word : header) AppendBe32(out, word);
  for (const ModelPoint& p : recipe.vertices)
    for (int32_t c : p) AppendBe32(out, static_cast<uint32_t>(c));
  for (const PacketModelPolygon& polygon : recipe.polygons) {
    // Each polygon entry is a kind byte, three zero bytes, a zero word and four corner words, 24
    // bytes in all.
    out.insert(out.end(), {polygon.kind, 0, 0, 0});
    AppendBe32(out, 0);
    for (uint32_t corner : polygon.corners) AppendBe32(out, corner);
  }
  AppendBytes(out, area.build());
  return out;
}

std::vector<uint8_t> PacketModelBlock(const std::vector<std::vector<uint8_t>>& containers) {
  return ModelBlock(containers, true);
}

}  // namespace support
