#include "stream/cinepak.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/byte_reader.h"

namespace lanternfish {

namespace {

constexpr uint16_t kKeyStrip = 0x1000;
constexpr uint16_t kInterStrip = 0x1100;
constexpr size_t kFrameHeaderSize = 10;
constexpr size_t kStripHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 4;

// The chroma terms of an entry, added to each pixel's luma: blue 2U, green -((U + 1) >> 1) - V
// and red 2V (all zero for a grey entry).
struct ChromaTerms {
  int blue;
  int green;
  int red;
};

[[gnu::always_inline]] inline ChromaTerms ChromaOf(int u, int v) {
  return {2 * u, -((u + 1) >> 1) - v, 2 * v};
}

#if defined(__SSE2__)
// An entry's four colours in one vector. The luma of each pixel is added to its blue, green and
// red terms in 16-bit lanes, and the pack saturates the sums to 0..255 as the clamp table does
// (they lie in -256..509). The fourth lane's term is -256, so every word's top byte packs to 0.
using Colours = __m128i;

[[gnu::always_inline]] inline Colours EntryColours(const uint8_t* luma, ChromaTerms chroma) {
  uint32_t four;
  std::memcpy(&four, luma, 4);
  __m128i y = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), _mm_setzero_si128());
  y = _mm_unpacklo_epi16(y, y);  // y0 y0 y1 y1 y2 y2 y3 y3
  const __m128i terms =
      _mm_setr_epi16(static_cast<int16_t>(chroma.blue), static_cast<int16_t>(chroma.green),
                     static_cast<int16_t>(chroma.red), -256, static_cast<int16_t>(chroma.blue),
                     static_cast<int16_t>(chroma.green), static_cast<int16_t>(chroma.red), -256);
  return _mm_packus_epi16(_mm_add_epi16(_mm_unpacklo_epi32(y, y), terms),
                          _mm_add_epi16(_mm_unpackhi_epi32(y, y), terms));
}

[[gnu::always_inline]] inline void Put(PatchColours& patch, Colours colours) {
  _mm_store_si128(reinterpret_cast<__m128i*>(patch.c.data()), colours);
}

[[gnu::always_inline]] inline void Put(V1Patches& patches, Colours colours) {
  Put(patches.patches[0], _mm_shuffle_epi32(colours, 0x00));
  Put(patches.patches[1], _mm_shuffle_epi32(colours, 0x55));
  Put(patches.patches[2], _mm_shuffle_epi32(colours, 0xAA));
  Put(patches.patches[3], _mm_shuffle_epi32(colours, 0xFF));
}

void StoreColours(Colours colours, std::array<uint32_t, 4>& words) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words.data()), colours);
}
#else
// An entry's four colours, one clamped sum per channel and pixel.
using Colours = std::array<uint32_t, 4>;

inline Colours EntryColours(const uint8_t* luma, ChromaTerms chroma) {
  const uint8_t* clamp = ClampTable.data() + kClampOffset;
  Colours colours;
  for (size_t i = 0; i < 4; ++i) {
    const int y = luma[i];
    colours[i] = (uint32_t{clamp[y + chroma.red]} << 16) |
                 (uint32_t{clamp[y + chroma.green]} << 8) | uint32_t{clamp[y + chroma.blue]};
  }
  return colours;
}

inline void Put(PatchColours& patch, const Colours& colours) {
  patch.c = colours;
}

inline void Put(V1Patches& patches, const Colours& colours) {
  for (size_t i = 0; i < 4; ++i) patches.patches[i].c.fill(colours[i]);
}

void StoreColours(const Colours& colours, std::array<uint32_t, 4>& words) {
  words = colours;
}
#endif

