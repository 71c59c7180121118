// Writes a full-size synthetic track for the conversion benchmark: about 2,000 road records, 600
// track blocks, 900 refnodes, 64 descriptors, and the texture family file (PC) with every texture
// the track names and a horizon, or the packet file (3DO) with every cel it names, made by the
// same builders as the tests and the sample.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/block_builder.h"
#include "support/family_builder.h"
#include "support/horizon_builder.h"
#include "support/model_builder.h"
#include "support/object_builder.h"
#include "support/packet_builder.h"
#include "support/road_builder.h"
#include "support/track_image.h"

namespace {

using namespace support;

// The counts below are kept below 2^16, so the int16 and uint8 casts in the recipes only wrap
// where the index arithmetic intends it.
constexpr int kRoadNodes = 2000;
constexpr int kBlocks = 600;
constexpr int kRefnodes = 900;
constexpr int kDescriptors = 64;
constexpr int kSceneryTextures = 30;       // strip and fence textures 0 to 29
constexpr uint32_t kTrackCelWords = 1200;  // pixel words of each block's cel (4,800 bytes)

// An oval of about 7,300 units: two straights joined by half circles, a node every 3.7 units.
std::vector<RoadNode> BenchRoad() {
  std::vector<RoadNode> nodes;
  const double pi = 3.141592653589793;
  const double radius = 400.0, straight = 2400.0;
  const double bend = pi * radius;
  const double lap = 2 * straight + 2 * bend;
  for (int n = 0; n < kRoadNodes; ++n) {
    // s is node n's distance along the lap. Each branch subtracts the section just passed, so the
    // next branch sees the distance within its own section. For example, n = 800 gives s ≈ 2925.3,
    // minus 2400 is 525.3 < 1256.6, so the node lies on the first bend at angle ≈ 1.313 rad.
    double s = lap * n / kRoadNodes;
    double x = 0, z = 0;
    if (s < straight) {
      x = radius, z = s;
    } else if ((s -= straight) < bend) {
      const double a = s / radius;
      x = radius * std::cos(a), z = straight + radius * std::sin(a);
    } else if ((s -= bend) < straight) {
      x = -radius, z = straight - s;
    } else {
      // Starting this bend's angle at pi continues from (-radius, 0) and closes the loop back at
      // (radius, 0).
      const double a = (s - straight) / radius + pi;
      x = radius * std::cos(a), z = radius * std::sin(a);
    }
    // Positions are scaled by 1e6 into integers. The height rises and falls by 20 units once per
    // lap.
    RoadNode node = MakeRoadNode(40, 40, 70, 70, static_cast<int32_t>(x * 1e6),
                                 static_cast<int32_t>(20e6 * std::sin(2 * pi * n / kRoadNodes)),
                                 static_cast<int32_t>(z * 1e6));
    node.flags = {static_cast<int8_t>(n % 5 == 0 ? 4 : 0), 0, 0, static_cast<int8_t>(n % 7)};
    nodes.push_back(node);
  }
  // Headings need the next node's position, so they are computed in a second pass. The modulo
  // makes the last node point at the first.
  for (int n = 0; n < kRoadNodes; ++n) {
    const RoadNode& a = nodes[static_cast<size_t>(n)];
    const RoadNode& b = nodes[static_cast<size_t>((n + 1) % kRoadNodes)];
    nodes[static_cast<size_t>(n)].heading = HeadingOf(b.x - a.x, b.z - a.z);
  }
  return nodes;
}

std::vector<DescriptorRecipe> BenchDescriptors() {
  std::vector<DescriptorRecipe> descriptors;
  for (int k = 0; k < kDescriptors; ++k) {
    DescriptorRecipe d;
    // Multiples of 3 get 6, other even values 4, and odd values 2. For example, k = 0 → 6, k = 2 →
    // 4, k = 5 → 2.
    d.sceneryType = static_cast<uint8_t>(k % 3 == 0 ? 6 : (k % 2 == 0 ? 4 : 2));
    d.rID = static_cast<uint8_t>(4 * k);
    // Each descriptor's rID2 is the next descriptor's rID, and the last one wraps to 0.
    d.rID2 = static_cast<uint8_t>(4 * ((k + 1) % kDescriptors));
    d.width = static_cast<uint8_t>(8 + k % 24);
    d.height = static_cast<uint8_t>(10 + k % 40);
    descriptors.push_back(d);
  }
  // Two kinds place a 3D model, as in the sample.
  for (int k : {3, 4}) {
    descriptors[static_cast<size_t>(k)].sceneryType = 1;
    descriptors[static_cast<size_t>(k)].rID = 16;
  }
  return descriptors;
}

std::vector<RefnodeRecipe> BenchRefnodes() {
  std::vector<RefnodeRecipe> refnodes;
  for (int i = 0; i < kRefnodes; ++i) {
    RefnodeRecipe r;
    // Modulo 1999 keeps the record index below kRoadNodes - 1. For example, i = 999 gives 1999 %
    // 1999 = 0.
    r.roadRecord = (i * 2 + 1) % (kRoadNodes - 1);
    r.bitmap = static_cast<uint8_t>((i * 7) % kDescriptors);
    r.angle = static_cast<uint8_t>(i * 13);
    // The refnodes alternate between the two sides of the road, and their z offset cycles -1900,
    // 0, 1900.
    r.x = static_cast<int16_t>(i % 2 == 0 ? 3 * 3800 : -3 * 3800);
    r.z = static_cast<int16_t>((i % 3 - 1) * 1900);
    refnodes.push_back(r);
  }
  return refnodes;
}

std::vector<TrackBlockRecipe> BenchBlocks(bool threeDO) {
  std::vector<TrackBlockRecipe> blocks(kBlocks);
  for (int h = 0; h < kBlocks; ++h) {
    TrackBlockRecipe& block = blocks[static_cast<size_t>(h)];
    block.number = static_cast<uint32_t>(h);
    block.grid = StraightGrid(h);
    for (size_t k = 0; k < 10; ++k) {
      // Ten strips per block cycle through the 30 scenery textures. For example, h = 1, k = 2
      // gives (7 + 6) % 30 = 13.
      block.strips[k] =
          static_cast<uint8_t>((static_cast<size_t>(h) * 7 + k * 3) % kSceneryTextures);
    }
    for (uint32_t r = 0; r < 4; ++r) block.triples[r] = {static_cast<uint32_t>(h), r, 0};
    if (h % 3 == 0) {
      // Fence textures 20 to 29 (16 would stand for 48).
      block.fenceByte = static_cast<uint8_t>((h % 2 == 0 ? 0x80 : 0x40) | (20 + h % 10));
    }
    if (threeDO) {
      block.tail = ThreeDOTrackCel(h % 2 == 0, kTrackCelWords, true, static_cast<uint8_t>(h));
    }
  }
  return blocks;
}

std::vector<uint8_t> BenchFamily() {
  const std::vector<uint8_t> rgb = GradientPalette();
  ContainerBuilder scenery;
  // 10 bundles of three images each give the 30 scenery textures the strips name.
  for (int bundle = 0; bundle < kSceneryTextures / 3; ++bundle) {
    BundleBuilder b;
    b.image("A000", 64, 64).image("B000", 64, 64).image("C000", 64, 64).palette(rgb);
    scenery.entry(b.build());
  }
  ContainerBuilder objects;
  // One object image per descriptor, matching the 64 object cels of the 3DO packet.
  for (int k = 0; k < kDescriptors; ++k) {
    BundleBuilder b;
    b.image("0000", 32, 64).palette(rgb);
    objects.entry(b.build());
  }
  FamilyBuilder family;
  family.block(0, scenery.build()).block(1, objects.build());
  AddHorizon(family);
  family.block(3, SampleFamilyModelBlock());
  return family.build();
}

std::vector<uint8_t> BenchPacket() {
  PacketBuilder packet;
  for (int n = 0; n < kSceneryTextures; ++n) {
    packet.sceneryCel(PacketCel(64, 64, true, static_cast<uint8_t>(n)));
  }
  for (int n = 0; n < kDescriptors; ++n) {
    packet.objectCel(PacketCel(32, 64, true, static_cast<uint8_t>(100 + n)));
  }
  packet.modelBlock(SamplePacketModelBlock());
  return packet.build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "original") != 0 && std::strcmp(argv[1], "3do") != 0)) {
    std::fprintf(stderr,
                 "Usage: make-bench-track original|3do DIRECTORY\n"
                 "Writes DIRECTORY/AL1.TRK with AL1_001.FAM or AL1_PKT_000.\n");
    return 2;
  }
  const bool threeDO = std::strcmp(argv[1], "3do") == 0;
  const std::string directory = argv[2];
  ::mkdir(directory.c_str(), 0777);

  TrackImage track(threeDO ? TrackEdition::ThreeDO : TrackEdition::Original);
  PutRoad(track, BenchRoad());
  PutDescriptors(track, BenchDescriptors());
  PutRefnodes(track, BenchRefnodes());
  if (threeDO) {
    // 601 three-byte entries, written 3 bytes before the section the image reports as tripleTable.
    std::vector<uint8_t> triples(3 * 601);
    for (size_t i = 0; i < triples.size(); ++i) triples[i] = static_cast<uint8_t>(i * 5);
    track.putBytes(track.sections().tripleTable - 3, triples);
  }
  PutTrackBlocks(track, BenchBlocks(threeDO));

  bool ok = track.writeTo(directory + "/AL1.TRK");
  if (threeDO) {
    // The write comes before `&& ok`, so the texture or packet file is still written when the
    // track file failed.
    ok = WriteFile(directory + "/AL1_PKT_000", BenchPacket()) && ok;
  } else {
    ok = WriteFile(directory + "/AL1_001.FAM", BenchFamily()) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "make-bench-track: cannot write into %s\n", directory.c_str());
    return 1;
  }
  return 0;
}
