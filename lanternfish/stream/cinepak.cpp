#include "stream/cinepak.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lanternfish {

namespace {

constexpr uint16_t kKeyStrip = 0x1000;
constexpr uint16_t kInterStrip = 0x1100;
constexpr size_t kFrameHeaderSize = 10;
constexpr size_t kStripHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 4;

uint16_t Be16(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t Be32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// The colours of a colour entry: the three chroma terms once, then one clamped sum per channel
// and pixel.
[[gnu::always_inline]] inline void ColourFromYuv(CodebookEntry& entry) {
  const uint8_t* clamp = ClampTable.data() + kClampOffset;
  // The chroma bytes are signed: their sign extends.
  const int u = static_cast<int>(entry.u);  // NOLINT(bugprone-signed-char-misuse)
  const int v = static_cast<int>(entry.v);  // NOLINT(bugprone-signed-char-misuse)
  const int red = 2 * v;
  const int green = -((u + 1) >> 1) - v;
  const int blue = 2 * u;
  for (size_t i = 0; i < 4; ++i) {
    const int y = entry.y[i];
    entry.c[i] = (uint32_t{clamp[y + red]} << 16) | (uint32_t{clamp[y + green]} << 8) |
                 uint32_t{clamp[y + blue]};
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

// The block being painted; y and the bottom limit run on across the strips of a frame.
struct BlockPosition {
  int64_t x = 0;
  int64_t y = 0;
  int64_t bottom = 0;
};

void AdvanceBlock(BlockPosition& position, int64_t width) {
  position.x += 4;
  if (position.x >= width) {
    position.x = 0;
    position.y += 4;
  }
}

// A block that crosses the right edge or the last row: only its pixels inside are written.
void PaintClippedBlock(const Canvas& canvas, int64_t x, int64_t y, const uint32_t (&block)[16]) {
  for (int64_t row = 0; row < 4 && y + row < canvas.height; ++row) {
    uint32_t* line = canvas.pixels + (y + row) * canvas.width;
    for (int64_t column = 0; column < 4 && x + column < canvas.width; ++column) {
      line[x + column] = block[row * 4 + column];
    }
  }
}

bool BlockInside(const Canvas& canvas, int64_t x, int64_t y) {
  return x + 4 <= canvas.width && y + 4 <= canvas.height;
}

[[gnu::always_inline]] inline void PaintV1Block(const Canvas& canvas, int64_t x, int64_t y,
                                                const CodebookEntry& e) {
  const uint32_t c0 = e.c[0], c1 = e.c[1], c2 = e.c[2], c3 = e.c[3];
  if (BlockInside(canvas, x, y)) {
    const uint32_t upper[4] = {c0, c0, c1, c1};
    const uint32_t lower[4] = {c2, c2, c3, c3};
    uint32_t* row = canvas.pixels + y * canvas.width + x;
    std::memcpy(row, upper, sizeof upper);
    std::memcpy(row + canvas.width, upper, sizeof upper);
    std::memcpy(row + 2 * canvas.width, lower, sizeof lower);
    std::memcpy(row + 3 * canvas.width, lower, sizeof lower);
    return;
  }
  const uint32_t block[16] = {c0, c0, c1, c1, c0, c0, c1, c1, c2, c2, c3, c3, c2, c2, c3, c3};
  PaintClippedBlock(canvas, x, y, block);
}

[[gnu::always_inline]] inline void PaintV4Block(const Canvas& canvas, int64_t x, int64_t y,
                                                const CodebookEntry& a, const CodebookEntry& b,
                                                const CodebookEntry& c, const CodebookEntry& d) {
  if (BlockInside(canvas, x, y)) {
    uint32_t* row = canvas.pixels + y * canvas.width + x;
    std::memcpy(row, &a.c[0], 8);
    std::memcpy(row + 2, &b.c[0], 8);
    row += canvas.width;
    std::memcpy(row, &a.c[2], 8);
    std::memcpy(row + 2, &b.c[2], 8);
    row += canvas.width;
    std::memcpy(row, &c.c[0], 8);
    std::memcpy(row + 2, &d.c[0], 8);
    row += canvas.width;
    std::memcpy(row, &c.c[2], 8);
    std::memcpy(row + 2, &d.c[2], 8);
    return;
  }
  const uint32_t block[16] = {a.c[0], a.c[1], b.c[0], b.c[1], a.c[2], a.c[3], b.c[2], b.c[3],
                              c.c[0], c.c[1], d.c[0], d.c[1], c.c[2], c.c[3], d.c[2], d.c[3]};
  PaintClippedBlock(canvas, x, y, block);
}

[[gnu::always_inline]] inline void ReadEntry(CodebookEntry& entry, const uint8_t* bytes,
                                             bool colour) {
  std::memcpy(entry.y.data(), bytes, 4);
  if (colour) {
    entry.u = static_cast<int8_t>(bytes[4]);
    entry.v = static_cast<int8_t>(bytes[5]);
    ColourFromYuv(entry);
  } else {
    entry.u = 0;
    entry.v = 0;
    ComputeGreyEntry(entry);
  }
}

// A full codebook: entries 0, 1, 2, ... as long as whole entries remain (at most 256).
void ReadFullCodebook(Codebook& book, const uint8_t* p, const uint8_t* end, bool colour) {
  const size_t entrySize = colour ? 6 : 4;
  const size_t count = std::min<size_t>(Remaining(p, end) / entrySize, book.size());
  for (size_t e = 0; e < count; ++e, p += entrySize) ReadEntry(book[e], p, colour);
}

// A partial codebook: each bit of a flag word, from the most significant, stands for the next
// entry index; a set bit is followed by that entry's bytes.
void ReadPartialCodebook(Codebook& book, const uint8_t* p, const uint8_t* end, bool colour) {
  const size_t entrySize = colour ? 6 : 4;
  size_t e = 0;
  while (Remaining(p, end) > 3) {
    const uint32_t flags = Be32(p);
    p += 4;
    for (uint32_t mask = 0x80000000u; mask != 0 && Remaining(p, end) >= entrySize; mask >>= 1) {
      if ((flags & mask) != 0) {
        if (e < book.size()) ReadEntry(book[e], p, colour);
        p += entrySize;
      }
      ++e;
    }
  }
}

struct StripPainter {
  Canvas canvas;
  BlockPosition& position;
  const Codebook& v4;
  const Codebook& v1;

  bool more() const { return position.y < position.bottom; }
  void advance() { AdvanceBlock(position, canvas.width); }
  void v1Block(uint8_t index) { PaintV1Block(canvas, position.x, position.y, v1[index]); }
  void v4Block(const uint8_t* indices) {
    PaintV4Block(canvas, position.x, position.y, v4[indices[0]], v4[indices[1]], v4[indices[2]],
                 v4[indices[3]]);
  }
};

// Every block painted: a set flag bit takes four V4 indices, a clear one a V1 index.
void PaintKeyVectors(StripPainter& painter, const uint8_t* p, const uint8_t* end) {
  while (p < end && painter.more()) {
    if (Remaining(p, end) < 4) return;
    const uint32_t flags = Be32(p);
    p += 4;
    for (uint32_t mask = 0x80000000u; mask != 0 && painter.more(); mask >>= 1) {
      if ((flags & mask) != 0) {
        if (Remaining(p, end) < 4) return;
        painter.v4Block(p);
        p += 4;
      } else {
        if (p >= end) return;
        painter.v1Block(*p++);
      }
      painter.advance();
    }
  }
}

// A clear bit keeps the block; a set bit is followed by a second bit that picks V4 or V1. The
// second bit may be the first of the next flag word.
void PaintInterVectors(StripPainter& painter, const uint8_t* p, const uint8_t* end) {
  while (Remaining(p, end) > 3 && painter.more()) {
    uint32_t flags = Be32(p);
    p += 4;
    uint32_t mask = 0x80000000u;
    while (mask != 0 && painter.more()) {
      if ((flags & mask) != 0) {
        mask >>= 1;
        if (mask == 0) {
          if (Remaining(p, end) < 4) return;
          flags = Be32(p);
          p += 4;
          mask = 0x80000000u;
        }
        if ((flags & mask) != 0) {
          if (Remaining(p, end) < 4) return;
          painter.v4Block(p);
          p += 4;
        } else {
          if (p >= end) return;
          painter.v1Block(*p++);
        }
      }
      mask >>= 1;
      painter.advance();
    }
  }
}

void PaintV1Vectors(StripPainter& painter, const uint8_t* p, const uint8_t* end) {
  while (p < end && painter.more()) {
    painter.v1Block(*p++);
    painter.advance();
  }
}

void HandleStripChunk(uint16_t id, const uint8_t* p, const uint8_t* end, StripCodebooks& books,
                      StripPainter& painter) {
  switch (id) {
    case 0x2000:
      ReadFullCodebook(books.v4, p, end, true);
      break;
    case 0x2200:
      ReadFullCodebook(books.v1, p, end, true);
      break;
    case 0x2100:
      ReadPartialCodebook(books.v4, p, end, true);
      break;
    case 0x2300:
      ReadPartialCodebook(books.v1, p, end, true);
      break;
    case 0x2400:
      ReadFullCodebook(books.v4, p, end, false);
      break;
    case 0x2600:
      ReadFullCodebook(books.v1, p, end, false);
      break;
    case 0x2500:
      ReadPartialCodebook(books.v4, p, end, false);
      break;
    case 0x2700:
      ReadPartialCodebook(books.v1, p, end, false);
      break;
    case 0x3000:
      PaintKeyVectors(painter, p, end);
      break;
    case 0x3100:
      PaintInterVectors(painter, p, end);
      break;
    case 0x3200:
      PaintV1Vectors(painter, p, end);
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
  ColourFromYuv(entry);
}

void ComputeGreyEntry(CodebookEntry& entry) {
  for (size_t i = 0; i < 4; ++i) entry.c[i] = uint32_t{entry.y[i]} * 0x010101u;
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
  uint8_t header[kFrameHeaderSize] = {};
  if (length > 0) std::memcpy(header, data, std::min(length, kFrameHeaderSize));
  const int32_t stripCount = Be16(header + 8);
  if (stripCount > decoder->stripCount) {
    if (stripCount >= kStripLimit) return CinepakResult::TooManyStrips;
    // New strip indices start black; of them only strip 0 is ever read before being replaced
    // by a copy of the strip before it.
    if (decoder->stripCount == 0) *decoder->firstStrip = StripCodebooks{};
  }
  decoder->stripCount = stripCount;

  const uint8_t* end = data + length;
  const uint8_t* p = data + std::min(length, kFrameHeaderSize);
  const Canvas canvas{pixels, width, height};
  BlockPosition position;
  StripCodebooks* books = decoder->firstStrip.get();
  for (int32_t strip = 0; strip < stripCount; ++strip) {
    if (strip == 1) {
      *decoder->laterStrips = *decoder->firstStrip;
      books = decoder->laterStrips.get();
    }
    // Chunks that do not head a strip are stepped over.
    for (;;) {
      if (Remaining(p, end) < kChunkHeaderSize) return CinepakResult::StripHeaderPastEnd;
      const uint16_t id = Be16(p);
      if (id == kKeyStrip || id == kInterStrip) break;
      const size_t step = ChunkStep(Be16(p + 2));
      if (step > Remaining(p, end)) return CinepakResult::StripHeaderPastEnd;
      p += step;
    }
    if (Remaining(p, end) < kStripHeaderSize) return CinepakResult::StripHeaderPastEnd;
    const int32_t stripSize = Be16(p + 2);
    const int32_t top = Be16(p + 4);
    const int32_t left = Be16(p + 6);
    const int32_t stripHeight = Be16(p + 8);
    const int32_t right = Be16(p + 10);
    if (top != 0 && left != 0 && right != width && stripHeight != height) {
      return CinepakResult::StripOutsideFrame;
    }
    p += kStripHeaderSize;
    position.bottom += stripHeight;
    position.x = 0;
    StripPainter painter{canvas, position, books->v4, books->v1};
    int32_t remaining = stripSize - static_cast<int32_t>(kStripHeaderSize);
    while (remaining > 0) {
      if (Remaining(p, end) < kChunkHeaderSize) {
        p = end;
        break;
      }
      const uint16_t id = Be16(p);
      const size_t step = ChunkStep(Be16(p + 2));
      remaining -= static_cast<int32_t>(step);
      const uint8_t* chunkEnd = step < Remaining(p, end) ? p + step : end;
      HandleStripChunk(id, p + kChunkHeaderSize, chunkEnd, *books, painter);
      p = chunkEnd;
    }
  }
  return CinepakResult::Decoded;
}

}  // namespace lanternfish