// The colours of a codebook entry at bytes: four luma bytes, then for colour entries the signed
// chroma bytes U and V.
template <bool kColour>
[[gnu::always_inline]] inline Colours ReadColours(const uint8_t* bytes) {
  if constexpr (kColour) {
    // The chroma bytes are signed: their sign extends.
    return EntryColours(bytes,
                        ChromaOf(static_cast<int8_t>(bytes[4]), static_cast<int8_t>(bytes[5])));
  } else {
    return EntryColours(bytes, ChromaTerms{0, 0, 0});
  }
}

size_t Remaining(const uint8_t* p, const uint8_t* end) {
  return static_cast<size_t>(end - p);
}

struct Canvas {
  uint32_t* pixels;
  int64_t width;
  int64_t height;
};

// A block that crosses the right edge or the last row: only its pixels inside are written.
void PaintClippedBlock(const Canvas& canvas, int64_t x, int64_t y, const uint32_t (&block)[16]) {
  for (int64_t row = 0; row < 4 && y + row < canvas.height; ++row) {
    uint32_t* line = canvas.pixels + (y + row) * canvas.width;
    for (int64_t column = 0; column < 4 && x + column < canvas.width; ++column) {
      line[x + column] = block[row * 4 + column];
    }
  }
}

// A block from four patches of four colours each (top-left, top-right, bottom-left,
// bottom-right pixel): the upper block rows join the first two colours of patches a and b, then
// their last two, the lower rows those of c and d. A V4 block's patches are its four entries'
// colours, a V1 block's the four single-coloured patches of its entry. Whole blocks store each row
// in one 16-byte store.
#if defined(__SSE2__)
[[gnu::always_inline]] inline void PaintWholeBlock(uint32_t* at, int64_t stride, const uint32_t* a,
                                                   const uint32_t* b, const uint32_t* c,
                                                   const uint32_t* d) {
  const __m128i pa = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i pb = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i pc = _mm_load_si128(reinterpret_cast<const __m128i*>(c));
  const __m128i pd = _mm_load_si128(reinterpret_cast<const __m128i*>(d));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi64(pa, pb));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + stride), _mm_unpackhi_epi64(pa, pb));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * stride), _mm_unpacklo_epi64(pc, pd));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 3 * stride), _mm_unpackhi_epi64(pc, pd));
}
#else
[[gnu::always_inline]] inline void PaintWholeBlock(uint32_t* at, int64_t stride, const uint32_t* a,
                                                   const uint32_t* b, const uint32_t* c,
                                                   const uint32_t* d) {
  std::memcpy(at, a, 8);
  std::memcpy(at + 2, b, 8);
  std::memcpy(at + stride, a + 2, 8);
  std::memcpy(at + stride + 2, b + 2, 8);
  std::memcpy(at + 2 * stride, c, 8);
  std::memcpy(at + 2 * stride + 2, d, 8);
  std::memcpy(at + 3 * stride, c + 2, 8);
  std::memcpy(at + 3 * stride + 2, d + 2, 8);
}
#endif

// The block being painted. Its row y and the bottom limit run on across the strips of a frame;
// within a row the cursor counts down the blocks left and those that lie wholly inside the
// picture, so that advancing and choosing the whole-block painter cost one decrement each.
class BlockCursor {
 public:
  explicit BlockCursor(const Canvas& canvas)
      : canvas_(canvas), rowBlocks_(canvas.width > 0 ? (canvas.width + 3) / 4 : 1) {}

  // A strip starts at the left edge, on the row where the strip before it stopped.
  void startStrip(int64_t stripHeight) {
    bottom_ += stripHeight;
    place(0);
  }
  bool more() const { return y_ < bottom_; }
  // Blocks from here to the end of the row that lie wholly inside the picture, at() the first
  // pixel of this one and stride() the words from one pixel row to the next.
  int64_t wholeRun() const { return wholeLeft_ > 0 ? wholeLeft_ : 0; }
  uint32_t* at() const { return row_ + x_; }
  int64_t stride() const { return canvas_.width; }

