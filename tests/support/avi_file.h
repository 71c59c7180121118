// AVI files of one video stream: the frames of the first stream taken out of an AVI ("00dc" and
// "00db" chunks of the "movi" list, in file order), and a minimal AVI holding given Cinepak frames
// so that another decoder can read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support::streams {

struct AviVideo {
  int32_t width = 0;
  int32_t height = 0;
  std::string compression;  // the stream format's FourCC, e.g. "cvid"
  std::vector<std::vector<uint8_t>> frames;
};

// False when the bytes are not a RIFF AVI file.
bool ReadAviVideo(const std::vector<uint8_t>& file, AviVideo& video);

std::vector<uint8_t> BuildCinepakAvi(int32_t width, int32_t height,
                                     const std::vector<std::vector<uint8_t>>& frames);

}  // namespace support::streams
