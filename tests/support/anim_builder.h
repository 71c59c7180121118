// Synthetic files of many cels: the chunks of each frame's cel one after the other, with one
// control block for all frames or one per frame, optionally after an "ANIM" header and an
// "OFST" table.
#pragma once

#include <cstdint>
#include <vector>

#include "support/cel_builder.h"

namespace support {

struct CelAnimationSpec {
  // Each frame's cel. With one control block, later frames add only their "PLUT" (when they
  // have a palette) and "PDAT" chunks, drawn with the first frame's block.
  std::vector<CelSpec> frames;
  bool ccbPerFrame = false;
  bool animHeader = false;  // an "ANIM" chunk and an "OFST" table lead
};

std::vector<uint8_t> BuildCelAnimation(const CelAnimationSpec& recipe);

// The chunks of a file one after the other, each from its identifier to its end by its size.
std::vector<std::vector<uint8_t>> SplitChunks(const std::vector<uint8_t>& file);

}  // namespace support