  [[gnu::always_inline]] void advance() {
    x_ += 4;
    --wholeLeft_;
    if (--rowLeft_ == 0) {
      y_ += 4;
      place(0);
    }
  }
  // Steps over count blocks, stopping at the first row start at or below the bottom limit, as
  // advancing block by block while more() would.
  void skip(int64_t count) {
    if (count < rowLeft_) {
      x_ += 4 * count;
      wholeLeft_ -= count;
      rowLeft_ -= count;
      return;
    }
    count -= rowLeft_;
    int64_t rows = 1 + count / rowBlocks_;
    int64_t column = count % rowBlocks_;
    const int64_t rowsToBottom = (bottom_ - y_ + 3) / 4;
    if (rows >= rowsToBottom) {
      rows = rowsToBottom;
      column = 0;
    }
    y_ += 4 * rows;
    place(column);
  }

  // Inlined into the chunk painters, so that the cursor's fields stay in registers there (the
  // WebAssembly build would otherwise call it for every block, the cursor in memory).
  [[gnu::always_inline]] void paint(const uint32_t* a, const uint32_t* b, const uint32_t* c,
                                    const uint32_t* d) {
    if (wholeLeft_ > 0) {
      PaintWholeBlock(row_ + x_, canvas_.width, a, b, c, d);
    } else {
      const uint32_t block[16] = {a[0], a[1], b[0], b[1], a[2], a[3], b[2], b[3],
                                  c[0], c[1], d[0], d[1], c[2], c[3], d[2], d[3]};
      PaintClippedBlock(canvas_, x_, y_, block);
    }
    advance();
  }

 private:
  void place(int64_t column) {
    x_ = 4 * column;
    rowLeft_ = rowBlocks_ - column;
    const bool rowInside = y_ + 4 <= canvas_.height;
    wholeLeft_ = rowInside && canvas_.width > 0 ? canvas_.width / 4 - column : 0;
    // The row's first pixel, used only while blocks lie wholly inside.
    row_ = rowInside ? canvas_.pixels + y_ * canvas_.width : canvas_.pixels;
  }

  Canvas canvas_;
  int64_t rowBlocks_;
  int64_t x_ = 0;
  int64_t y_ = 0;
  int64_t bottom_ = 0;
  int64_t rowLeft_ = 0;
  int64_t wholeLeft_ = 0;
  uint32_t* row_ = nullptr;
};

// The codebooks a strip paints from and updates. Strip 0 uses its own, kept from frame to frame.
// A later strip starts from the codebooks of the strip before it: it paints from strip 0's
// until one of its chunks changes a codebook, which then moves to the working copy, taking along
// the entries that chunk keeps; further strips of the frame go on from the working copy.
struct ActiveCodebooks {
  StripCodebooks& first;
  StripCodebooks& later;
  PatchColours* v4;
  V1Patches* v1;
  bool laterStrip = false;
};

// The codebook in use of one kind, about to have its entries before `keptFrom` replaced: a later
// strip that still shares strip 0's codebook first copies the entries from keptFrom on.
template <typename Entry>
Entry* Writable(Entry*& inUse, std::array<Entry, 256>& first, std::array<Entry, 256>& later,
                bool laterStrip, size_t keptFrom) {
  if (laterStrip && inUse == first.data()) {
    std::copy(first.begin() + static_cast<std::ptrdiff_t>(keptFrom), first.end(),
              later.begin() + static_cast<std::ptrdiff_t>(keptFrom));
    inUse = later.data();
  }
  return inUse;
}

template <typename Entry>
Entry* WritableBook(ActiveCodebooks& books, size_t keptFrom) {
  if constexpr (std::is_same_v<Entry, PatchColours>) {
    return Writable(books.v4, books.first.v4, books.later.v4, books.laterStrip, keptFrom);
  } else {
    return Writable(books.v1, books.first.v1, books.later.v1, books.laterStrip, keptFrom);
  }
}

template <bool kColour>
constexpr size_t kEntrySize = kColour ? 6 : 4;

