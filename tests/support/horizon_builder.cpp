/*
 * Builds the horizon block of a family file. HorizonBundle lays a palette and an index list into
 * one bundle through BundleBuilder, HorizonIndices draws a ridge-and-sky picture, and AddHorizon
 * joins both with the gradient palette as block 2.
 */
#include "support/horizon_builder.h"

namespace support {

std::vector<uint8_t> HorizonBundle(const std::vector<uint8_t>& rgb,
                                   const std::vector<uint8_t>& indices, bool paletteFirst,
                                   const char (&paletteTag)[5]) {
  BundleBuilder bundle;
  if (paletteFirst) {
    bundle.palette(rgb, paletteTag).entry(FamilyTagWord("0000"), indices);
  } else {
    // The picture is listed first: entryAt points its entry at 816 (16 header + 2 × 8 directory +
    // 784 palette record), and raw() adds the indices without a second entry, so they still sit
    // right after the palette.
    bundle.entryAt(FamilyTagWord("0000"), 816).palette(rgb, paletteTag).raw(indices);
  }
  return bundle.build();
}

std::vector<uint8_t> HorizonIndices(size_t count) {
  std::vector<uint8_t> indices(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t row = i / kHorizonWidth;
    const size_t column = i % kHorizonWidth;
    // Rows are stored bottom row first: a ridge in the first rows, sky bands above it.
    const size_t ridge = 12 + (column * 7 % 23) + (column / 40) % 9;
    // Ridge rows take 200..215 by column, and sky rows take 64 + row / 6, so row 30 gives 69.
    indices[i] = static_cast<uint8_t>(row < ridge ? 200 + column % 16 : 64 + row / 6);
  }
  return indices;
}

FamilyBuilder& AddHorizon(FamilyBuilder& family) {
  return family.block(2, HorizonBundle(GradientPalette(), HorizonIndices()));
}

}  // namespace support
