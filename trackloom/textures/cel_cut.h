// 3DO cels copied out of the packet file and the track file as they are stored (the converter
// never decodes a cel), and the cels built from a 3D model's texture records.
#pragma once

#include <cstdint>
#include <optional>

namespace trackloom {

struct Run;

constexpr uint32_t kCelLimit = 118715;  // CelLimit: words copied after a packet cel's "CCB "

// The first five big-endian words of the packet file.
struct PacketHeader {
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  uint32_t sceneryCelDirectory = 0;  // absolute offset (word 2)
  uint32_t objectCelTable = 0;       // absolute offset (word 3)
  uint32_t modelBlock = 0;           // absolute offset (word 4)
};

// None when the packet file is missing (silently) or shorter than 20 bytes (with a warning).
std::optional<PacketHeader> ReadPacketHeader(Run& run);

// "ThreeDOObjTextures/Tex<n>": the cel of object texture n, copied up to the next "CCB ".
void CutObjectCel(Run& run, uint16_t n);
// "ThreeDOSceneryTextures/Tex<n>": the cel of scenery texture n.
void CutSceneryCel(Run& run, int32_t n);
// "Textures3DO/Tex<k>": every cel of the packet file in file order.
void CutAllPacketCels(Run& run);
// "TRDKcels3DO/TRKD<k>": every cel of the track file, with its "OFST" chunk, PDAT and PLUT.
void CutTrackCels(Run& run);
// "ThreeDO3DobjTextures/Tex<t>" or, for the second set, "ThreeDO3DobjTextures/2/Tex<10 t + 1110>":
// a cel file built from the packet's texture record t of the model whose texture area is at
// tailBase (absolute offset in the packet file).
void BuildModelCel(Run& run, uint64_t tailBase, int32_t t, bool secondSet);

}  // namespace trackloom
