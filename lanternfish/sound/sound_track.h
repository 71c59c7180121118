// Decoded sound, as every source of it gives it and every user of it takes it: an AIFF or AIFF-C
// file, a stream's sound track, a WAV file written from either, and what the window plays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lanternfish {

struct SoundTrack {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  // Interleaved signed 16-bit samples, one per channel in each sample frame.
  std::vector<int16_t> samples;
  // Where the first sample lies on the stream clock, in stream ticks; 0 for a sound file.
  uint32_t startTime = 0;
  // Damage met while decoding (data shorter than its header says, counts past their chunk), one
  // line each with the offset where there is one; the samples hold what could be read.
  std::vector<std::string> warnings;

  uint64_t sampleFrames() const { return channels == 0 ? 0 : samples.size() / channels; }
  double seconds() const {
    return sampleRate == 0 ? 0.0 : static_cast<double>(sampleFrames()) / sampleRate;
  }
};

// The samples as a 16-bit PCM WAV file; empty when they are too many for its 32-bit sizes or the
// track has no channels.
std::vector<uint8_t> WavFile(const SoundTrack& sound);

}  // namespace lanternfish
