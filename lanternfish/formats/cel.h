// 3DO cels: a control block ("CCB "), an optional 32-colour palette ("PLUT") and the pixel data
// ("PDAT"), packed or unpacked, 1 to 16 bits per pixel, coded (palette) or uncoded (colours);
// unpacked 16-bit cels also in left/right form (row pairs, as the frame buffer holds pixels).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/picture.h"

namespace lanternfish {

enum class CelResult : int {
  Loaded = 0,
  CannotOpen = 1,
  TooLong = 2,
  NotACel = 3,      // the file does not begin with "CCB "
  NoPixelData = 4,  // no aligned "PDAT"
  BadSize = 5,      // more than 1,000,000 pixels, a negative size, or "PDAT" past the file's end
};

enum class DecodeCelResult : int { Decoded = 0, UnsupportedDepth = 1 };

constexpr uint32_t kPackedFlag = 0x200;
// BGND: the cel engine draws pixels of colour 000 instead of skipping them.
constexpr uint32_t kBackgroundFlag = 0x20;
constexpr uint32_t kPreambleInBlockFlag = 0x400000;
constexpr uint32_t kUncodedBit = 0x10;
// LRFORM in Preamble1: unpacked 16-bit pixels in row pairs, each 32-bit word one column of the
// pair (the upper row's pixel in the high half, the lower row's in the low half).
constexpr uint32_t kLeftRightFormBit = 0x800;
constexpr int64_t kMaxCelPixels = 1000000;

// Indices into CelState::blockWords.
constexpr size_t kFlagsWord = 0;
constexpr size_t kPreamble0Word = 13;
constexpr size_t kPreamble1Word = 14;
constexpr size_t kCelBlockWords = 15;

// What decoding needs of the last loaded cel. The block words and the palette carry over to the
// next load where a file does not supply them.
struct CelState {
  // Flags, twelve words not consulted, Preamble0, Preamble1.
  std::array<uint32_t, kCelBlockWords> blockWords{};
  std::array<uint16_t, 32> CelPalette{};
  // The payload after the preamble words, in file byte order.
  std::vector<uint8_t> pixelData;
  int32_t width = 0;
  int32_t height = 0;
  // For a cel whose pixel data the file cuts short: where the file ends, and where the "PDAT"
  // chunk's size puts the end of its data (both 0 otherwise).
  uint64_t dataEnd = 0;
  uint64_t dataAsked = 0;

  uint32_t flags() const { return blockWords[kFlagsWord]; }
  uint32_t preamble0() const { return blockWords[kPreamble0Word]; }
  uint32_t preamble1() const { return blockWords[kPreamble1Word]; }
  uint32_t depthCode() const { return preamble0() & 7u; }
  bool packed() const { return (flags() & kPackedFlag) != 0; }
  bool uncoded() const { return (preamble0() & kUncodedBit) != 0; }
  // Pixels of colour 000 are drawn (BGND set) rather than skipped.
  bool background() const { return (flags() & kBackgroundFlag) != 0; }
  // Only unpacked 16-bit rows have the left/right form; Preamble1 of a packed cel does not say.
  bool leftRightForm() const {
    return !packed() && depthCode() == 6 && (preamble1() & kLeftRightFormBit) != 0;
  }
};

// Bits per pixel of a DepthCode: 1, 2, 4, 6, 8, 16, or 0 for the unsupported codes 0 and 7.
int CelBitsPerPixel(uint32_t depthCode);

// Checks a cel file read whole; fills the state and the picture's width and height. Does not
// decode. (The loader by path, with the codes CannotOpen and TooLong, is the viewer's.)
CelResult LoadCelImage(CelState& cel, CurrentPicture& picture, const FileImage& image);
// Allocates width x height pixels, all unwritten, and expands the pixel data into them. The
// picture notes whether the cel engine would skip its written pixels of colour 000 (BGND clear).
DecodeCelResult DecodeCel(const CelState& cel, CurrentPicture& picture);
// Drops the kept pixel data; the block words and the palette stay.
void ReleaseCelPixels(CelState& cel);

}  // namespace lanternfish
