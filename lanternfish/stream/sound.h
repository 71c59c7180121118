// The sound tracks of a stream: "SNDS" chunks whose "SHDR" subtype describes a track and whose
// "SSMP" subtype carries its samples, told apart by the chunk's channel. Decodes signed
// big-endian PCM ("NONE", 8 or 16 bits) and the 2:1 square-delta code ("SDX2") to 16-bit samples
// through the sound codings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/sound_coding.h"

namespace lanternfish {

// One stream tick is 184 sample frames at 44,100 Hz (about 1/239.674 s).
constexpr int64_t kTickSampleFrames = 184;
constexpr int64_t kTickSampleRate = 44100;

enum class SoundCodec { Pcm, Sdx2, Adp4, Unknown };

// A sound track as its header and its data chunks describe it.
struct SoundTrack {
  uint16_t channel = 0;    // the stream channel its chunks carry
  bool hasHeader = false;  // an "SNDS"/"SHDR" chunk was found
  uint64_t headerOffset = 0;
  uint32_t bitsPerSample = 0;  // of a decoded sample (40)
  uint32_t sampleRate = 0;     // (44)
  uint32_t channels = 0;       // (48)
  uint32_t compression = 0;    // four characters (52)
  uint32_t totalSamples = 0;   // over all channels (60)
  uint64_t dataChunks = 0;     // "SSMP" chunks
  uint64_t dataBytes = 0;      // their valid bytes
  uint32_t firstTime = 0;      // time of the first "SSMP" chunk, in ticks
  uint64_t firstDataOffset = 0;

  SoundCodec codec() const;
  // "NONE", "SDX2", ... as stored, unprintable bytes as '?'.
  std::string compressionName() const;
  // Sample frames the data decodes to (a frame holds one sample per channel).
  uint64_t sampleFrames() const;
};

// A film frame chunk ("FILM"/"EZFL" of subtype "FRME") and its presentation time in ticks.
struct FilmFrameTime {
  uint64_t offset = 0;
  uint32_t time = 0;
};

// What a stream holds besides the pictures themselves: its sound tracks in the order they first
// appear, the stream header's clock track, and the frame times.
struct StreamContents {
  std::vector<SoundTrack> tracks;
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
  const SoundTrack* defaultTrack() const;
  const SoundTrack* track(uint32_t channel) const;
};

StreamContents FindStreamContents(std::span<const uint8_t> data);

// Each frame's presentation time in seconds, in frame order, counted from the stream clock's 0:
// the frame chunk times where they increase; where they never do, the film header's scale taken
// as frames per second (kFallbackFramesPerSecond when that is unusable).
constexpr double kFallbackFramesPerSecond = 12.0;
struct FrameTiming {
  std::vector<double> seconds;
  bool fromChunkTimes = true;
  double framesPerSecond = 0;  // the mean rate the times give
};
FrameTiming TimeFrames(const StreamContents& contents);

enum class SoundResult : int {
  Ok = 0,
  NoTrack = 1,       // no sound chunk of that channel
  NoHeader = 2,      // samples but no sound header for their channel
  BadHeader = 3,     // zero or impossible rate, channels or sample size
  Unsupported = 4,   // "ADP4"
  UnknownCodec = 5,  // any other compression
};

// A decoded track: interleaved 16-bit samples, and where they start on the stream clock.
struct DecodedSound {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t startTime = 0;  // ticks
  std::vector<int16_t> samples;
  // Damage met while decoding (counts past their chunk, chunks cut short), one line each with
  // the offset; the samples hold what could be read.
  std::vector<std::string> warnings;
  uint64_t sampleFrames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Decodes the track of the given channel. On a result other than Ok, message says why.
SoundResult DecodeSoundTrack(std::span<const uint8_t> data, const SoundTrack& track,
                             DecodedSound& sound, std::string& message);

// The samples as a 16-bit PCM WAV file; empty when they are too many for its 32-bit sizes.
std::vector<uint8_t> WavFile(const DecodedSound& sound);

}  // namespace lanternfish
