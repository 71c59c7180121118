// The family textures as 24-bit BMP pictures, each with a 16 x 16 picture of its palette.
#pragma once

#include <cstdint>
#include <string>

#include "textures/family_textures.h"

namespace trackloom {

struct Run;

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

}  // namespace trackloom
