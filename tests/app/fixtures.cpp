/*
 * Builds the window tests' input files by turning a Pattern into one colour per pixel, row by row,
 * and handing those colours to the shared builders. It also reads back the 32-bit BMP files the
 * window writes. Each builder here is independent, so the functions can be called in any order.
 */
#include "app/fixtures.h"

#include <QFile>
#include <cstring>

#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_builder.h"

namespace apptest {

namespace {

// The caller must keep at + 3 inside b; ReadBmp checks only for 54 bytes before its header reads.
uint32_t LE32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Top row first and x fastest, so a 2 x 2 picture gives pattern(0,0), (1,0), (0,1), (1,1).
std::vector<uint16_t> Colours(int width, int height, const Pattern& pattern) {
  std::vector<uint16_t> colours;
  colours.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) colours.push_back(pattern(x, y));
  }
  return colours;
}

}  // namespace

uint16_t DefaultPattern(int x, int y) {
  // Red from x, green from y, some blue, so rows, columns and channels all differ.
  return static_cast<uint16_t>(((x & 31) << 10) | ((y & 31) << 5) | ((x + y) % 7 + 3));
}

Bytes UnpackedCel16(int width, int height, const Pattern& pattern, uint32_t depthCode) {
  support::CelRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bitsPerPixel = 16;
  recipe.depthCode = static_cast<int>(depthCode);
  recipe.uncoded = true;
  for (uint16_t colour : Colours(width, height, pattern)) recipe.values.push_back(colour);
  return support::BuildCel(recipe);
}

Bytes PackedCel16TransparentFirst(uint16_t colour) {
  support::CelRecipe recipe;
  recipe.width = 2;
  recipe.height = 1;
  recipe.bitsPerPixel = 16;
  recipe.packed = true;
  recipe.uncoded = true;
  recipe.values = {support::kTransparent, colour};
  return support::BuildCel(recipe);
}

Bytes ImagPicture(int width, int height, const Pattern& pattern) {
  return support::BuildImag({width, height, Colours(width, height, pattern)});
}

Bytes Banner(int width, int height, const Pattern& pattern) {
  Bytes out = support::BuildBanner({width, height, Colours(width, height, pattern)});
  // The banner's size check counts the pixel bytes from byte 84, not from 24 where they start.
  out.resize(std::max(out.size(), 84 + static_cast<size_t>(width) * height * 2), 0);
  return out;
}

Bytes BigArchive(const std::vector<Bytes>& contents) {
  return support::BuildBig(contents);
}

Bytes CinepakStream(int width, int height, uint32_t frameCount,
                    const std::vector<StreamFrame>& frames) {
  namespace st = support::streams;
  const auto w = static_cast<uint16_t>(width);
  const auto h = static_cast<uint16_t>(height);
  // Count of 4 x 4 blocks, rounding partial blocks up: 8 x 4 gives 2 x 1 = 2, and 5 x 5 gives 2 x
  // 2 = 4. Each block gets one index byte of 0.
  const size_t blocks =
      static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
  Bytes out = st::FilmHeaderChunk(w, h, frameCount);
  for (const StreamFrame& frame : frames) {
    // One key strip: a one-entry grey V1 codebook and index 0 for every block.
    const Bytes data = st::OneStripFrame(
        w, h, {st::FlatGreyV1Codebook({frame.grey}), st::CinepakChunk(0x3200, Bytes(blocks, 0))});
    Bytes chunk = st::FrameChunk(data, frame.duration);
    // Writes the frame's presentation time into the chunk's word at byte 8.
    st::PutBE32(chunk, 8, frame.time);
    st::Append(out, chunk);
  }
  return out;
}

// Each 5-bit field is shifted up 3 bits to fill a byte, and bit 15 is dropped: 0x7C00 (red 31)
// gives 248 << 16 = 0xF80000.
uint32_t DisplayColour(uint16_t colour) {
  const uint32_t red = ((colour >> 10) & 31u) << 3;
  const uint32_t green = ((colour >> 5) & 31u) << 3;
  const uint32_t blue = (colour & 31u) << 3;
  return (red << 16) | (green << 8) | blue;
}

bool WriteFile(const QString& path, const Bytes& bytes) {
  QFile file(path);
  // Truncate lets a shorter file fully replace an older, longer one. The function returns false
  // when the file cannot be opened or fewer bytes are written than given.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

Bytes ReadFile(const QString& path) {
  QFile file(path);
  // A missing or unreadable file gives empty bytes, so ReadBmp returns a Bmp whose ok stays false.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  return Bytes(all.begin(), all.end());
}

Bmp ReadBmp(const QString& path) {
  Bmp bmp;
  const Bytes b = ReadFile(path);
  // 54 bytes hold the 14-byte file header and the 40-byte info header, covering every header read
  // below, up to offset 33.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return bmp;
  const uint32_t dataOffset = LE32(b, 10);
  const auto width = static_cast<int32_t>(LE32(b, 18));
  const auto height = static_cast<int32_t>(LE32(b, 22));
  const uint32_t bitsAndPlanes = LE32(b, 26);
  // The word at 26 holds the planes in its low half and the bit count in its high half. Only 32
  // bits per pixel with compression 0 are accepted, and negative (top-down) heights are refused.
  if ((bitsAndPlanes >> 16) != 32 || LE32(b, 30) != 0 || width < 0 || height < 0) return bmp;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (dataOffset + count * 4 > b.size()) return bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.pixels.resize(count);
  for (int32_t y = 0; y < height; ++y) {
    // BMP stores rows bottom up, so row y reads stored row height - 1 - y; with height 2, y = 0
    // reads the second stored row.
    const size_t row = dataOffset + static_cast<size_t>(height - 1 - y) * width * 4;
    for (int32_t x = 0; x < width; ++x) {
      bmp.pixels[static_cast<size_t>(y) * width + x] = LE32(b, row + static_cast<size_t>(x) * 4);
    }
  }
  bmp.ok = true;
  return bmp;
}

}  // namespace apptest
