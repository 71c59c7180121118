/*
 * Encodes object descriptors and placement records into a TrackImage. DescriptorBytes and
 * RefnodeBytes produce 16-byte records, and PutDescriptors and PutRefnodes place them at the
 * offsets the track's sections() report, in the byte order bigEndian() gives.
 */
#include "support/object_builder.h"

namespace support {

// The flag picks both the 3DO layout and big-endian half-words. Bytes the layout leaves unset stay
// zero: byte 5 on PC, and byte 15 in both layouts. The result is always 16 bytes.
std::vector<uint8_t> DescriptorBytes(const DescriptorRecipe& recipe, bool threeDO) {
  std::vector<uint8_t> out = {recipe.flags, recipe.sceneryType, recipe.rID, recipe.rID2, 0, 0, 0};
  if (threeDO) {
    out[5] = recipe.width;
    out[6] = recipe.keptWide;
  } else {
    out[6] = recipe.width;
  }
  Append16(out, recipe.valueA, threeDO);
  Append16(out, recipe.valueB, threeDO);
  Append16(out, recipe.valueC, threeDO);
  if (threeDO) {
    out.push_back(recipe.height);    // 13
    out.push_back(recipe.keptHigh);  // 14
  } else {
    out.push_back(recipe.keptHigh);  // 13
    out.push_back(recipe.height);    // 14
  }
  out.push_back(0);
  return out;
}

void PutDescriptorCount(TrackImage& track, int32_t countWord) {
  track.putS32(track.sections().descriptors, countWord);
}

void PutDescriptors(TrackImage& track, const std::vector<DescriptorRecipe>& descriptors) {
  const size_t base = track.sections().descriptors;
  PutDescriptorCount(track, static_cast<int32_t>(descriptors.size()));
  for (size_t i = 0; i < descriptors.size(); ++i)
    track.putBytes(base + 20 + 16 * i, DescriptorBytes(descriptors[i], track.bigEndian()));
}

std::vector<uint8_t> RefnodeBytes(const RefnodeRecipe& recipe, bool bigEndian) {
  std::vector<uint8_t> out;
  Append32(out, static_cast<uint32_t>(recipe.roadRecord), bigEndian);
  out.push_back(recipe.bitmap);
  out.push_back(recipe.angle);
  Append32(out, recipe.word, bigEndian);
  Append16(out, static_cast<uint16_t>(recipe.x), bigEndian);
  Append16(out, static_cast<uint16_t>(recipe.y), bigEndian);
  Append16(out, static_cast<uint16_t>(recipe.z), bigEndian);
  return out;
}

void PutRefnodes(TrackImage& track, const std::vector<RefnodeRecipe>& refnodes, bool terminate,
                 uint8_t terminatorBitmap) {
  size_t at = track.sections().placements;
  for (const RefnodeRecipe& recipe : refnodes) {
    track.putBytes(at, RefnodeBytes(recipe, track.bigEndian()));
    at += 16;
  }
  if (terminate) {
    // The terminator has every field zero except road record -1 and the bitmap, and it goes 16
    // bytes past the last record.
    RefnodeRecipe end;
    end.roadRecord = -1;
    end.bitmap = terminatorBitmap;
    track.putBytes(at, RefnodeBytes(end, track.bigEndian()));
  }
}

}  // namespace support
