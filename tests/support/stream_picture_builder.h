// Stream chunks that carry pictures: cel animations ("SANM" chunks of subtypes "AHDR", "ACCB" and
// "FRME") and files cut into "JOIN" chunks (a "JHDR" piece, then "JDAT" pieces). Each chunk starts
// with identifier, size, time, channel and subtype (a join's data type), and is padded to whole
// words.
#pragma once

#include <cstdint>
#include <vector>

#include "support/cel_builder.h"

namespace support {

std::vector<uint8_t> SubtypeChunk(const char* id, const char* subtype,
                                  const std::vector<uint8_t>& payload, uint32_t time = 0,
                                  uint32_t channel = 0);

// "AHDR": version, animation type, frame count, frame rate.
std::vector<uint8_t> AnimHeaderChunk(uint32_t frames, uint32_t channel = 0);
// "ACCB": the control block of the cel, its words from Flags to the height.
std::vector<uint8_t> AnimControlChunk(const CelRecipe& cel, uint32_t channel = 0);
// "FRME": the duration, the cel's "PDAT" chunk and, when it has a palette, its "PLUT" chunk.
std::vector<uint8_t> AnimFrameChunk(const CelRecipe& cel, uint32_t duration, uint32_t time = 0,
                                    uint32_t channel = 0);
// The data cut into pieces of at most pieceSize bytes: a "JHDR" chunk (data type, "JHDR", total
// size, memory type, compression 0, the first piece's size and bytes), then "JDAT" chunks (data
// type, "JDAT", the piece's size and bytes).
std::vector<std::vector<uint8_t>> JoinChunks(const std::vector<uint8_t>& data, size_t pieceSize,
                                             uint32_t time = 0, uint32_t channel = 0,
                                             const char* dataType = "IMAG");

}  // namespace support
