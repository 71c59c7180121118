// Textures: the texture family file of the PC editions turned into 24-bit BMP pictures, and the 3DO
// cels copied out of the packet file and the track file (the converter never decodes a cel).
// The family file and the packet file are each read into memory once per run, on first use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace trackloom {

struct Run;

// A source file read whole on first use; `present` is false when it could not be opened.
struct LoadedFile {
  bool attempted = false;
  bool present = false;
  std::vector<uint8_t> bytes;
};

struct TextureState {
  LoadedFile family;  // FamilyFileName (PC editions)
  LoadedFile packet;  // PacketFileName (3DO edition)
  // Every picture and cel file this run has written, by path, with its bytes: a model's textures
  // are exported once per placement of the model, and writing identical bytes again changes
  // nothing on disk but costs a replace (and the flush that replacing a non-empty file brings).
  std::unordered_map<std::string, std::vector<uint8_t>> written;
};

// TrackPrefix + "_001.FAM".
std::string FamilyFileName(const Run& run);
// The whole family / packet file, or nullptr when it cannot be opened (no message: a PC track has
// no packet file, a 3DO track no family file).
const std::vector<uint8_t>* FamilyFileBytes(Run& run);
const std::vector<uint8_t>* PacketFileBytes(Run& run);

// ---------------------------------------------------------------------------------------------
// Texture family files

constexpr uint32_t kMaxTextureSide = 640;  // wider or higher images are not exported

// 256 colours of three bytes each in blue, green, red order (a BMP pixel each).
using FamilyPalette = std::array<uint8_t, 256 * 3>;

// One texture of the family file: palette indices row after row in stored order.
struct FamilyTexture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;  // width * height
  FamilyPalette colours{};
};

// Expands 256 stored red, green, blue triples of 6-bit intensities (768 bytes at `offset` of
// `file`) into blue, green, red bytes shifted left by two. None when the bytes are not all there.
std::optional<FamilyPalette> ReadFamilyPalette(std::span<const uint8_t> file, uint64_t offset);

// The readers return none when the family file is missing, the image is wider or higher than 640
// or the file does not hold what the entries point at (the last two with a warning).
std::optional<FamilyTexture> LoadSceneryTexture(Run& run, int32_t n);
std::optional<FamilyTexture> LoadObjectTexture(Run& run, uint16_t n);
// bundle: absolute offset of the TextureBundle after a 3D model record; id: the texture identifier.
std::optional<FamilyTexture> LoadModelTexture(Run& run, uint64_t bundle, uint32_t id);

// ---------------------------------------------------------------------------------------------
// BMP export

// w rounded up to a multiple of 4: the width written into the header, so rows need no padding.
uint32_t PaddedWidth(uint32_t width);

// Create (or replace) a 24-bit BMP; an output that cannot be written is reported through
// run.Outputs (stderr, exit code 1). Paths use '/' between directory levels.
void WriteTextureBmp(Run& run, const std::string& path, const FamilyTexture& texture);
void WritePaletteBmp(Run& run, const std::string& path, const FamilyPalette& colours);

// "SceneryTextures/ScnTex<n>.bmp" and "SceneryTextures/Palette<n>.bmp".
void ExportSceneryTexture(Run& run, int32_t n);
// "ObjectTextures/Tex<n>.bmp" and "ObjectTextures/Palette<n>.bmp".
void ExportObjectTexture(Run& run, uint16_t n);
// "ObjectTextures3D/Tex<t>.bmp" (or "ObjectTextures3D/2/Tex<t>.bmp" for the second set) and
// "ObjectTextures3D/Palette<model>.bmp"; t is written as a signed number.
void ExportModelTexture(Run& run, int32_t modelNumber, uint64_t bundle, uint32_t id,
                        bool secondSet);

// ---------------------------------------------------------------------------------------------
// 3DO cel cut-out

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