// A full codebook: entries 0, 1, 2, ... as long as whole entries remain (at most 256); the
// entries after them are kept.
template <typename Entry, bool kColour>
void ReadFullCodebook(ActiveCodebooks& books, const uint8_t* p, const uint8_t* end) {
  const size_t count = std::min<size_t>(Remaining(p, end) / kEntrySize<kColour>, 256);
  if (count == 0) return;
  Entry* book = WritableBook<Entry>(books, count);
  for (size_t e = 0; e < count; ++e, p += kEntrySize<kColour>) {
    Put(book[e], ReadColours<kColour>(p));
  }
}

// A partial codebook: each bit of a flag word, from the most significant, stands for the next
// entry index; a set bit is followed by that entry's bytes.
template <typename Entry, bool kColour>
void ReadPartialCodebook(ActiveCodebooks& books, const uint8_t* p, const uint8_t* end) {
  constexpr size_t kSize = kEntrySize<kColour>;
  Entry* book = nullptr;
  size_t e = 0;
  while (Remaining(p, end) > 3) {
    const uint32_t flags = ReadBE32(p);
    p += 4;
    for (uint32_t mask = 0x80000000u; mask != 0 && Remaining(p, end) >= kSize; mask >>= 1) {
      if ((flags & mask) != 0) {
        if (e < 256) {
          if (book == nullptr) book = WritableBook<Entry>(books, 0);
          Put(book[e], ReadColours<kColour>(p));
        }
        p += kSize;
      }
      ++e;
    }
  }
}

// The painter of one vector chunk, with its own copy of the cursor so that the cursor's
// fields stay in registers while the chunk's blocks are painted (the pixel stores may alias
// anything in memory).
struct StripPainter {
  BlockCursor cursor;
  const PatchColours* v4;
  const V1Patches* v1;

  bool more() const { return cursor.more(); }
  [[gnu::always_inline]] void v1Block(uint8_t index) {
    const auto& patches = v1[index].patches;
    cursor.paint(patches[0].c.data(), patches[1].c.data(), patches[2].c.data(),
                 patches[3].c.data());
  }
  [[gnu::always_inline]] void v4Block(const uint8_t* indices) {
    cursor.paint(v4[indices[0]].c.data(), v4[indices[1]].c.data(), v4[indices[2]].c.data(),
                 v4[indices[3]].c.data());
  }
  // A V4 block when isV4 is set, a V1 block from the first index otherwise, chosen without a
  // branch: in mixed pictures the choice follows no pattern a branch predictor could learn. The
  // four bytes at indices must lie in the chunk either way. Gives the number of bytes taken.
  struct Patches {
    const uint32_t* at[4];
    size_t bytes;  // index bytes taken
  };
  [[gnu::always_inline]] Patches pick(bool isV4, const uint8_t* indices) const {
    const uintptr_t choice = uintptr_t{0} - uintptr_t{isV4};
    const auto select = [choice](const PatchColours* fromV1, const PatchColours* fromV4) {
      const auto one = reinterpret_cast<uintptr_t>(fromV1);
      const auto four = reinterpret_cast<uintptr_t>(fromV4);
      return reinterpret_cast<const uint32_t*>(one ^ ((one ^ four) & choice));
    };
    const PatchColours* one = v1[indices[0]].patches.data();
    return {{select(one, &v4[indices[0]]), select(one + 1, &v4[indices[1]]),
             select(one + 2, &v4[indices[2]]), select(one + 3, &v4[indices[3]])},
            1 + (3 & choice)};
  }
  [[gnu::always_inline]] size_t block(bool isV4, const uint8_t* indices) {
    const Patches patches = pick(isV4, indices);
    cursor.paint(patches.at[0], patches.at[1], patches.at[2], patches.at[3]);
    return patches.bytes;
  }
  // Up to count blocks of the flag bits from the most significant, all V4 or V1 by their bit;
  // the chunk holds four index bytes for each. Runs of whole blocks in a row are painted without
  // the cursor's per-block checks; a word of all V4 or all V1 blocks paints them without the
  // choice. Gives the number of blocks painted (fewer at the strip's end).
  int blocks(uint32_t flags, int count, const uint8_t*& p) {
    if (flags == 0xFFFFFFFFu) return blocksOf<BlockKinds::AllV4>(flags, count, p);
    if (flags == 0) return blocksOf<BlockKinds::AllV1>(flags, count, p);
    return blocksOf<BlockKinds::Mixed>(flags, count, p);
  }

