// Synthetic files of many cels: the chunks of each frame's cel one after the other, with one
// control block for all frames or one per frame, optionally after an "ANIM" header and an
// "OFST" table.
#pragma once

#include <cstdint>
#include <vector>

#include "support/cel_builder.h"

namespace support {

struct CelAnimationRecipe {
  // Each frame's cel. With one control block, later frames add only their "PLUT" (when they
  // have a palette) and "PDAT" chunks, drawn with the first frame's block.
  std::vector<CelRecipe> frames;
  bool ccbPerFrame = false;
  bool animHeader = false;  // an "ANIM" chunk and an "OFST" table lead
};

std::vector<uint8_t> BuildCelAnimation(const CelAnimationRecipe& recipe);

// Pure red, green and blue 3DO colours, and the picture words they decode to (each 5-bit
// component shifted left by 3: red in bits 0-7, green 8-15, blue 16-23).
namespace pure {
constexpr uint16_t kRed = 0x7C00;
constexpr uint16_t kGreen = 0x03E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint32_t kRedWord = 0x000000F8;
constexpr uint32_t kGreenWord = 0x0000F800;
constexpr uint32_t kBlueWord = 0x00F80000;
}  // namespace pure

// A coded 4-bit cel of 2 x 1 pixels; the palette is filled up to 32 colours, and an empty one
// gives no "PLUT" chunk.
CelRecipe TwoPixelCel(std::vector<int32_t> values, std::vector<uint16_t> palette);

// The chunks of a file one after the other, each from its identifier to its end by its size.
std::vector<std::vector<uint8_t>> SplitChunks(const std::vector<uint8_t>& file);

}  // namespace support
