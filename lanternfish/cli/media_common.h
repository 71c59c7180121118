// Pieces the audio and video commands share: the stream read whole, the choice of sound tracks,
// their decoding with the reasons on stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/report.h"
#include "formats/picture.h"
#include "media/limits.h"
#include "stream/sound.h"
#include "stream/stream_timing.h"

namespace lanternfish {

// Streams are read whole; longer files are refused.
constexpr uint64_t kMaxStreamFileLength = kMaxMediaFileLength;

// True when the file begins with a chunk a stream begins with, read from its first four bytes,
// so that only streams are read whole.
bool FileStartsLikeStream(const std::string& path);
// Reads the stream; prints the reason and returns false when it cannot.
bool ReadStreamFile(const std::string& path, FileImage& image, Report& report);

// Which sound tracks a command takes: the default one, the one of a channel, or all.
struct TrackChoice {
  bool all = false;
  bool byChannel = false;
  uint32_t channel = 0;
};

// Decodes the chosen tracks. Each failure and warning goes to report;
// false when a chosen track could not be decoded or none exists.
bool DecodeChosenTracks(const std::string& path, std::span<const uint8_t> data,
                        const StreamContents& contents, const TrackChoice& choice,
                        std::vector<SoundTrack>& sounds, Report& report);

}  // namespace lanternfish
