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
#include "sound/sound_track.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

enum class SoundCodec { Pcm, Sdx2, Adp4, Unknown };

// A sound track as its header and its data chunks describe it.
struct StreamSoundChannel {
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
bool AddSoundChunk(std::vector<StreamSoundChannel>& tracks, const StreamChunk& chunk);

enum class SoundResult : int {
  Ok = 0,
  NoTrack = 1,       // no sound chunk of that channel
  NoHeader = 2,      // samples but no sound header for their channel
  BadHeader = 3,     // zero or impossible rate, channels or sample size
  Unsupported = 4,   // "ADP4"
  UnknownCodec = 5,  // any other compression
};

// Decodes the track of the given channel, with where it starts on the stream clock. On a result
// other than Ok, message says why.
SoundResult DecodeSoundTrack(std::span<const uint8_t> data, const StreamSoundChannel& track,
                             SoundTrack& sound, std::string& message);

}  // namespace lanternfish
