/*
 * Holds a track file being built in memory. The constructor picks the edition's section offsets
 * and writes its four-byte edition word. The put writers then lay numbers, tags and byte runs at
 * given offsets in the edition's byte order, and writeTo saves the image.
 */
#include "support/track_image.h"

#include <fstream>
#include <iterator>

namespace support {

TrackSections SectionsOf(TrackEdition edition) {
  switch (edition) {
    case TrackEdition::Original:
      // In each edition the descriptors lie 88200 bytes after the road, and the placements 1044
      // bytes after the descriptors; only the 3DO edition has a triple table.
      return {4856, 93056, 94100, 0, 0x1B000};
    case TrackEdition::Special:
      return {2444, 90644, 91688, 0, 0x1A4A0};
    case TrackEdition::ThreeDO:
      return {5044, 93244, 94288, 91444, 0x1B000};
  }
  // An enum value outside the three yields all-zero offsets.
  return {};
}

const char* EditionName(TrackEdition edition) {
  switch (edition) {
    case TrackEdition::Original:
      return "original";
    case TrackEdition::Special:
      return "special";
    case TrackEdition::ThreeDO:
      return "3do";
  }
  return "";
}

TrackImage::TrackImage(TrackEdition edition) : edition_(edition), sections_(SectionsOf(edition)) {
  // The edition word: 16 and 17 little-endian, 14 big-endian.
  switch (edition) {
    case TrackEdition::Original:
      bytes_ = {0x10, 0, 0, 0};
      break;
    case TrackEdition::Special:
      bytes_ = {0x11, 0, 0, 0};
      break;
    case TrackEdition::ThreeDO:
      bytes_ = {0, 0, 0, 0x0E};
      break;
  }
}

void TrackImage::ensure(size_t end) {
  // Grows with zero bytes and never shrinks, so a write below the current size keeps the bytes
  // after it.
  if (bytes_.size() < end) bytes_.resize(end);
}

void TrackImage::put8(size_t offset, uint8_t value) {
  ensure(offset + 1);
  bytes_[offset] = value;
}

void TrackImage::put16(size_t offset, uint16_t value) {
  Put16(bytes_, offset, value, bigEndian());
}

void TrackImage::put32(size_t offset, uint32_t value) {
  Put32(bytes_, offset, value, bigEndian());
}

void TrackImage::putTag(size_t offset, const char tag[4]) {
  ensure(offset + 4);
  // Characters go in as given with no byte-order swap, so a tag reads the same in every edition.
  for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(tag[i]);
}

void TrackImage::putBytes(size_t offset, const std::vector<uint8_t>& data) {
  ensure(offset + data.size());
  for (size_t i = 0; i < data.size(); ++i) bytes_[offset + i] = data[i];
}

bool TrackImage::writeTo(const std::string& path) const {
  return WriteFile(path, bytes_);
}

}  // namespace support
