// Files the web page's tests open: a cel and a file of many cels with transparent pixels, a 30
// frames a second movie with sound, and a damaged cel; all made by the builders.
#pragma once

#include <cstdint>
#include <vector>

namespace support::web {

// Four packed 8-bit cels of 48 x 32 behind an "ANIM" header, a transparent border round a square
// that moves one pixel a frame.
std::vector<uint8_t> Animation();
// 320 x 240 Cinepak pictures at 30 frames a second (8 ticks each) with SDX2 stereo sound.
std::vector<uint8_t> Movie30(double seconds);
// A packed uncoded 16-bit cel of 40 x 24, a colour gradient round a transparent hole.
std::vector<uint8_t> ColourCel();
// A cel whose header promises more pixel data than the file holds.
std::vector<uint8_t> DamagedCel();

}  // namespace support::web
