// Files of many cels (animations): "CCB ", "PLUT" and "PDAT" chunks one after the other, every
// "PDAT" a frame drawn with the last "CCB " and the last "PLUT" before it; an "ANIM" header and
// an "OFST" table of frame offsets may lead. Also the decoding of one cel from its three chunks
// wherever they come from (a file of many cels, or a cel animation carried in a stream).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/cel.h"
#include "formats/picture.h"

namespace lanternfish {

// One frame's chunks, each from its identifier on, clamped to the file; no "PLUT": empty.
struct CelFrameChunks {
  std::span<const uint8_t> ccb;
  std::span<const uint8_t> plut;
  std::span<const uint8_t> pdat;
};

struct CelAnimation {
  std::vector<CelFrameChunks> frames;
  bool animHeader = false;  // the file begins with an "ANIM" header or an "OFST" table
};

// True when the first chunk is one a file of cels begins with: "ANIM", "OFST", "CCB ", "PLUT" or
// "PDAT" (the first four bytes are enough).
bool StartsLikeCelFile(std::span<const uint8_t> start);

// The frames of a file whose first chunk is "ANIM", "OFST", "CCB ", "PLUT" or "PDAT", found by
// stepping from chunk to chunk by their sizes; no frames for any other file. A "PDAT" before any
// "CCB " is no frame. A single cel file is an animation of one frame.
CelAnimation FindCelAnimationFrames(std::span<const uint8_t> file);

enum class CelFrameResult : int {
  Decoded = 0,
  NotLoaded = 1,         // the chunks do not make a cel that loads (a bad size, no pixel data)
  UnsupportedDepth = 2,  // DepthCode 0 or 7
};

// Decodes one cel from its chunks into the picture, as a cel file of those chunks would be
// decoded; the state keeps the palette for a later cel without "PLUT".
CelFrameResult DecodeCelChunks(CelState& cel, CurrentPicture& picture,
                               const CelFrameChunks& chunks);

}  // namespace lanternfish
