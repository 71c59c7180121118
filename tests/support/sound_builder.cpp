/*
 * Builds sound and movie stream data in memory: SDX2 coding and PCM, sound header and sample
 * chunks, stream headers, patterned Cinepak frames, test tones and whole movies. BuildMovie
 * collects the header chunks in a fixed order. It then encodes each track and slices it into
 * sample chunks, and merges those with the film frames by tick. Finally it either concatenates
 * everything or hands the list to Weave, which pads chunks to block boundaries. EncodeSdx2 and
 * DecodeSdx2 apply the same per-channel running-value rule, so decoding reproduces exactly the
 * values the encoder assumed.
 */
#include "support/sound_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace support::sound {

using streams::Append;
using streams::AppendBE16;
using streams::AppendBE32;
using streams::AppendId;
using streams::PutBE32;

namespace {

// The squared value keeps the code's sign: code 5 gives 50, code -5 gives -50, code 127 gives
// 32258.
int32_t Square(int code) {
  return 2 * code * std::abs(code);
}

// Needed because an odd code adds to the previous value and can overshoot, e.g. 32000 +
// Square(127) = 64258 clamps to 32767.
int32_t Clamp16(int32_t value) {
  return std::clamp(value, -32768, 32767);
}

}  // namespace

Bytes EncodeSdx2(const std::vector<int16_t>& samples, int channels) {
  Bytes codes;
  codes.reserve(samples.size());
  // One running value per channel, all starting at zero, as the decoder starts.
  std::vector<int32_t> previous(static_cast<size_t>(channels), 0);
  size_t ch = 0;
  for (const int16_t sample : samples) {
    int bestCode = 0;
    int32_t bestError = INT32_MAX;
    // The codes near the square root of the sample (even) and of the step from the previous one
    // (odd) are the only ones that can come closest.
    const auto root = [](int32_t value) {
      // Inverts Square: half the magnitude is square-rooted and rounded, then the sign is
      // restored; for 50 this gives 5.
      const double r = std::sqrt(std::abs(value) / 2.0);
      return static_cast<int>(std::lround(value < 0 ? -r : r));
    };
    // Example: sample 200 after a previous value of 150 gives nearEven 10 (Square is exactly 200)
    // and nearOdd root(50) = 5.
    const int nearEven = root(sample);
    const int nearOdd = root(sample - previous[ch]);
    for (const int centre : {nearEven, nearOdd}) {
      // Three codes on each side of the centre absorb rounding and clamping, and the bounds keep
      // every candidate within the signed byte range; overlapping windows only retest codes, which
      // cannot change the choice.
      for (int code = std::max(centre - 3, -128); code <= std::min(centre + 3, 127); ++code) {
        const int32_t value =
            (code & 1) != 0 ? Clamp16(previous[ch] + Square(code)) : Clamp16(Square(code));
        const int32_t error = std::abs(value - sample);
        // Ties go to the even code: an exact square is always stored as one.
        if (error < bestError || (error == bestError && (code & 1) == 0 && (bestCode & 1) != 0)) {
          bestError = error;
          bestCode = code;
        }
      }
    }
    // The running value follows what the decoder will reconstruct from the chosen code, not the
    // input sample, so encoder and decoder stay in step.
    previous[ch] =
        (bestCode & 1) != 0 ? Clamp16(previous[ch] + Square(bestCode)) : Clamp16(Square(bestCode));
    // The signed code is stored as its byte, e.g. -3 becomes 0xFD.
    codes.push_back(static_cast<uint8_t>(static_cast<int8_t>(bestCode)));
    // Samples are interleaved, so with two channels the running values are used in turn: channel
    // 0, 1, 0, 1.
    ch = (ch + 1) % static_cast<size_t>(channels);
  }
  return codes;
}

