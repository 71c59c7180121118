/*
 * Builds damaged copies of a byte buffer for robustness sweeps: first truncated prefixes, then
 * copies with one byte or one aligned 4-byte word overwritten by an extreme value. A fixed-seed
 * generator picks the places, so a given seed yields the same list on every run and a failure can
 * be reproduced from its description. Each entry carries a text such as "cut at 250" or "word
 * 0xffffffff at 48" that tests print beside a failure.
 */
#include "damage.h"

#include <cstdio>

namespace support {

namespace {
// A small deterministic generator, so every run damages the same places.
struct Lcg {
  // Wraps modulo 2^32; next() returns the top 24 bits, whose sequence is fully fixed by the seed.
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Lowercase hex with a 0x prefix, used only in the description texts.
std::string Hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}
}  // namespace

std::vector<DamagedFile> DamageFile(const std::vector<uint8_t>& original, int cuts, int flips,
                                    const std::vector<size_t>& hotSpots,
                                    const std::vector<size_t>& extraCuts, uint32_t seed) {
  std::vector<DamagedFile> out;
  const size_t size = original.size();
  std::vector<size_t> lengths = extraCuts;
  // Evenly spread lengths i*size/cuts for i below cuts; for size 1000 and 4 cuts: 0, 250, 500,
  // 750. The full size is never reached, and cuts of 0 adds none.
  for (int i = 0; i < cuts; ++i)
    lengths.push_back(size * static_cast<size_t>(i) / static_cast<size_t>(cuts));
  for (size_t length : lengths) {
    // Lengths at or past the end, from extraCuts or an empty original, are dropped.
    if (length >= size) continue;
    out.push_back(
        {"cut at " + std::to_string(length),
         std::vector<uint8_t>(original.begin(), original.begin() + static_cast<long>(length))});
  }
  // A word overwrite needs four bytes, so shorter files get only the cuts.
  if (size < 4) return out;

  static const uint32_t kWords[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x0000FFFFu};
  static const uint8_t kBytes[] = {0, 0xFF, 0x7F, 0x80};
  Lcg random{seed};
  for (int i = 0; i < flips; ++i) {
    size_t at = random.next() % size;
    // Odd-numbered flips land within 4096 bytes after a random hot spot; past the end they fall
    // back to anywhere in the file.
    if (!hotSpots.empty() && i % 2 == 1) {
      const size_t start = hotSpots[random.next() % hotSpots.size()];
      at = start + random.next() % 4096;
      if (at >= size) at = random.next() % size;
    }
    DamagedFile damaged{"", original};
    if (random.next() % 2 == 0) {
      // Aligns down to a multiple of four and clamps so all four bytes stay inside the copy; bytes
      // go in least significant first.
      at &= ~size_t{3};
      if (at + 4 > size) at = size - 4;
      const uint32_t word = kWords[random.next() % std::size(kWords)];
      for (int b = 0; b < 4; ++b)
        damaged.bytes[at + static_cast<size_t>(b)] = static_cast<uint8_t>(word >> (8 * b));
      damaged.what = "word " + Hex(word) + " at " + std::to_string(at);
    } else {
      const uint8_t value = kBytes[random.next() % std::size(kBytes)];
      damaged.bytes[at] = value;
      damaged.what = "byte " + Hex(value) + " at " + std::to_string(at);
    }
    out.push_back(std::move(damaged));
  }
  return out;
}

}  // namespace support
