// The Cinepak video decoder of stream frames: strips of 4x4 blocks painted from per-strip V4 and
// V1 codebooks of 2x2 colour patches, straight into a 32-bit pixel array (0x00RRGGBB words).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lanternfish {

// Saturation of the colour sums of a codebook entry: index i + kClampOffset for i in -512..511
// gives 0 below 0, i up to 255 and 255 above.
constexpr int kClampOffset = 512;
constexpr std::array<uint8_t, 1024> MakeClampTable() {
  std::array<uint8_t, 1024> table{};
  for (int i = -kClampOffset; i < kClampOffset; ++i) {
    table[static_cast<size_t>(i + kClampOffset)] =
        static_cast<uint8_t>(i < 0 ? 0 : (i <= 255 ? i : 255));
  }
  return table;
}
inline constexpr std::array<uint8_t, 1024> ClampTable = MakeClampTable();

// One codebook entry: the luma and chroma of a 2x2 patch as stored and its four pixel colours.
struct CodebookEntry {
  std::array<uint32_t, 4> c{};  // 0x00RRGGBB
  std::array<uint8_t, 4> y{};   // top-left, top-right, bottom-left, bottom-right
  int8_t u = 0;
  int8_t v = 0;
};

// A V4 entry as the painter takes it: the four colours of its patch, computed once when the
// entry is read so that painting only copies words. Aligned so that a patch is one aligned load.
struct alignas(16) PatchColours {
  std::array<uint32_t, 4> c{};  // 0x00RRGGBB: top-left, top-right, bottom-left, bottom-right
};

// A V1 entry as the painter takes it: each of its four colours four times over, so that a V1
// block paints like a V4 block of four single-coloured patches and one painter serves both.
struct alignas(64) V1Patches {
  std::array<PatchColours, 4> patches{};
};

struct StripCodebooks {
  std::array<PatchColours, 256> v4{};
  std::array<V1Patches, 256> v1{};
};

// Strip 0 keeps its codebooks from frame to frame. Every later strip starts each frame from the
// codebooks of the strip before it, so its own previous contents are never read again: later
// strips paint from strip 0's codebooks until a chunk changes one, which then moves to one
// working copy that serves the rest of the frame, updated in place strip after strip.
struct CinepakDecoder {
  std::unique_ptr<StripCodebooks> firstStrip;
  std::unique_ptr<StripCodebooks> laterStrips;
  int32_t stripCount = 0;  // strips of the last decoded frame
};

enum class CinepakResult : int {
  Decoded = 0,
  TooManyStrips = 2,       // more strips than the last frame and 9600 or more
  NoV4Codebook = 3,        // memory
  NoV1Codebook = 4,        // memory
  StripHeaderPastEnd = 5,  // the search for a strip header ran past the frame data
  StripOutsideFrame = 8,   // top, left, right and height all off the frame's edges
};

constexpr int32_t kStripLimit = 9600;

// A decoder with all codebooks black, or null when memory is short.
std::unique_ptr<CinepakDecoder> CreateCinepakDecoder();
void FreeCinepakDecoder(std::unique_ptr<CinepakDecoder>& decoder);

// Paints the blocks that the frame codes into pixels (width x height words, top row first);
// blocks the frame leaves out keep their colours. A null decoder has no codebooks (result 3).
CinepakResult DecodeCinepakFrame(CinepakDecoder* decoder, const uint8_t* data, size_t length,
                                 uint32_t* pixels, int32_t width, int32_t height);

// The colours of a colour entry (luma y0..y3, signed chroma u and v) and of a grey entry.
void ComputeColourEntry(CodebookEntry& entry);
void ComputeGreyEntry(CodebookEntry& entry);

}  // namespace lanternfish