std::vector<int16_t> DecodeSdx2(const Bytes& codes, int channels) {
  std::vector<int16_t> samples;
  std::vector<int32_t> previous(static_cast<size_t>(channels), 0);
  size_t ch = 0;
  for (const uint8_t byte : codes) {
    // The byte is read as signed before its parity and square are taken.
    const int code = static_cast<int8_t>(byte);
    previous[ch] = (code & 1) != 0 ? Clamp16(previous[ch] + Square(code)) : Clamp16(Square(code));
    samples.push_back(static_cast<int16_t>(previous[ch]));
    ch = (ch + 1) % static_cast<size_t>(channels);
  }
  return samples;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes bytes;
  // Each sample's two's-complement bits are written high byte first.
  for (const int16_t sample : samples) AppendBE16(bytes, static_cast<uint16_t>(sample));
  return bytes;
}

Bytes Pcm8(const std::vector<int16_t>& samples) {
  Bytes bytes;
  // Only the high byte remains: -1 becomes 0xFF and 256 becomes 0x01.
  for (const int16_t sample : samples) bytes.push_back(static_cast<uint8_t>(sample >> 8));
  return bytes;
}

Bytes SoundHeaderChunk(uint16_t channel, uint32_t rate, uint32_t channels, const char* compression,
                       uint32_t bits, uint32_t totalSamples, uint32_t time) {
  // StreamChunk zero-fills the 64 bytes, so every field not written below reads as zero.
  Bytes chunk = streams::StreamChunk("SNDS", 64, "SHDR");
  PutBE32(chunk, 8, time);       // time
  PutBE32(chunk, 12, channel);   // channel
  PutBE32(chunk, 20, 0);         // header version
  PutBE32(chunk, 40, bits);      // bits per decoded sample
  PutBE32(chunk, 44, rate);      // sample rate
  PutBE32(chunk, 48, channels);  // channels
  std::memcpy(chunk.data() + 52, compression, 4);
  // SDX2 stores one byte per 16-bit sample, hence ratio 2; any other compression writes 1.
  PutBE32(chunk, 56, std::strncmp(compression, "SDX2", 4) == 0 ? 2 : 1);  // compression ratio
  PutBE32(chunk, 60, totalSamples);  // samples over all channels
  return chunk;
}

Bytes SoundDataChunk(uint16_t channel, uint32_t time, const Bytes& payload, int64_t validCount,
                     size_t staleBytes) {
  const size_t body = payload.size() + staleBytes;
  // The chunk size is rounded up to a multiple of 4: a 10-byte payload with no stale bytes gives
  // 24 + 10 = 34, rounded to 36.
  const auto size = static_cast<uint32_t>((24 + body + 3) & ~size_t{3});
  Bytes chunk = streams::StreamChunk("SNDS", size, "SSMP");
  PutBE32(chunk, 8, time);
  PutBE32(chunk, 12, channel);
  // A negative validCount writes the payload size; any other count is written as given, so a test
  // can make it disagree with the payload.
  PutBE32(
      chunk, 20,
      validCount < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(validCount));
  std::memcpy(chunk.data() + 24, payload.data(), payload.size());
  // Stale bytes: what an earlier chunk left in the tool's buffer.
  for (size_t i = 24 + payload.size(); i < chunk.size(); ++i)
    chunk[i] = static_cast<uint8_t>(i * 7);
  return chunk;
}

Bytes StreamHeaderChunk(uint32_t blockSize, uint32_t clockChannel) {
  // A zeroed 96-byte chunk in which only the version, block size, buffer count and clock channel
  // are set.
  Bytes chunk = streams::StreamChunk("SHDR", 96);
  PutBE32(chunk, 20, 2);  // header version
  PutBE32(chunk, 24, blockSize);
  PutBE32(chunk, 28, 4);  // buffers
  PutBE32(chunk, 44, clockChannel);
  return chunk;
}

