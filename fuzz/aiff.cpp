// An AIFF or AIFF-C file held in memory: its chunks read, its samples decoded and written as a
// WAV image.
#include <cstdint>
#include <span>
#include <string>

#include "sound/aiff.h"
#include "sound/sound_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lanternfish::AiffInfo info;
  lanternfish::SoundTrack sound;
  std::string message;
  if (lanternfish::DecodeAiff(std::span<const uint8_t>(data, size), info, sound, message) ==
      lanternfish::AiffResult::Ok) {
    (void)info.seconds();
    (void)lanternfish::WavFile(sound.sampleRate, sound.channels, sound.samples);
  }
  return 0;
}
