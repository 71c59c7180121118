// Track blocks ("TRKD") of every edition: PC blocks of 1364 bytes, 3DO blocks of 780 bytes followed
// by whatever the test puts after them (cel chunks, junk), and straight grids to fill them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/track_image.h"

namespace support {

struct GridPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

// Five rows of eleven points, [row][column].
using BlockGrid = std::array<std::array<GridPoint, 11>, 5>;

struct TrackBlockRecipe {
  uint32_t number = 0;
  uint32_t unusedWord = 0;  // offset 4
  uint8_t fenceByte = 0;
  std::array<uint8_t, 10> strips{};
  std::array<std::array<uint32_t, 3>, 4> triples{};  // reference triples 0 to 3
  BlockGrid grid{};  // row 4 column 0 is the PC point / the first 3DO candidate (offset 624)
  GridPoint secondCandidate{};  // 3DO only: row 4 column 0 at offset 648
  std::vector<uint8_t> tail;    // 3DO only: bytes after offset 780, before the next block
};

// A straight grid for the block at position h: row r lies at z = (4h + r) * 4,000,000 and height
// (4h + r) * 1,000; column c at x = (c - 5.5) * 1,000,000 for c = 6..10, and (5 - c) * 1,000,000
// for c = 0..5, so every point differs from its neighbours. Plausible for 3DO row 4 up to block
// 133; further on z wraps round.
BlockGrid StraightGrid(int h);

// One block in the edition's byte order: 1364 bytes for the PC editions, 780 + tail for 3DO.
std::vector<uint8_t> EncodeTrackBlock(const TrackBlockRecipe& block, TrackEdition edition);

// Writes the blocks one after the other from `at` (the edition's first block offset when 0) and
// returns the offset of each.
std::vector<size_t> PutTrackBlocks(TrackImage& track, const std::vector<TrackBlockRecipe>& blocks,
                                   size_t at = 0);

// One cel as a 3DO track keeps it after a block: an optional "OFST" chunk of 24 bytes, a "CCB "
// chunk of 80 bytes, a "PDAT" chunk with payloadWords words of pixels, an optional "PLUT" chunk of
// 76 bytes. The cel is unpacked, six bits per pixel, 4 pixels wide and payloadWords rows high.
// Pixel and colour words are filled from seed so that cels differ; none is a chunk name.
std::vector<uint8_t> ThreeDOTrackCel(bool withOfst, uint32_t payloadWords, bool withPlut,
                                     uint8_t seed);

}  // namespace support
