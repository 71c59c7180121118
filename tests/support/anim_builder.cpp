/*
 * Assembles multi-frame cel files. Each frame is built with BuildCel, cut into chunks with
 * SplitChunks, and the chunks are concatenated. Control-block chunks after the first frame are
 * dropped unless each frame keeps its own. An optional ANIM header and OFST table are then put in
 * front.
 */
#include "support/anim_builder.h"

#include <cstring>
#include <utility>

namespace support {

CelRecipe TwoPixelCel(std::vector<int32_t> values, std::vector<uint16_t> palette) {
  CelRecipe cel;
  cel.width = 2;
  cel.height = 1;
  cel.bitsPerPixel = 4;
  cel.values = std::move(values);
  // Only a non-empty palette is padded with zero colours up to 32 entries.
  if (!palette.empty()) palette.resize(32, 0);
  cel.palette = std::move(palette);
  return cel;
}

std::vector<std::vector<uint8_t>> SplitChunks(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> chunks;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    // The size at bytes 4-7 is big-endian and includes the 8-byte chunk header.
    const size_t size = (size_t{file[at + 4]} << 24) | (size_t{file[at + 5]} << 16) |
                        (size_t{file[at + 6]} << 8) | file[at + 7];
    // A size under 8 or one running past the end stops the walk, leaving the trailing bytes out;
    // this also keeps a zero size from looping forever.
    if (size < 8 || size > file.size() - at) break;
    chunks.emplace_back(file.begin() + static_cast<ptrdiff_t>(at),
                        file.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
  }
  return chunks;
}

std::vector<uint8_t> BuildCelAnimation(const CelAnimationRecipe& recipe) {
  std::vector<uint8_t> frames;
  for (size_t k = 0; k < recipe.frames.size(); ++k) {
    for (const std::vector<uint8_t>& chunk : SplitChunks(BuildCel(recipe.frames[k]))) {
      if (k > 0 && !recipe.ccbPerFrame && std::memcmp(chunk.data(), "CCB ", 4) == 0) continue;
      frames.insert(frames.end(), chunk.begin(), chunk.end());
    }
  }
  if (!recipe.animHeader) return frames;

  const auto count = static_cast<uint32_t>(recipe.frames.size());
  std::vector<uint8_t> out;
  PutText(out, "ANIM");
  // 24 bytes: the tag, the size and four words.
  PutBE32(out, 24);
  PutBE32(out, 0);      // version
  PutBE32(out, 1);      // animation type
  PutBE32(out, count);  // frames
  PutBE32(out, 30);     // frame rate
  PutText(out, "OFST");
  // The header plus one word per frame, so 3 frames give 20. The words are the frame indices 0 to
  // count - 1.
  PutBE32(out, 8 + 4 * count);
  for (uint32_t k = 0; k < count; ++k) PutBE32(out, k);
  out.insert(out.end(), frames.begin(), frames.end());
  return out;
}

}  // namespace support