Bytes PatternFrame(int width, int height, int t) {
  Bytes codebook;
  for (int i = 0; i < 256; ++i) {
    // Each of the 256 entries holds four luma bytes 6 apart from a base in 24..223, then two
    // signed chroma bytes (-60..59 and -49..50); the base moves by 3 per frame.
    const int base = 24 + (i * 7 + t * 3) % 200;
    for (int k = 0; k < 4; ++k) codebook.push_back(static_cast<uint8_t>(base + k * 6));
    codebook.push_back(static_cast<uint8_t>(static_cast<int8_t>((i * 5) % 120 - 60)));
    codebook.push_back(static_cast<uint8_t>(static_cast<int8_t>(50 - (i * 3 + t) % 100)));
  }
  Bytes vectors;
  // One codebook index per 4x4 block, row by row; pixels beyond a multiple of 4 get no block.
  for (int by = 0; by < height / 4; ++by) {
    for (int bx = 0; bx < width / 4; ++bx) {
      vectors.push_back(
          static_cast<uint8_t>((bx * 3 + by * 5 + t * 2 + ((bx + t) / 8) * 17) & 255));
    }
  }
  // 0x2200 carries the 1536-byte codebook (256 entries of 6 bytes) and 0x3200 the block indices,
  // both inside a single strip.
  return streams::OneStripFrame(
      static_cast<uint16_t>(width), static_cast<uint16_t>(height),
      {streams::CinepakChunk(0x2200, codebook), streams::CinepakChunk(0x3200, vectors)});
}

std::vector<int16_t> ToneSamples(uint32_t rate, int channels, double seconds, double hz) {
  // The frame count is truncated: 1.5 s at 22050 Hz gives 33075 frames, each holding one sample
  // per channel.
  const auto frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> samples;
  samples.reserve(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const double time = static_cast<double>(i) / rate;
    for (int ch = 0; ch < channels; ++ch) {
      // Channel ch has base pitch hz * (1 + 0.5 * ch), 330 and 495 for stereo at 330, plus an
      // offset of up to 60 that varies with sin(time).
      const double pitch = hz * (1 + ch * 0.5) + 60 * std::sin(time);
      // The level stays between 3000 and 15000, well inside the int16 range.
      const double level = 9000 + 6000 * std::sin(time * 3 + ch);
      samples.push_back(
          static_cast<int16_t>(std::lround(level * std::sin(2 * std::numbers::pi * pitch * time))));
    }
  }
  return samples;
}

Bytes Weave(const std::vector<Bytes>& chunks, uint32_t blockSize) {
  Bytes woven;
  for (const Bytes& chunk : chunks) {
    // left is the room remaining in the current block; on a block boundary it equals blockSize,
    // and no filler is written there.
    const size_t left = blockSize - woven.size() % blockSize;
    // Example: with 32768-byte blocks and 32760 bytes woven, left is 8, so a 100-byte chunk is
    // preceded by an 8-byte FILL chunk; a chunk longer than a whole block is appended at a
    // boundary and runs across blocks.
    if (chunk.size() > left && left < blockSize) {
      if (left == 4) {
        // Four bytes cannot hold both an id and a size, so only the id is written.
        AppendId(woven, "FILL");
      } else {
        Append(woven, streams::StreamChunk("FILL", static_cast<uint32_t>(left)));
      }
    }
    Append(woven, chunk);
  }
  return woven;
}

