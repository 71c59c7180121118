// Streams with sound built in memory: the "SNDS" header and sample chunks, an "SDX2" encoder and
// big-endian PCM, the stream header, simple colour Cinepak frames, and whole movies whose chunks
// are ordered by time and, when asked, woven into blocks padded with "FILL" as the weaver does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/stream_builder.h"

namespace support::sound {

using streams::Bytes;

// "SDX2" codes for interleaved samples: an even code where the sample is a square 2 x c x |c|
// exactly, otherwise the odd delta from the channel's previous sample that comes closest (or the
// nearest even code when that is closer). The channels alternate from the first byte.
Bytes EncodeSdx2(const std::vector<int16_t>& samples, int channels);
// What the codes decode to, as the decoder's rules give it (for checking the encoder's error).
std::vector<int16_t> DecodeSdx2(const Bytes& codes, int channels);
// Signed big-endian 16-bit and 8-bit PCM ("NONE").
Bytes Pcm16(const std::vector<int16_t>& samples);
Bytes Pcm8(const std::vector<int16_t>& samples);  // the high byte of each sample

// The "SNDS"/"SHDR" chunk (64 bytes).
Bytes SoundHeaderChunk(uint16_t channel, uint32_t rate, uint32_t channels,
                       const char* compression = "SDX2", uint32_t bits = 16,
                       uint32_t totalSamples = 0, uint32_t time = 0);
// An "SNDS"/"SSMP" chunk: the valid count at 20 (the payload's size unless given), the payload
// from 24, then stale bytes (as the SDK tool leaves in a last chunk written at full size).
Bytes SoundDataChunk(uint16_t channel, uint32_t time, const Bytes& payload, int64_t validCount = -1,
                     size_t staleBytes = 0);
// The stream header: block size at 24, clock channel at 44.
Bytes StreamHeaderChunk(uint32_t blockSize, uint32_t clockChannel = 0);

// A Cinepak key frame of one strip painted by the colour V1 codebook alone: each 4x4 block of
// frame t gets a codebook colour that drifts with its place and with t. Sides multiples of 4.
Bytes PatternFrame(int width, int height, int t);

// Stereo or mono test sound: a tone of the given frequency per channel plus a slow sweep.
std::vector<int16_t> ToneSamples(uint32_t rate, int channels, double seconds, double hz = 440.0);

struct TrackRecipe {
  uint16_t channel = 0;
  uint32_t rate = 22050;
  int channels = 2;
  const char* compression = "SDX2";  // "SDX2" or "NONE"
  uint32_t bits = 16;                // of "NONE"
  std::vector<int16_t> samples;      // interleaved
  uint32_t startTime = 0;            // ticks of the first sample chunk
  uint32_t chunkFrames = 2048;       // sample frames per chunk
};

struct MovieRecipe {
  int width = 64;
  int height = 48;
  int frameCount = 12;
  uint32_t firstFrameTime = 0;  // ticks
  uint32_t ticksPerFrame = 20;  // 12 frames a second at 240 ticks
  uint32_t filmScale = 12;
  bool control = true;        // begin with a "CTRL" chunk
  bool streamHeader = false;  // then the stream header
  uint32_t clockChannel = 0;
  uint32_t blockSize = 0;  // weave into blocks of this size with "FILL" (0: no blocks)
  std::vector<TrackRecipe> tracks;
};

// The movie's chunks: control, stream header, film header, sound headers, then frames and sound
// data in time order.
Bytes BuildMovie(const MovieRecipe& recipe);
// Places chunks into blocks: a chunk that does not fit in what is left of a block starts the next
// one, the gap holding a "FILL" chunk, or the bare word "FILL" when 4 bytes are left.
Bytes Weave(const std::vector<Bytes>& chunks, uint32_t blockSize);

// The bundled sample's demo movie: 4 seconds of 160 x 120 pictures with SDX2 stereo sound.
MovieRecipe DemoMovie();

}  // namespace support::sound
