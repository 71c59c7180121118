// 3DO pictures of the IMAG kind: IMAG files (an "IMAG" and a "PDAT" chunk) in every layout the
// 3DO tools write (16-bit row pairs, with or without per-line colour tables in a "VDL " chunk;
// 16-bit rows in order; 8-bit 3-3-2 rows; 32-bit "24-bit" words) and banners (an 8-byte signature
// ending in "SCRN", 16-bit row pairs).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/picture.h"

namespace lanternfish {

enum class ImagResult : int {
  Loaded = 0,
  CannotOpen = 1,
  TooLong = 2,
  NotAnImage = 3,  // no aligned "IMAG" and no banner signature, or "IMAG" without "PDAT"
  BadSize = 4,     // more than 16,777,216 pixels, or too few pixel bytes
};

enum class ImagForm : int { None = 0, Imag = 1, Banner = 2 };

// How the pixel values of a loaded picture were laid out.
enum class ImagLayout : int {
  RowPairs = 0,    // 16-bit, two rows per 32-bit word (banners, and IMAG files by default)
  Rows16 = 1,      // 16-bit, pixel order 0: rows one after the other
  Rows332 = 2,     // 8-bit RRRGGGBB, rows one after the other
  CoarseFine = 3,  // 32-bit words of a coarse and a fine index per component
};

// What a load saw besides the picture.
struct ImagDetails {
  ImagForm form = ImagForm::None;
  ImagLayout layout = ImagLayout::RowPairs;
  // Entries of a "VDL " chunk whose per-line colour tables the 16-bit values index (0: none; the
  // values are then colours).
  int32_t lineTableEntries = 0;
  // For a picture whose pixels the file cuts short: where the file ends, and where the header's
  // size puts the end of the pixels (both 0 otherwise).
  uint64_t dataEnd = 0;
  uint64_t dataAsked = 0;
};

constexpr int64_t kMaxImagPixels = 16777216;

// Reads an IMAG file or banner, read whole, into the picture. form (optional) tells which of the
// two was seen. (The loader by path, with the codes CannotOpen and TooLong, is the viewer's.)
ImagResult LoadImagImage(CurrentPicture& picture, const FileImage& image, ImagForm* form = nullptr);
// The same on the file's bytes alone (a picture joined from the pieces of a stream, for one).
ImagResult LoadImagBytes(CurrentPicture& picture, std::span<const uint8_t> file,
                         ImagDetails* details = nullptr);

// A disc's banner screen (the "BannerScreen" file, shown while the disc starts): 0x01 "APPSCRN",
// the pixel bytes as a 32-bit number, height and width as 16-bit numbers, 8 bytes not needed,
// then 16-bit row pairs from byte 24. Recognised only when the pixel bytes are those of the
// header's size (2 x width x height, or whole row pairs for an odd height) and lie in the file;
// false leaves the picture as it was.
bool LoadBannerScreen(CurrentPicture& picture, std::span<const uint8_t> file);

}  // namespace lanternfish
