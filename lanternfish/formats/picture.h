// The decoded picture every loader fills and the window draws, saves and converts, the window's
// 32-bit bitmap, and the small file, byte-order and colour helpers all 3DO loaders share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/byte_reader.h"
#include "io/byte_source.h"

namespace lanternfish {

// A decoded pixel: red in bits 0-7, green 8-15, blue 16-23 (each a 5-bit value shifted left by 3);
// top byte 0 for a written pixel, 0xFF for one no decoder wrote.
using ColourWord = uint32_t;
constexpr ColourWord kUnwrittenPixel = 0xFF000000u;

// How the words of a picture hold their channels. Cels and IMAG pictures are decoded in picture
// order (red in bits 0-7, the marker byte on top); stream frames are painted in display order
// (blue in bits 0-7, red in 16-23, as 32-bit bitmaps and BMP files hold them, top byte 0).
enum class PixelOrder : uint8_t { Picture = 0, Display = 1 };

// The one decoded picture: width x height words, row-major, top row first.
struct CurrentPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  PixelOrder order = PixelOrder::Picture;
  // A cel without BGND: the cel engine skips its written pixels of colour 000 too, so they are
  // transparent although the picture's words (and its BMP file) hold them black.
  bool blackIsTransparent = false;
};

// Whether the console draws the pixel word at all: a pixel no decoder wrote is never drawn, and
// a written black one (all colour bits 0) is not drawn when the picture says so. Stream frames
// (display order) have no transparency.
inline bool IsTransparentPixel(const CurrentPicture& picture, uint32_t word) {
  return picture.order == PixelOrder::Picture &&
         ((word >> 24) == 0xFFu || (picture.blackIsTransparent && word == 0));
}

// A 32-bit bitmap as the window holds and saves it: words in display order (blue in bits 0-7,
// green 8-15, red 16-23) with the picture's marker byte on top.
struct Bitmap32 {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// Red (bits 0-7) and blue (bits 16-23) change places; green and the marker byte stay.
constexpr uint32_t ExchangeRedBlue(uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu) | (p & 0xFF000000u);
}

// The pixel as the window shows and saves it: a picture-order pixel has red and blue exchanged and
// keeps its marker byte; a stream frame's pixel is already in display order and gets top byte 0.
constexpr uint32_t DisplayPixel(uint32_t p, PixelOrder order) {
  return order == PixelOrder::Picture ? ExchangeRedBlue(p) : p & 0x00FFFFFFu;
}

// Files larger than this are refused by every picture loader.
constexpr uint64_t kMaxPictureFileLength = 100000000;

// A whole file in memory followed by kFileImageSpare zero bytes, so that a word read that starts
// inside the file never leaves the buffer.
constexpr size_t kFileImageSpare = 64;
struct FileImage {
  std::vector<uint8_t> bytes;  // length + kFileImageSpare bytes
  size_t length = 0;           // the file's length
  std::span<const uint8_t> file() const { return {bytes.data(), length}; }
  // The file and its spare zeros.
  ByteReader reader() const { return ByteReader(bytes); }
  // Big-endian numbers at a byte offset; a number that does not lie wholly in the buffer reads
  // as zero, so offsets taken from the file cannot lead outside it.
  uint32_t be32(uint64_t offset) const { return reader().be32At(offset); }
  uint16_t be16(uint64_t offset) const { return reader().be16At(offset); }
};

// A file's bytes as the loaders take them: copied, followed by the spare zeros.
FileImage FileImageOf(std::span<const uint8_t> file);

enum class FileImageResult : int { Ok = 0, CannotOpen = 1, TooLong = 2 };

// Reads the file whole (a file on disk, or IMAGE//PATH inside a disc image); the length limit is
// applied before anything is allocated.
FileImageResult ReadFileImage(const std::string& path, uint64_t maxLength, FileImage& image);
// The first out.size() bytes of the file; false when it cannot be opened or is shorter.
bool ReadFileStart(const std::string& path, std::span<uint8_t> out);
// The same for bytes that are already open.
FileImageResult ReadSourceImage(const ByteSource& source, uint64_t maxLength, FileImage& image);

uint32_t SwapBytes32(uint32_t word);
// Index of the first 32-bit unit (offset a multiple of 4, below length / 4) equal to the four
// characters of id, or -1.
int64_t FindChunkWord(std::span<const uint8_t> fileImage, size_t length, const char id[4]);
// Blue in bits 0-4, green 5-9, red 10-14 (bit 15 ignored) to the top of each 8-bit channel; the
// low three bits stay 0.
inline ColourWord Rgb555ToColour(uint16_t colour) {
  const uint32_t red = (colour >> 10) & 0x1Fu;
  const uint32_t green = (colour >> 5) & 0x1Fu;
  const uint32_t blue = colour & 0x1Fu;
  return (red << 3) | (green << 11) | (blue << 19);
}

}  // namespace lanternfish
