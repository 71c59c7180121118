#include "core/track_layout.h"

#include <cstdio>

#include "core/byte_reader.h"

namespace trackloom {

uint32_t ReadEditionWord(std::span<const uint8_t> track) {
  ByteReader reader(track);
  return reader.le32();
}

TrackLayout LayoutFor(uint32_t editionWord) {
  switch (editionWord) {
    case static_cast<uint32_t>(Edition::OriginalEdition):
      return kOriginalLayout;
    case static_cast<uint32_t>(Edition::SpecialEdition):
      return kSpecialLayout;
    case static_cast<uint32_t>(Edition::ThreeDOEdition):
      return kThreeDOLayout;
    default: {
      // No known edition: little-endian; road and blocks at the edition value as offset,
      // objects where the Original edition keeps them.
      TrackLayout layout;
      layout.editionWord = editionWord;
      layout.roadOffset = editionWord;
      layout.firstBlockOffset = editionWord;
      layout.descriptorOffset = kOriginalLayout.descriptorOffset;
      layout.placementOffset = kOriginalLayout.placementOffset;
      return layout;
    }
  }
}

void PrintBanner(const TrackLayout& layout, const char* readerName) {
  if (!layout.known) return;
  std::printf("++%s %s++\n", layout.bannerWord, readerName);
}

}  // namespace trackloom
