// The horizon of a texture family file: block 2, one TextureBundle whose directory starts with the
// palette entry and whose picture indices (640 x 110 of them) follow the palette's colours
// directly.
#pragma once

#include <cstdint>
#include <vector>

#include "support/family_builder.h"

namespace support {

constexpr uint32_t kHorizonWidth = 640;
constexpr uint32_t kHorizonHeight = 110;

// The bundle: header, a palette entry and a picture entry, the palette record at 32 and the
// indices at 816, so BundleLength is 816 + indices. With paletteFirst unset the picture entry is
// listed first.
std::vector<uint8_t> HorizonBundle(const std::vector<uint8_t>& rgb,
                                   const std::vector<uint8_t>& indices, bool paletteFirst = true,
                                   const char (&paletteTag)[5] = "!pal");

// A sky for the picture: bands of indices that change every few rows, with a ridge along the
// bottom rows that varies along the width; `count` indices in row order.
std::vector<uint8_t> HorizonIndices(size_t count = size_t{kHorizonWidth} * kHorizonHeight);

// Puts a full horizon (gradient palette, HorizonIndices) in as block 2 of a family file.
FamilyBuilder& AddHorizon(FamilyBuilder& family);

}  // namespace support
