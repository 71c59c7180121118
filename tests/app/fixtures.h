// The window tests' input files (cels, IMAG pictures, banners, streams, BIG archives) in the
// shapes the tests need, built with the shared builders, and a reader for the BMP files written.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace apptest {

using Bytes = std::vector<uint8_t>;

// 3DO colour (blue bits 0-4, green 5-9, red 10-14) of pixel (x, y) for the patterned pictures.
using Pattern = std::function<uint16_t(int x, int y)>;
uint16_t DefaultPattern(int x, int y);

// An unpacked, uncoded 16-bit cel with its preamble in the control block.
Bytes UnpackedCel16(int width, int height, const Pattern& pattern = DefaultPattern,
                    uint32_t depthCode = 6);
// A packed 16-bit cel of 2 x 1 pixels: pixel 0 transparent, pixel 1 the colour.
Bytes PackedCel16TransparentFirst(uint16_t colour);
// An IMAG picture: "IMAG" chunk, then "PDAT" with the row-pair words.
Bytes ImagPicture(int width, int height, const Pattern& pattern = DefaultPattern);
// A banner: the 0x01 "APP" "SCRN" signature, height and width, then the row-pair words.
Bytes Banner(int width, int height, const Pattern& pattern = DefaultPattern);
// A BIG archive with one packed file per entry of contents.
Bytes BigArchive(const std::vector<Bytes>& contents);

// A stream: a film header of the given size and frame count, then one frame chunk per grey
// level, each painting the whole picture that grey through a one-entry V1 codebook, with its
// duration and its presentation time (stream ticks of 184/44100 s).
struct StreamFrame {
  uint8_t grey = 0;
  uint32_t duration = 1;
  uint32_t time = 0;
};
Bytes CinepakStream(int width, int height, uint32_t frameCount,
                    const std::vector<StreamFrame>& frames);
// The pixel a grey frame decodes to (display order, top byte 0).
inline uint32_t GreyPixel(uint8_t grey) {
  return 0x010101u * grey;
}

// A pixel of a cel or IMAG picture as the window's bitmap holds it: red in bits 16-23.
uint32_t DisplayColour(uint16_t colour);

bool WriteFile(const QString& path, const Bytes& bytes);
Bytes ReadFile(const QString& path);

// A 32-bit BMP file read back: words as stored (blue, green, red, fourth byte), top row first.
struct Bmp {
  bool ok = false;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Bmp ReadBmp(const QString& path);

}  // namespace apptest
