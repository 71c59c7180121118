// Where a stream's contents lie on the stream clock: the walk that finds its sound tracks, film
// frames with their chunk times, and clock track. The stream clock counts ticks of 184 sample
// frames at 44,100 Hz (about 1/239.674 s), for pictures and sound alike.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stream/sound.h"

namespace lanternfish {

constexpr int64_t kTickSampleFrames = 184;
constexpr int64_t kTickSampleRate = 44100;
constexpr double kTickSeconds = static_cast<double>(kTickSampleFrames) / kTickSampleRate;

inline double TickSeconds(uint64_t ticks) {
  return static_cast<double>(ticks) * kTickSeconds;
}

// A film frame chunk ("FILM"/"EZFL" of subtype "FRME") and its presentation time in ticks.
struct FilmFrameTime {
  uint64_t offset = 0;
  uint32_t time = 0;
};

// What a stream holds besides the pictures themselves: its sound tracks in the order they first
// appear, the stream header's clock track, and the frame times.
struct StreamContents {
  std::vector<StreamSoundChannel> tracks;
  std::vector<FilmFrameTime> frames;
  bool hasFilmHeader = false;
  uint32_t filmScale = 0;  // film header, 36: frames per second, not reliably set
  bool hasStreamHeader = false;
  uint32_t clockChannel = 0;  // stream header, 44
  uint32_t blockSize = 0;     // the walk's block size
  uint64_t brokenBlocks = 0;  // blocks left early for a chunk size no chunk has
  uint64_t firstBrokenOffset = 0;

  // The track a command takes without --track: the clock track when it has sound data, else
  // the first track with a header and data, else the first with data; nullptr when there is none.
  const StreamSoundChannel* defaultTrack() const;
  const StreamSoundChannel* track(uint32_t channel) const;
};

StreamContents FindStreamContents(std::span<const uint8_t> data);

}  // namespace lanternfish