  enum class BlockKinds { Mixed, AllV4, AllV1 };
  template <BlockKinds kKinds>
  int blocksOf(uint32_t flags, int count, const uint8_t*& p) {
    int done = 0;
    while (done < count && more()) {
      const int64_t run = std::min<int64_t>(cursor.wholeRun(), count - done);
      if (run == 0) {
        p += block((flags & 0x80000000u) != 0, p);
        flags <<= 1;
        ++done;
        continue;
      }
      uint32_t* at = cursor.at();
      const int64_t stride = cursor.stride();
      for (int64_t i = 0; i < run; ++i, at += 4, flags <<= 1) {
        if constexpr (kKinds == BlockKinds::AllV4) {
          PaintWholeBlock(at, stride, v4[p[0]].c.data(), v4[p[1]].c.data(), v4[p[2]].c.data(),
                          v4[p[3]].c.data());
          p += 4;
        } else if constexpr (kKinds == BlockKinds::AllV1) {
          const auto& patches = v1[*p++].patches;
          PaintWholeBlock(at, stride, patches[0].c.data(), patches[1].c.data(), patches[2].c.data(),
                          patches[3].c.data());
        } else {
          const Patches patches = pick((flags & 0x80000000u) != 0, p);
          PaintWholeBlock(at, stride, patches.at[0], patches.at[1], patches.at[2], patches.at[3]);
          p += patches.bytes;
        }
      }
      cursor.skip(run);
      done += static_cast<int>(run);
    }
    return done;
  }
};

// Enough bytes for a flag word's 32 blocks, all V4, so the word's blocks need no further checks.
constexpr size_t kWordOfV4Blocks = 4 * 32;

// Every block painted: a set flag bit takes four V4 indices, a clear one a V1 index.
[[gnu::always_inline]] inline void PaintKeyVectors(StripPainter& painter, const uint8_t* p,
                                                   const uint8_t* end) {
  while (p < end && painter.more()) {
    if (Remaining(p, end) < 4) return;
    uint32_t flags = ReadBE32(p);
    p += 4;
    if (Remaining(p, end) >= kWordOfV4Blocks) {
      painter.blocks(flags, 32, p);
      continue;
    }
    for (int bit = 0; bit < 32 && painter.more(); ++bit, flags <<= 1) {
      if ((flags & 0x80000000u) != 0) {
        if (Remaining(p, end) < 4) return;
        painter.v4Block(p);
        p += 4;
      } else {
        if (p >= end) return;
        painter.v1Block(*p++);
      }
    }
  }
}

// A clear bit keeps the block; a set bit is followed by a second bit that picks V4 or V1. The
// second bit may be the first of the next flag word. Runs of clear bits, the unchanged parts of
// the picture, are stepped over at once.
[[gnu::always_inline]] inline void PaintInterVectors(StripPainter& painter, const uint8_t* p,
                                                     const uint8_t* end) {
  while (Remaining(p, end) > 3 && painter.more()) {
    uint32_t flags = ReadBE32(p);
    p += 4;
    int bitsLeft = 32;
    while (bitsLeft > 0 && painter.more()) {
      if ((flags & 0x80000000u) == 0) {
        const int run = std::min(std::countl_zero(flags), bitsLeft);
        painter.cursor.skip(run);
        flags = run >= 32 ? 0 : flags << run;
        bitsLeft -= run;
        continue;
      }
      flags <<= 1;
      if (--bitsLeft == 0) {
        if (Remaining(p, end) < 4) return;
        flags = ReadBE32(p);
        p += 4;
        bitsLeft = 32;
      }
      const bool isV4 = (flags & 0x80000000u) != 0;
      if (Remaining(p, end) >= 4) {
        p += painter.block(isV4, p);
      } else if (isV4 || p >= end) {
        return;
      } else {
        painter.v1Block(*p++);
      }
      flags <<= 1;
      --bitsLeft;
    }
  }
}

