/*
 * Builds the word-padded subtype chunks that carry cel animations and joined files. Every builder
 * ends in SubtypeChunk, which writes the identifier, a size counting the 20 header bytes and the
 * padding, the time, the channel and the subtype, then the payload. The animation builders take
 * their payloads from the chunks of a cel made by BuildCel and split by SplitChunks. JoinChunks
 * returns one chunk per piece, a JHDR first, so the pieces keep their order.
 */
#include "support/stream_picture_builder.h"

#include <algorithm>
#include <cstring>

#include "support/anim_builder.h"

namespace support {

std::vector<uint8_t> SubtypeChunk(const char* id, const char* subtype,
                                  const std::vector<uint8_t>& payload, uint32_t time,
                                  uint32_t channel) {
  std::vector<uint8_t> out;
  PutText(out, id);
  // The size includes the padding: a 5-byte payload gives 20 + 5 = 25, rounded up to 28.
  PutBE32(out, static_cast<uint32_t>((20 + payload.size() + 3) & ~size_t{3}));
  PutBE32(out, time);
  PutBE32(out, channel);
  PutText(out, subtype);
  out.insert(out.end(), payload.begin(), payload.end());
  out.resize((out.size() + 3) & ~size_t{3}, 0);
  return out;
}

std::vector<uint8_t> AnimHeaderChunk(uint32_t frames, uint32_t channel) {
  std::vector<uint8_t> payload;
  // Version 0, animation type 1, the frame count and a rate of 30, so the payload is 16 bytes and
  // the chunk 36.
  for (uint32_t word : {0u, 1u, frames, 30u}) PutBE32(payload, word);
  return SubtypeChunk("SANM", "AHDR", payload, 0, channel);
}

std::vector<uint8_t> AnimControlChunk(const CelRecipe& cel, uint32_t channel) {
  const std::vector<uint8_t> ccb = SplitChunks(BuildCel(cel)).front();
  // A "CCB " chunk holds a version word at 8; Flags follow at 12.
  const std::vector<uint8_t> block(ccb.begin() + 12, ccb.end());
  return SubtypeChunk("SANM", "ACCB", block, 0, channel);
}

std::vector<uint8_t> AnimFrameChunk(const CelRecipe& cel, uint32_t duration, uint32_t time,
                                    uint32_t channel) {
  std::vector<uint8_t> payload;
  PutBE32(payload, duration);
  std::vector<uint8_t> plut;
  for (const std::vector<uint8_t>& chunk : SplitChunks(BuildCel(cel))) {
    if (std::memcmp(chunk.data(), "PDAT", 4) == 0)
      payload.insert(payload.end(), chunk.begin(), chunk.end());
    // Whole chunks, headers included, are copied. The palette goes after the pixel data wherever
    // it sat in the cel, and a later PLUT replaces an earlier one. Without a PLUT nothing is
    // added.
    if (std::memcmp(chunk.data(), "PLUT", 4) == 0) plut = chunk;
  }
  payload.insert(payload.end(), plut.begin(), plut.end());
  return SubtypeChunk("SANM", "FRME", payload, time, channel);
}

std::vector<std::vector<uint8_t>> JoinChunks(const std::vector<uint8_t>& data, size_t pieceSize,
                                             uint32_t time, uint32_t channel,
                                             const char* dataType) {
  std::vector<std::vector<uint8_t>> chunks;
  // The at == 0 term makes an empty input still yield one JHDR carrying length 0. For example, 10
  // bytes in pieces of 4 give a JHDR with 4 bytes, then JDATs of 4 and 2.
  for (size_t at = 0; at < data.size() || at == 0; at += pieceSize) {
    const size_t length = std::min(pieceSize, data.size() - at);
    std::vector<uint8_t> piece;
    if (at == 0) {
      PutText(piece, "JHDR");
      PutBE32(piece, static_cast<uint32_t>(data.size()));
      PutBE32(piece, 0x00000004);  // memory type, not read
      PutBE32(piece, 0);           // no compression
    } else {
      PutText(piece, "JDAT");
    }
    PutBE32(piece, static_cast<uint32_t>(length));
    piece.insert(piece.end(), data.begin() + static_cast<ptrdiff_t>(at),
                 data.begin() + static_cast<ptrdiff_t>(at + length));
    chunks.push_back(SubtypeChunk("JOIN", dataType, piece, time, channel));
  }
  return chunks;
}

}  // namespace support
