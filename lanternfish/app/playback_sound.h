// The sound of what the window plays: a stream's clock track decoded for the sound device, the
// place in it that belongs to a frame, and the picture of a sound file's waveform. Qt-free.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/sound_output.h"
#include "formats/picture.h"
#include "media/media.h"

namespace lanternfish {

// A decoded sound track and where it starts on the stream clock.
struct TrackSound {
  std::shared_ptr<const SoundTrack> sound;
  uint32_t startTime = 0;  // stream ticks of its first sample
  // The stream's film frames carry rising times, so that the sound's clock can pace them.
  bool timesFilm = false;
};

enum class StreamSoundResult { Ok, NoSound, Undecodable };

// A stream's default track (its clock track when that has sound data), the one its "audio"
// export takes. Undecodable, with the reason in problem, when the stream has sound that cannot be
// played.
StreamSoundResult DecodeStreamSound(const Media& stream, TrackSound& track, std::string& problem);

enum class SoundFileResult { Decoded, NotSound, Undecodable };
// A sound file: an AIFF or AIFF-C file, or a stream that holds sound and no pictures. Undecodable,
// with the reason in problem, when its sound cannot be played.
SoundFileResult DecodeSoundFile(const Media& file, TrackSound& track, std::string& problem);

// The sample frame of the track heard at a time of the stream clock (stream ticks); negative
// before the track starts.
int64_t SampleFrameAt(double streamTicks, const TrackSound& track);
// Stream ticks of the sound played for the given microseconds from a start at originTicks.
double StreamTicksAfter(double originTicks, int64_t microseconds);

// The waveform of the sound: per column the lowest and highest sample of its stretch of time, one
// band per channel (at most two), light on dark. Picture order, as a decoded cel.
constexpr int32_t kWaveformWidth = 320;
constexpr int32_t kWaveformHeight = 240;
void DrawWaveform(const SoundTrack& sound, CurrentPicture& picture);

}  // namespace lanternfish
