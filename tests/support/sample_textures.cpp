// The sample's textures: for a PC track a family file with the scenery, object and horizon
// textures and the 3D models; for a 3DO track a packet file with the scenery and object cels and
// the 3D models.
#include "support/family_builder.h"
#include "support/horizon_builder.h"
#include "support/model_builder.h"
#include "support/packet_builder.h"
#include "support/sample.h"

namespace support {

namespace {

// Scenery textures 0 to 11 cover the strips (1 to 6) and the fences (7, 8); object textures 0 to
// 7 cover the object kinds.
constexpr int kSceneryTextures = 12;
constexpr int kObjectTextures = 8;

// Four ramps of 64 shades: grey (road), green (verges and hills), brown (banks), blue (signs).
std::vector<uint8_t> SamplePalette() {
  std::vector<uint8_t> rgb;
  for (int k = 0; k < 256; ++k) {
    const int shade = k & 63;
    switch (k >> 6) {
      case 0:
        rgb.insert(rgb.end(), {uint8_t(shade), uint8_t(shade), uint8_t(shade)});
        break;
      case 1:
        rgb.insert(rgb.end(), {uint8_t(shade / 4), uint8_t(shade), uint8_t(shade / 4)});
        break;
      case 2:
        rgb.insert(rgb.end(), {uint8_t(shade), uint8_t(shade * 2 / 3), uint8_t(shade / 3)});
        break;
      default:
        rgb.insert(rgb.end(), {uint8_t(shade / 3), uint8_t(shade / 2), uint8_t(shade)});
        break;
    }
  }
  return rgb;
}

// Stripes and a checker in the ramp of `texture`, so neighbouring textures look different.
std::vector<uint8_t> SampleIndices(int texture, uint16_t width, uint16_t height) {
  const int ramp = texture % 4;
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int checker = ((x / 8 + y / 8 + texture) % 2) * 16;
      const int stripe = (x * 31 / (width > 1 ? width - 1 : 1)) % 32;
      indices.push_back(static_cast<uint8_t>(ramp * 64 + 16 + (checker + stripe) % 48));
    }
  }
  return indices;
}

std::vector<uint8_t> SampleFamily() {
  const std::vector<uint8_t> palette = SamplePalette();
  ContainerBuilder scenery;
  for (int first = 0; first < kSceneryTextures; first += 3) {
    BundleBuilder bundle;
    const uint32_t tags[3] = {FamilyTagWord("A000"), FamilyTagWord("B000"), FamilyTagWord("C000")};
    for (int i = 0; i < 3; ++i) {
      // Texture 7 is 30 pixels wide: its BMP rows carry padding.
      const uint16_t width = first + i == 7 ? 30 : 64;
      bundle.entry(tags[i], ImageRecord(width, 64, SampleIndices(first + i, width, 64)));
    }
    bundle.palette(palette);
    scenery.entry(bundle.build());
  }
  ContainerBuilder objects;
  for (int n = 0; n < kObjectTextures; ++n) {
    objects.entry(BundleBuilder()
                      .image("0000", 32, 64, SampleIndices(n + 1, 32, 64))
                      .palette(palette)
                      .build());
  }
  FamilyBuilder family;
  family.block(0, scenery.build()).block(1, objects.build()).block(3, SampleFamilyModelBlock());
  AddHorizon(family);
  return family.build();
}

std::vector<uint8_t> SamplePacket() {
  PacketBuilder packet;
  for (int n = 0; n < kSceneryTextures; ++n) {
    packet.sceneryCel(PacketCel(32, 32, true, static_cast<uint8_t>(n)));
  }
  for (int n = 0; n < kObjectTextures; ++n) {
    packet.objectCel(PacketCel(16, 32, true, static_cast<uint8_t>(0x40 + n)));
  }
  packet.modelBlock(SamplePacketModelBlock());
  return packet.build();
}

}  // namespace

void AddSampleTextures(SampleFiles& sample) {
  if (sample.track.bigEndian()) {
    sample.packetFile = SamplePacket();
  } else {
    sample.familyFile = SampleFamily();
  }
}

}  // namespace support
