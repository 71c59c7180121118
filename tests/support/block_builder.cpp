/*
 * Encodes track blocks and 3DO cels for tests. StraightGrid produces coordinates. EncodeTrackBlock
 * lays a TrackBlockRecipe into a zero-filled block at fixed offsets in the edition's byte order.
 * PutTrackBlocks writes encoded blocks into a TrackImage back to back. ThreeDOTrackCel builds the
 * always big-endian chunked cel bytes that a 3DO block's tail can carry.
 */
#include "support/block_builder.h"

#include "support/bytes.h"

namespace support {

namespace {

void PutPoint(std::vector<uint8_t>& out, size_t at, const GridPoint& p, bool bigEndian) {
  Put32(out, at, static_cast<uint32_t>(p.x), bigEndian);
  Put32(out, at + 4, static_cast<uint32_t>(p.y), bigEndian);
  Put32(out, at + 8, static_cast<uint32_t>(p.z), bigEndian);
}

void PutFiller(std::vector<uint8_t>& out, uint32_t words, uint8_t seed) {
  for (uint32_t i = 0; i < words; ++i) {
    // Each word is the seed byte in all four bytes plus the index, so seed 2 gives 0x02020202,
    // then 0x02020203.
    Append32(out, 0x01010101u * seed + i, true);
  }
}

}  // namespace

BlockGrid StraightGrid(int h) {
  BlockGrid grid;
  for (int r = 0; r < 5; ++r) {
    const int32_t along = 4 * h + r;
    for (int c = 0; c < 11; ++c) {
      // Columns 0-5 run from 5,000,000 down to 0. Columns 6-10 run from -1,500,000 to -5,500,000
      // in steps of 1,000,000, so no two columns share x.
      const int32_t side = c <= 5 ? (5 - c) * 1000000 : -(c - 5) * 1000000 - 500000;
      // Past block 133 the distance along no longer fits 32 bits and wraps round.
      grid[r][c] = {side, along * 1000, static_cast<int32_t>(int64_t{along} * 4000000)};
    }
  }
  return grid;
}

std::vector<uint8_t> EncodeTrackBlock(const TrackBlockRecipe& block, TrackEdition edition) {
  const bool big = edition == TrackEdition::ThreeDO;
  // The zero fill leaves every byte the recipe does not set at 0, such as byte 12, the 12 bytes at
  // 36 and the gaps between rows.
  std::vector<uint8_t> out(big ? 780 : 1364, 0);
  const char tag[4] = {'T', 'R', 'K', 'D'};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(tag[i]);
  Put32(out, 4, block.unusedWord, big);
  Put32(out, 8, block.number, big);
  out[13] = block.fenceByte;
  for (size_t k = 0; k < 10; ++k) out[14 + k] = block.strips[k];
  // Reference triple t lies just before row t (triple 0 before the 12 unused bytes at 36).
  const size_t tripleAt[4] = {24, 180, 324, 468};
  const size_t rowAt[4] = {48, 192, 336, 480};
  for (size_t t = 0; t < 4; ++t) {
    for (size_t i = 0; i < 3; ++i) Put32(out, tripleAt[t] + 4 * i, block.triples[t][i], big);
    for (size_t c = 0; c < 11; ++c) PutPoint(out, rowAt[t] + 12 * c, block.grid[t][c], big);
  }
  // In 3DO blocks, row 3 ends at 612. Row 4 has two column-0 candidates, at 624 and 648, with
  // zeros left at 636. Columns 1-10 end exactly at 780.
  if (big) {
    PutPoint(out, 624, block.grid[4][0], big);
    PutPoint(out, 648, block.secondCandidate, big);
    for (size_t c = 1; c < 11; ++c) PutPoint(out, 660 + 12 * (c - 1), block.grid[4][c], big);
    // The tail becomes part of the returned block, so PutTrackBlocks advances past it too.
    out.insert(out.end(), block.tail.begin(), block.tail.end());
  } else {
    PutPoint(out, 636, block.grid[4][0], big);
    for (size_t c = 1; c < 11; ++c) PutPoint(out, 648 + 12 * (c - 1), block.grid[4][c], big);
  }
  return out;
}

std::vector<size_t> PutTrackBlocks(TrackImage& track, const std::vector<TrackBlockRecipe>& blocks,
                                   size_t at) {
  // An at of 0 selects the edition's first block, so offset 0 itself cannot be requested.
  size_t offset = at != 0 ? at : track.sections().firstBlock;
  std::vector<size_t> offsets;
  for (const TrackBlockRecipe& block : blocks) {
    const std::vector<uint8_t> bytes = EncodeTrackBlock(block, track.edition());
    track.putBytes(offset, bytes);
    offsets.push_back(offset);
    offset += bytes.size();
  }
  return offsets;
}

std::vector<uint8_t> ThreeDOTrackCel(bool withOfst, uint32_t payloadWords, bool withPlut,
                                     uint8_t seed) {
  std::vector<uint8_t> out;
  if (withOfst) {
    AppendTag(out, "OFST");
    // The header plus four filler words.
    Append32(out, 24, true);
    PutFiller(out, 4, seed);
  }
  // An unpacked palette-coded cel of 6 bits per pixel, 4 pixels wide: one word per row.
  AppendTag(out, "CCB ");
  // The header plus 18 words: two leading words, twelve zeros, the depth word, a zero, the width
  // and the height.
  Append32(out, 80, true);
  Append32(out, 0, true);
  Append32(out, 0x00400000, true);  // preamble words in the control block, unpacked
  for (int i = 0; i < 12; ++i) Append32(out, 0, true);
  Append32(out, 0x34D34924, true);  // depth code 4: six bits per pixel, palette-coded
  Append32(out, 0, true);
  Append32(out, 4, true);             // width
  Append32(out, payloadWords, true);  // height
  AppendTag(out, "PDAT");
  // The header plus one word per row.
  Append32(out, 8 + 4 * payloadWords, true);
  // Seeds are offset by 1 and 2, so the OFST, PDAT and PLUT fillers differ.
  PutFiller(out, payloadWords, static_cast<uint8_t>(seed + 1));
  if (withPlut) {
    AppendTag(out, "PLUT");
    // The header, a count word of 32 colours, and 16 words of colours, two 16-bit colours per
    // word.
    Append32(out, 76, true);
    Append32(out, 32, true);
    PutFiller(out, 16, static_cast<uint8_t>(seed + 2));
  }
  return out;
}

}  // namespace support