// One V1 index a block. Runs of whole blocks in a row are painted without the cursor's per-block
// checks, as in a flag word of all V1 blocks.
[[gnu::always_inline]] inline void PaintV1Vectors(StripPainter& painter, const uint8_t* p,
                                                  const uint8_t* end) {
  while (p < end && painter.more()) {
    const int64_t run =
        std::min<int64_t>(painter.cursor.wholeRun(), static_cast<int64_t>(Remaining(p, end)));
    if (run == 0) {
      painter.v1Block(*p++);
      continue;
    }
    uint32_t* at = painter.cursor.at();
    const int64_t stride = painter.cursor.stride();
    for (int64_t i = 0; i < run; ++i, at += 4) {
      const auto& patches = painter.v1[*p++].patches;
      PaintWholeBlock(at, stride, patches[0].c.data(), patches[1].c.data(), patches[2].c.data(),
                      patches[3].c.data());
    }
    painter.cursor.skip(run);
  }
}

// A vector chunk painted through a copy of the cursor, which then carries on where it stopped.
// Out of line, so that the copy's fields and the chunk's loop get the registers to themselves
// instead of sharing them with the frame's walk.
template <void (*Paint)(StripPainter&, const uint8_t*, const uint8_t*)>
[[gnu::noinline]] void PaintVectors(BlockCursor& cursor, const ActiveCodebooks& books,
                                    const uint8_t* p, const uint8_t* end) {
  StripPainter painter{cursor, books.v4, books.v1};
  Paint(painter, p, end);
  cursor = painter.cursor;
}

void HandleStripChunk(uint16_t id, const uint8_t* p, const uint8_t* end, ActiveCodebooks& books,
                      BlockCursor& cursor) {
  switch (id) {
    case 0x2000:
      ReadFullCodebook<PatchColours, true>(books, p, end);
      break;
    case 0x2200:
      ReadFullCodebook<V1Patches, true>(books, p, end);
      break;
    case 0x2100:
      ReadPartialCodebook<PatchColours, true>(books, p, end);
      break;
    case 0x2300:
      ReadPartialCodebook<V1Patches, true>(books, p, end);
      break;
    case 0x2400:
      ReadFullCodebook<PatchColours, false>(books, p, end);
      break;
    case 0x2600:
      ReadFullCodebook<V1Patches, false>(books, p, end);
      break;
    case 0x2500:
      ReadPartialCodebook<PatchColours, false>(books, p, end);
      break;
    case 0x2700:
      ReadPartialCodebook<V1Patches, false>(books, p, end);
      break;
    case 0x3000:
      PaintVectors<PaintKeyVectors>(cursor, books, p, end);
      break;
    case 0x3100:
      PaintVectors<PaintInterVectors>(cursor, books, p, end);
      break;
    case 0x3200:
      PaintVectors<PaintV1Vectors>(cursor, books, p, end);
      break;
    default:
      break;
  }
}

// A chunk size below its own 4 header bytes still moves on past that header, so every walk
// goes forward.
size_t ChunkStep(uint16_t size) {
  return std::max<size_t>(size, kChunkHeaderSize);
}

}  // namespace

void ComputeColourEntry(CodebookEntry& entry) {
  StoreColours(EntryColours(entry.y.data(), ChromaOf(entry.u, entry.v)), entry.c);
}

