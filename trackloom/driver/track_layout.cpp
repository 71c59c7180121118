/*
 * Reads the first little-endian word of the track data and maps it to a layout that fixes the byte
 * order and the absolute section offsets. The three known editions each get fixed offsets and a
 * banner word, and only the 3DO one is big-endian and has a triple table. Any other word falls
 * back to little-endian, with the road and blocks at the word itself.
 */
#include "driver/track_layout.h"

#include <cstdio>

#include "driver/byte_reader.h"

namespace trackloom {

uint32_t ReadEditionWord(std::span<const uint8_t> track) {
  ByteReader reader(track);
  // Read little-endian even for the 3DO edition, whose 14 stored big-endian therefore compares as
  // 0x0E000000.
  return reader.le32();
}

TrackLayout LayoutFor(uint32_t editionWord) {
  TrackLayout layout;
  layout.editionWord = editionWord;
  switch (editionWord) {
    case static_cast<uint32_t>(Edition::OriginalEdition):
      layout.known = true;
      layout.edition = Edition::OriginalEdition;
      layout.bannerWord = "Original NFS";
      layout.roadOffset = 4856;
      layout.descriptorOffset = 93056;
      layout.placementOffset = 94100;
      layout.firstBlockOffset = 0x1B000;
      break;
    case static_cast<uint32_t>(Edition::SpecialEdition):
      layout.known = true;
      layout.edition = Edition::SpecialEdition;
      layout.bannerWord = "SE NFS";
      layout.roadOffset = 2444;
      layout.descriptorOffset = 90644;
      layout.placementOffset = 91688;
      layout.firstBlockOffset = 0x1A4A0;
      break;
    case static_cast<uint32_t>(Edition::ThreeDOEdition):
      layout.known = true;
      layout.edition = Edition::ThreeDOEdition;
      layout.bigEndian = true;
      layout.bannerWord = "3DO NFS";
      layout.roadOffset = 5044;
      layout.descriptorOffset = 93244;
      layout.placementOffset = 94288;
      layout.tripleTableOffset = 91444;
      layout.firstBlockOffset = 0x1B000;
      break;
    default:
      // No known edition: little-endian; road and blocks at the edition value as offset,
      // objects where the Original edition keeps them.
      layout.roadOffset = editionWord;
      layout.firstBlockOffset = editionWord;
      layout.descriptorOffset = 93056;
      layout.placementOffset = 94100;
      break;
  }
  return layout;
}

void PrintBanner(const TrackLayout& layout, const char* readerName) {
  // For an unknown edition, nothing is printed at all.
  if (!layout.known) return;
  std::printf("++%s %s++\n", layout.bannerWord, readerName);
}

}  // namespace trackloom
