// Sound the window plays: decoded samples sent to the desktop's sound server through Qt
// Multimedia, and the clock of what the device has played, which paces the pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/sound_track.h"

namespace lanternfish {

// Fills out with the sound's bytes (native 16-bit samples) from byte `from` on: zeros before the
// first sample (a negative from) and after the last, so the device hears silence there.
void CopySoundBytes(const SoundTrack& sound, int64_t from, std::span<char> out);

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts playing the sound from sample frame `first` on (a negative one plays that many frames
  // of silence first). After the sound's end the device plays silence, so that its clock runs on
  // until Stop. False, with the reason, when no device plays it.
  virtual bool Start(std::shared_ptr<const SoundTrack> sound, int64_t first,
                     std::string& reason) = 0;
  virtual void Stop() = 0;
  // False once stopped, or when the device failed since Start.
  virtual bool Running() const = 0;
  // Sound the device has played since Start, in microseconds.
  virtual int64_t PlayedMicroseconds() const = 0;
};

// The default output device of the desktop's sound server.
std::unique_ptr<SoundOutput> CreateDeviceSoundOutput();

}  // namespace lanternfish
