// A stream held in memory walked chunk by chunk for its sound tracks and frame times, and every
// track decoded and written as a WAV image.
#include <cstdint>
#include <span>
#include <string>

#include "media/frame_timing.h"
#include "stream/sound.h"
#include "stream/stream_timing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const lanternfish::StreamContents contents = lanternfish::FindStreamContents(bytes);
  (void)lanternfish::FilmTiming(contents);
  (void)contents.defaultTrack();
  for (const lanternfish::StreamSoundChannel& track : contents.tracks) {
    lanternfish::SoundTrack sound;
    std::string message;
    if (lanternfish::DecodeSoundTrack(bytes, track, sound, message) ==
        lanternfish::SoundResult::Ok) {
      (void)lanternfish::WavFile(sound);
    }
  }
  return 0;
}
