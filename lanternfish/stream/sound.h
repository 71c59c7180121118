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
#include "stream/chunk_walk.h"

namespace lanternfish {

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

// Counts a "SNDS" chunk into the track of its channel: a sound header describes the track (its
// first one only; streams that loop repeat it), sample data adds to its data. False for any other
// chunk.
bool AddSoundChunk(std::vector<SoundTrack>& tracks, const StreamChunk& chunk);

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
