// Texture family files of the PC editions: the palette-coded pictures of the scenery, the objects
// and the 3D models, found through the file's block and bundle directories.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trackloom {

struct Run;

constexpr uint32_t kMaxTextureSide = 640;  // wider or higher images are not exported
constexpr size_t kFamilyPaletteBytes = 256 * 3;

// 256 colours of three bytes each in blue, green, red order (a BMP pixel each).
using FamilyPalette = std::array<uint8_t, kFamilyPaletteBytes>;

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
// Makes the bundle directory searches of LoadModelTexture for all these identifiers in one pass
// over the directory (quietly; the loads warn): a damaged model may name thousands of textures
// over a directory that reaches through the whole file.
void SearchModelTextures(Run& run, uint64_t bundle, std::span<const uint32_t> ids);

}  // namespace trackloom
