// Small sample files of the IMAG layouts and of the pictures carried by files of many cels and by
// streams, for fuzz seeds and quick checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct NamedSample {
  std::string name;
  std::vector<uint8_t> bytes;
};

// An IMAG picture with per-line colour tables, one of 32-bit coarse/fine words, one of 16-bit
// rows in order and one of 3-3-2 bytes.
std::vector<NamedSample> ImagVariantSamples();
// Files of many cels (one control block; one per frame after an "ANIM" header), a stream of cel
// animation frames and a joined IMAG picture, and a stream of two animation channels and a joined
// file of many cels.
std::vector<NamedSample> CarriedPictureSamples();

}  // namespace support