void ComputeGreyEntry(CodebookEntry& entry) {
  StoreColours(EntryColours(entry.y.data(), ChromaTerms{0, 0, 0}), entry.c);
}

std::unique_ptr<CinepakDecoder> CreateCinepakDecoder() {
  std::unique_ptr<CinepakDecoder> decoder(new (std::nothrow) CinepakDecoder);
  if (!decoder) return nullptr;
  decoder->firstStrip.reset(new (std::nothrow) StripCodebooks);
  decoder->laterStrips.reset(new (std::nothrow) StripCodebooks);
  if (!decoder->firstStrip || !decoder->laterStrips) return nullptr;
  return decoder;
}

void FreeCinepakDecoder(std::unique_ptr<CinepakDecoder>& decoder) {
  decoder.reset();
}

CinepakResult DecodeCinepakFrame(CinepakDecoder* decoder, const uint8_t* data, size_t length,
                                 uint32_t* pixels, int32_t width, int32_t height) {
  if (decoder == nullptr || !decoder->firstStrip || !decoder->laterStrips) {
    return CinepakResult::NoV4Codebook;
  }
  if (data == nullptr) length = 0;
  const ByteReader frame(std::span<const uint8_t>(data, length));
  const int32_t stripCount = frame.be16At(8);
  if (stripCount > decoder->stripCount) {
    if (stripCount >= kStripLimit) return CinepakResult::TooManyStrips;
    // New strip indices start black; of them only strip 0 is ever read before being replaced
    // by a copy of the strip before it.
    if (decoder->stripCount == 0) *decoder->firstStrip = StripCodebooks{};
  }
  decoder->stripCount = stripCount;

  size_t at = std::min(length, kFrameHeaderSize);
  BlockCursor cursor(Canvas{pixels, width, height});
  StripCodebooks& first = *decoder->firstStrip;
  ActiveCodebooks books{first, *decoder->laterStrips, first.v4.data(), first.v1.data()};
  for (int32_t strip = 0; strip < stripCount; ++strip) {
    books.laterStrip = strip > 0;
    // Chunks that do not head a strip are stepped over.
    for (;;) {
      if (!frame.fits(at, kChunkHeaderSize)) return CinepakResult::StripHeaderPastEnd;
      const uint16_t id = frame.be16At(at);
      if (id == kKeyStrip || id == kInterStrip) break;
      const size_t step = ChunkStep(frame.be16At(at + 2));
      if (!frame.fits(at, step)) return CinepakResult::StripHeaderPastEnd;
      at += step;
    }
    if (!frame.fits(at, kStripHeaderSize)) return CinepakResult::StripHeaderPastEnd;
    const int32_t stripSize = frame.be16At(at + 2);
    const int32_t top = frame.be16At(at + 4);
    const int32_t left = frame.be16At(at + 6);
    const int32_t stripHeight = frame.be16At(at + 8);
    const int32_t right = frame.be16At(at + 10);
    if (top != 0 && left != 0 && right != width && stripHeight != height) {
      return CinepakResult::StripOutsideFrame;
    }
    at += kStripHeaderSize;
    cursor.startStrip(stripHeight);
    int32_t remaining = stripSize - static_cast<int32_t>(kStripHeaderSize);
    while (remaining > 0) {
      if (!frame.fits(at, kChunkHeaderSize)) {
        at = length;
        break;
      }
      const uint16_t id = frame.be16At(at);
      const size_t step = ChunkStep(frame.be16At(at + 2));
      remaining -= static_cast<int32_t>(step);
      // The payload, clamped to the frame data.
      const std::span<const uint8_t> payload =
          frame.sub(at + kChunkHeaderSize, step - kChunkHeaderSize);
      HandleStripChunk(id, payload.data(), payload.data() + payload.size(), books, cursor);
      at = frame.fits(at, step) ? at + step : length;
    }
  }
  return CinepakResult::Decoded;
}

}  // namespace lanternfish
