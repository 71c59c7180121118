#include <cmath>

#include "support/family_builder.h"
#include "support/model_builder.h"
#include "support/object_builder.h"
#include "support/packet_builder.h"
#include "support/road_builder.h"
#include "support/sample.h"

namespace support {

namespace {

// Object kinds of the sample: texture numbers 0 to 5 (rID / 4), the two 3D models at
// descriptors 3 (odd: the family's second set) and 4.
std::vector<DescriptorRecipe> SampleDescriptors() {
  return {
      {0, 4, 0, 0, 20, 36},   // 0: tree
      {0, 2, 4, 0, 16, 10},   // 1: sign board
      {0, 6, 8, 12, 14, 14},  // 2: bush, two crossed faces
      {0, 1, 16, 0, 0, 6},    // 3: 3D model (zero width: drawn with the default width)
      {0, 1, 16, 0, 8, 6},    // 4: 3D model
      {0, 0, 20, 0, 4, 48},   // 5: lamp post
  };
}

// A small house: four walls and two roof triangles, as quadrilaterals and triangles.
PacketModelRecipe SampleHouse(uint32_t firstTexture) {
  PacketModelRecipe recipe;
  const int32_t s = 200, h = 180, roof = 300;
  recipe.vertices = {{-s, 0, -s},   {s, 0, -s},  {s, 0, s}, {-s, 0, s},  // floor corners
                     {-s, h, -s},   {s, h, -s},  {s, h, s}, {-s, h, s},  // eaves
                     {0, roof, -s}, {0, roof, s}};                       // ridge
  recipe.polygons = {
      {0, {0, 1, 5, 4}, firstTexture},     {0, {1, 2, 6, 5}, firstTexture},
      {0, {2, 3, 7, 6}, firstTexture},     {0, {3, 0, 4, 7}, firstTexture},
      {1, {4, 5, 8, 0}, firstTexture + 1}, {1, {6, 7, 9, 0}, firstTexture + 1},
      {0, {5, 6, 9, 8}, firstTexture + 1}, {0, {7, 4, 8, 9}, firstTexture + 1},
  };
  std::vector<uint8_t> colours;
  for (uint16_t c = 0; c < 32; ++c) {
    const uint16_t rgb555 = static_cast<uint16_t>((c << 10) | ((31 - c) << 5) | (c / 2));
    colours.push_back(static_cast<uint8_t>(rgb555 >> 8));
    colours.push_back(static_cast<uint8_t>(rgb555));
  }
  for (uint32_t t = 0; t < firstTexture + 2; ++t) {
    std::vector<uint8_t> pixels(8 * 8);  // 8 rows of 8 bytes (6-bit pixels, rows word-padded)
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>((i * 37 + t * 11) & 0xFF);
    recipe.textureRecords.push_back(PacketTextureRecord(8, 8, pixels, colours));
  }
  return recipe;
}

FamilyModelRecipe SampleCrate(int32_t half, const char (&firstTag)[5], const char (&secondTag)[5]) {
  FamilyModelRecipe recipe = CubeFamilyModel(half, 2);
  recipe.textureIds = {FamilyTagWord(firstTag), FamilyTagWord(secondTag)};
  BundleBuilder bundle;
  bundle.image(firstTag, 16, 16).image(secondTag, 16, 8).palette(GradientPalette());
  recipe.bundle = bundle.build();
  return recipe;
}

}  // namespace

std::vector<uint8_t> SampleFamilyModelBlock() {
  return FamilyModelBlock({FamilyModelContainer(SampleCrate(118, "m000", "m001")),
                           FamilyModelContainer(SampleCrate(160, "m100", "m101"))});
}

std::vector<uint8_t> SamplePacketModelBlock() {
  return PacketModelBlock(
      {PacketModelContainer(SampleHouse(0)), PacketModelContainer(SampleHouse(2))});
}

void AddSampleObjects(SampleFiles& sample) {
  PutDescriptors(sample.track, SampleDescriptors());

  // Forty objects along the loop, every fifth road record, three units to the left and right of
  // the road in turn (the offsets are along the stored axes, so they follow the road's direction).
  const std::vector<RoadNode> road = SampleRoadNodes();
  const uint8_t kinds[8] = {0, 1, 0, 2, 5, 3, 0, 4};
  std::vector<RefnodeRecipe> refnodes;
  for (size_t i = 0; i < 40; ++i) {
    const size_t n = (5 * i + 1) % road.size();
    const RoadNode& here = road[n];
    const RoadNode& next = road[(n + 1) % road.size()];
    const double dx = next.x - here.x, dz = next.z - here.z;
    const double length = std::hypot(dx, dz);
    const double side = (i % 2 == 0 ? 3.0 : -3.0) * 3800.0 / (length > 0 ? length : 1.0);
    RefnodeRecipe r;
    r.roadRecord = static_cast<int32_t>(n);
    r.bitmap = kinds[i % 8];
    r.angle = static_cast<uint8_t>(i % 4 == 1 ? 16 : 0);
    r.x = static_cast<int16_t>(std::lround(dz * side));
    r.z = static_cast<int16_t>(std::lround(-dx * side));
    refnodes.push_back(r);
  }
  PutRefnodes(sample.track, refnodes);

  // Entries of the three-byte table that the 3DO edition keeps before its objects.
  if (sample.track.bigEndian()) {
    std::vector<uint8_t> triples(3 * 601);
    for (size_t i = 0; i < triples.size(); ++i)
      triples[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 % 200 : 0);
    sample.track.putBytes(sample.track.sections().tripleTable - 3, triples);
  }
}

}  // namespace support