Bytes BuildMovie(const MovieRecipe& recipe) {
  std::vector<Bytes> chunks;
  if (recipe.control) chunks.push_back(streams::StreamChunk("CTRL", 32, "SYNC"));
  if (recipe.streamHeader) {
    chunks.push_back(
        StreamHeaderChunk(recipe.blockSize == 0 ? 32768 : recipe.blockSize, recipe.clockChannel));
  }
  if (recipe.frameCount > 0) {
    Bytes header = streams::FilmHeaderChunk(static_cast<uint32_t>(recipe.width),
                                            static_cast<uint32_t>(recipe.height),
                                            static_cast<uint32_t>(recipe.frameCount));
    // FilmHeaderChunk leaves offset 36 zero, so the film scale is written here.
    PutBE32(header, 36, recipe.filmScale);
    chunks.push_back(header);
  }
  for (const TrackRecipe& track : recipe.tracks) {
    chunks.push_back(SoundHeaderChunk(track.channel, track.rate,
                                      static_cast<uint32_t>(track.channels), track.compression,
                                      track.bits, static_cast<uint32_t>(track.samples.size())));
  }
  // Frames and sound data in time order; at equal times the sound goes first, as the weaver
  // puts the clock's data ahead.
  struct Timed {
    uint32_t time;
    int order;
    Bytes chunk;
  };
  std::vector<Timed> timed;
  for (int i = 0; i < recipe.frameCount; ++i) {
    // Frame i starts at firstFrameTime + i * ticksPerFrame: with 20 ticks per frame, frame 3 is at
    // tick 60.
    const uint32_t time = recipe.firstFrameTime + static_cast<uint32_t>(i) * recipe.ticksPerFrame;
    Bytes frame =
        streams::FrameChunk(PatternFrame(recipe.width, recipe.height, i), recipe.ticksPerFrame);
    // FrameChunk leaves the time field at 8 as zero.
    PutBE32(frame, 8, time);
    timed.push_back({time, 1, std::move(frame)});
  }
  for (const TrackRecipe& track : recipe.tracks) {
    const size_t step =
        static_cast<size_t>(track.chunkFrames) * static_cast<size_t>(track.channels);
    const bool sdx2 = std::strncmp(track.compression, "SDX2", 4) == 0;
    const Bytes coded = sdx2 ? EncodeSdx2(track.samples, track.channels)
                             : (track.bits == 8 ? Pcm8(track.samples) : Pcm16(track.samples));
    // This gives 1 for SDX2 and 8-bit PCM and 2 for 16-bit PCM; the max avoids dividing by zero
    // for an empty track.
    const size_t bytesPerSample = coded.size() / std::max<size_t>(track.samples.size(), 1);
    for (size_t first = 0; first < track.samples.size(); first += step) {
      // The last chunk takes whatever remains, which can be fewer than step.
      const size_t count = std::min(step, track.samples.size() - first);
      const Bytes payload(
          coded.begin() + static_cast<std::ptrdiff_t>(first * bytesPerSample),
          coded.begin() + static_cast<std::ptrdiff_t>((first + count) * bytesPerSample));
      // Ticks from the sample frames before this chunk, at 184 frames of 44,100 Hz per tick.
      const double seconds =
          static_cast<double>(first / static_cast<size_t>(track.channels)) / track.rate;
      // Example at 22050 Hz stereo: the second chunk starts at sample 4096, i.e. 2048 frames or
      // about 0.0929 s, and 0.0929 x 44100 / 184 ≈ 22.26 floors to 22 ticks after startTime.
      const auto time =
          track.startTime + static_cast<uint32_t>(std::floor(seconds * 44100.0 / 184.0));
      timed.push_back({time, 0, SoundDataChunk(track.channel, time, payload)});
    }
  }
  // stable_sort keeps insertion order among entries with equal time and order, so each track's
  // chunks stay in sequence and tracks stay in recipe order.
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  for (Timed& entry : timed) chunks.push_back(std::move(entry.chunk));
  // A block size of 0 means the chunks are simply concatenated.
  if (recipe.blockSize > 0) return Weave(chunks, recipe.blockSize);
  Bytes stream;
  for (const Bytes& chunk : chunks) Append(stream, chunk);
  return stream;
}

MovieRecipe DemoMovie() {
  MovieRecipe movie;
  movie.width = 160;
  movie.height = 120;
  movie.frameCount = 48;  // 4 seconds at 12 frames a second
  movie.ticksPerFrame = 20;
  movie.streamHeader = true;
  movie.blockSize = 32768;
  TrackRecipe track;
  track.rate = 22050;
  track.channels = 2;
  // 4 s at 22050 Hz stereo is 88200 frames or 176400 interleaved samples, matching the 960 ticks
  // of pictures.
  track.samples = ToneSamples(track.rate, track.channels, 4.0, 330.0);
  movie.tracks.push_back(std::move(track));
  return movie;
}

}  // namespace support::sound
