/*
 * Writes IMAG files whose header fields are all set by the caller. The IMAG chunk is padded or cut
 * to imagChunkSize, an optional VDL chunk carries a 36-word command list per line, and PDAT holds
 * the caller's pixel bytes as given. Rows16Bytes and Words32Bytes turn row-major values into
 * big-endian bytes, and LineColourWord packs one VDL colour command.
 */
#include "support/imag_variant_builder.h"

#include "support/cel_builder.h"

namespace support {

uint32_t LineColourWord(uint32_t tables, uint32_t reg, uint8_t red, uint8_t green, uint8_t blue) {
  // Bits 29–30 take the table selector and bits 24–28 the register, then the red, green and blue
  // bytes; for example, tables 0, reg 2 and (255, 0, 0) give 0x02FF0000.
  return ((tables & 3u) << 29) | ((reg & 31u) << 24) | (uint32_t{red} << 16) |
         (uint32_t{green} << 8) | blue;
}

std::vector<uint8_t> BuildImagVariant(const ImagVariantRecipe& recipe) {
  std::vector<uint8_t> out;
  PutText(out, "IMAG");
  PutBE32(out, recipe.imagChunkSize);
  PutBE32(out, static_cast<uint32_t>(recipe.width));
  PutBE32(out, static_cast<uint32_t>(recipe.height));
  PutBE32(out, recipe.bytesPerRow);
  // bits per pixel, components, planes, colour space, compression, hv format, pixel order,
  // version; a 24-byte chunk keeps only the first four and the next chunk follows at once.
  for (uint8_t field : {recipe.bitsPerPixel, uint8_t{3}, uint8_t{1}, uint8_t{0}, uint8_t{0},
                        uint8_t{0}, recipe.pixelOrder, uint8_t{0}}) {
    out.push_back(field);
  }
  // The five words written so far make 20 bytes, and the eight one-byte fields make 28. A size of
  // 24 cuts the last four fields, and larger sizes pad with zeros.
  out.resize(recipe.imagChunkSize, 0);

  if (!recipe.lineEntries.empty()) {
    PutText(out, "VDL ");
    // Each entry is 40 words (160 bytes): a control word, three address words and 36 commands. The
    // 12 covers the tag, size and count, so two entries give 332.
    PutBE32(out, static_cast<uint32_t>(12 + recipe.lineEntries.size() * 160));
    // A non-negative lineEntryCount is stored as given, whatever the number of entries written.
    PutBE32(out, static_cast<uint32_t>(recipe.lineEntryCount >= 0
                                           ? recipe.lineEntryCount
                                           : static_cast<int64_t>(recipe.lineEntries.size())));
    for (const std::vector<uint32_t>& commands : recipe.lineEntries) {
      PutBE32(out, 0x00000001);                     // control word
      for (int i = 0; i < 3; ++i) PutBE32(out, 0);  // addresses
      for (size_t i = 0; i < 36; ++i) {
        // Lists shorter than 36 are filled with kLineNoOperation, and commands past the 36th are
        // not written.
        PutBE32(out, i < commands.size() ? commands[i] : kLineNoOperation);
      }
    }
  }

  PutText(out, "PDAT");
  PutBE32(out, static_cast<uint32_t>(recipe.pixelBytes.size() + 8));
  out.insert(out.end(), recipe.pixelBytes.begin(), recipe.pixelBytes.end());
  return out;
}

std::vector<uint8_t> Rows16Bytes(const std::vector<uint16_t>& values) {
  std::vector<uint8_t> out;
  for (uint16_t value : values) PutBE16(out, value);
  return out;
}

std::vector<uint8_t> Words32Bytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  for (uint32_t word : words) PutBE32(out, word);
  return out;
}

}  // namespace support
