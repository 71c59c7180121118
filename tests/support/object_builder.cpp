#include "support/object_builder.h"

namespace support {

std::vector<uint8_t> DescriptorBytes(const DescriptorSpec& spec, bool threeDO) {
  std::vector<uint8_t> out = {spec.flags, spec.sceneryType, spec.rID, spec.rID2, 0, 0, 0};
  if (threeDO) {
    out[5] = spec.width;
    out[6] = spec.keptWide;
  } else {
    out[6] = spec.width;
  }
  Append16(out, spec.valueA, threeDO);
  Append16(out, spec.valueB, threeDO);
  Append16(out, spec.valueC, threeDO);
  if (threeDO) {
    out.push_back(spec.height);    // 13
    out.push_back(spec.keptHigh);  // 14
  } else {
    out.push_back(spec.keptHigh);  // 13
    out.push_back(spec.height);    // 14
  }
  out.push_back(0);
  return out;
}

void PutDescriptorCount(TrackImage& track, int32_t countWord) {
  track.putS32(track.sections().descriptors, countWord);
}

void PutDescriptors(TrackImage& track, const std::vector<DescriptorSpec>& descriptors) {
  const size_t base = track.sections().descriptors;
  PutDescriptorCount(track, static_cast<int32_t>(descriptors.size()));
  for (size_t i = 0; i < descriptors.size(); ++i)
    track.putBytes(base + 20 + 16 * i, DescriptorBytes(descriptors[i], track.bigEndian()));
}

std::vector<uint8_t> RefnodeBytes(const RefnodeSpec& spec, bool bigEndian) {
  std::vector<uint8_t> out;
  Append32(out, static_cast<uint32_t>(spec.roadRecord), bigEndian);
  out.push_back(spec.bitmap);
  out.push_back(spec.angle);
  Append32(out, spec.word, bigEndian);
  Append16(out, static_cast<uint16_t>(spec.x), bigEndian);
  Append16(out, static_cast<uint16_t>(spec.y), bigEndian);
  Append16(out, static_cast<uint16_t>(spec.z), bigEndian);
  return out;
}

void PutRefnodes(TrackImage& track, const std::vector<RefnodeSpec>& refnodes, bool terminate,
                 uint8_t terminatorBitmap) {
  size_t at = track.sections().placements;
  for (const RefnodeSpec& spec : refnodes) {
    track.putBytes(at, RefnodeBytes(spec, track.bigEndian()));
    at += 16;
  }
  if (terminate) {
    RefnodeSpec end;
    end.roadRecord = -1;
    end.bitmap = terminatorBitmap;
    track.putBytes(at, RefnodeBytes(end, track.bigEndian()));
  }
}

}  // namespace support
