/*
 * Produces 3DO-style 16-bit picture bytes for tests. RowPairWords packs two rows into each 32-bit
 * word, and BuildImag, BuildBanner and BuildBannerScreen wrap those words in an IMAG/PDAT layout
 * or a banner header. Each then cuts the requested number of bytes off the end to make short
 * files.
 */
#include "support/imag_builder.h"

#include "support/cel_builder.h"

namespace support {

std::vector<uint8_t> RowPairWords(int32_t width, int32_t height,
                                  const std::vector<uint16_t>& colours) {
  std::vector<uint8_t> out;
  const auto w = static_cast<size_t>(width);
  const auto h = static_cast<size_t>(height);
  // Each pass covers rows 2·pair and 2·pair+1. With height 3, pair 0 takes rows 0 and 1 and pair 1
  // takes row 2 with a zero half, so the output is ceil(h/2) × w × 4 bytes; colours is indexed up
  // to width × height − 1.
  for (size_t pair = 0; pair * 2 < h; ++pair) {
    for (size_t x = 0; x < w; ++x) {
      PutBE16(out, colours[pair * 2 * w + x]);
      PutBE16(out, pair * 2 + 1 < h ? colours[(pair * 2 + 1) * w + x] : 0);
    }
  }
  return out;
}

namespace {

void DropTail(std::vector<uint8_t>& bytes, size_t count) {
  // Dropping more bytes than there are leaves an empty vector instead of wrapping the size.
  bytes.resize(count < bytes.size() ? bytes.size() - count : 0);
}

}  // namespace

std::vector<uint8_t> BuildImag(const ImagRecipe& recipe) {
  std::vector<uint8_t> out(recipe.leadingBytes, 0x20);
  PutText(out, "IMAG");
  // The chunk length 24 covers the tag, this size word and the four words that follow.
  PutBE32(out, 24);
  PutBE32(out, static_cast<uint32_t>(recipe.width));
  PutBE32(out, static_cast<uint32_t>(recipe.height));
  PutBE32(out, static_cast<uint32_t>(recipe.width) * 2);  // bytes per row, not read
  PutBE32(out, 16);                                       // bits per pixel, not read
  const std::vector<uint8_t> words = RowPairWords(recipe.width, recipe.height, recipe.colours);
  PutText(out, "PDAT");
  // The PDAT length counts its own 8-byte tag and size: a 2 × 2 picture gives one row pair of two
  // words, 8 bytes, stored as 16.
  PutBE32(out, static_cast<uint32_t>(words.size() + 8));
  out.insert(out.end(), words.begin(), words.end());
  DropTail(out, recipe.pixelBytesDropped);
  return out;
}

std::vector<uint8_t> BuildBanner(const ImagRecipe& recipe) {
  std::vector<uint8_t> out = {0x01, 'A', 'P', 'P'};
  PutText(out, "SCRN");
  PutBE32(out, 0);
  PutBE16(out, static_cast<uint16_t>(recipe.height));
  PutBE16(out, static_cast<uint16_t>(recipe.width));
  // The banner header is zero-padded from 16 to 24 bytes, and the pixel words follow with no PDAT
  // chunk.
  out.resize(24, 0);
  const std::vector<uint8_t> words = RowPairWords(recipe.width, recipe.height, recipe.colours);
  out.insert(out.end(), words.begin(), words.end());
  DropTail(out, recipe.pixelBytesDropped);
  return out;
}

std::vector<uint8_t> BuildBannerScreen(const ImagRecipe& recipe) {
  std::vector<uint8_t> out = BuildBanner(recipe);
  const auto pixelBytes =
      static_cast<uint32_t>(RowPairWords(recipe.width, recipe.height, recipe.colours).size());
  // Writes the whole-row-pair byte count big-endian into bytes 8..11, even when pixelBytesDropped
  // has cut the file shorter; at() throws if the cut reaches into that word.
  for (int i = 0; i < 4; ++i)
    out.at(8 + static_cast<size_t>(i)) = static_cast<uint8_t>(pixelBytes >> (24 - 8 * i));
  return out;
}

}  // namespace support
