/*
 * Gathers a stream's "SNDS" chunks into one record per channel, then decodes one channel's
 * samples. AddSoundChunk is fed each chunk of a walk in turn. It takes the format fields from a
 * track's header and adds each sample chunk to the track's chunk count and byte total.
 * DecodeSoundTrack checks that record, then walks the whole stream again. It decodes the matching
 * sample chunks in stream order through one Sdx2Decoder, so decoder state carries across chunks.
 */
#include "stream/sound.h"

#include <algorithm>
#include <cstdio>

#include "io/byte_reader.h"
#include "sound/sound_coding.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

constexpr uint32_t kSounds = ChunkId("SNDS");
constexpr uint32_t kSoundHeader = ChunkId("SHDR");
constexpr uint32_t kSoundSamples = ChunkId("SSMP");

// Sound header fields, from the chunk's first byte.
constexpr uint64_t kBitsAt = 40;
constexpr uint64_t kRateAt = 44;
constexpr uint64_t kChannelsAt = 48;
constexpr uint64_t kCompressionAt = 52;
constexpr uint64_t kTotalSamplesAt = 60;
// A sample chunk: the valid byte count, then the bytes.
constexpr uint64_t kValidCountAt = 20;
constexpr uint64_t kSampleDataAt = 24;

// Sound slower or faster than this or with more channels than this is not a 3DO sound track.
constexpr uint32_t kMinSampleRate = 1000;
constexpr uint32_t kMaxSampleRate = 192000;

// Linear search by channel. When no track matches, a new one is appended with only its channel
// set, so a sample chunk can create a track before any header has been seen.
StreamSoundChannel& TrackOf(std::vector<StreamSoundChannel>& tracks, uint16_t channel) {
  for (StreamSoundChannel& track : tracks) {
    if (track.channel == channel) return track;
  }
  tracks.push_back(StreamSoundChannel{});
  tracks.back().channel = channel;
  return tracks.back();
}

std::string Hex(uint64_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
  return text;
}

}  // namespace

SoundCodec StreamSoundChannel::codec() const {
  if (compression == ChunkId("NONE")) return SoundCodec::Pcm;
  if (compression == ChunkId("SDX2")) return SoundCodec::Sdx2;
  if (compression == ChunkId("ADP4")) return SoundCodec::Adp4;
  return SoundCodec::Unknown;
}

std::string StreamSoundChannel::compressionName() const {
  std::string name;
  // Takes the most significant byte first, one character per byte.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((compression >> shift) & 0xFFu);
    name += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return name;
}

uint64_t StreamSoundChannel::sampleFrames() const {
  // Also keeps the divisions below from dividing by zero.
  if (channels == 0 || channels > kMaxSoundChannels) return 0;
  switch (codec()) {
    case SoundCodec::Sdx2:
      return dataBytes / channels;
    case SoundCodec::Pcm:
      // A 16-bit sample takes two bytes. For example, 4000 data bytes of 16-bit stereo give 4000 /
      // 2 / 2 = 1000 frames.
      return bitsPerSample == 8 ? dataBytes / channels : dataBytes / 2 / channels;
    default:
      return 0;
  }
}

bool AddSoundChunk(std::vector<StreamSoundChannel>& tracks, const StreamChunk& chunk) {
  if (chunk.id != kSounds || (chunk.subtype != kSoundHeader && chunk.subtype != kSoundSamples)) {
    return false;
  }
  const ByteReader bytes(chunk.bytes);
  StreamSoundChannel& track = TrackOf(tracks, chunk.channel);
  if (chunk.subtype == kSoundHeader) {
    // Later headers leave the fields from the first one untouched.
    if (track.hasHeader) return true;
    track.hasHeader = true;
    track.headerOffset = chunk.offset;
    track.bitsPerSample = bytes.be32At(kBitsAt);
    track.sampleRate = bytes.be32At(kRateAt);
    track.channels = bytes.be32At(kChannelsAt);
    track.compression = bytes.be32At(kCompressionAt);
    track.totalSamples = bytes.be32At(kTotalSamplesAt);
    return true;
  }
  // Only the first sample chunk of the track sets its start time and offset.
  if (track.dataChunks == 0) {
    track.firstTime = chunk.time;
    track.firstDataOffset = chunk.offset;
  }
  ++track.dataChunks;
  // Bytes actually present after the 24-byte prefix. The declared valid count is clipped to these:
  // a 1024-byte chunk that claims 2000 valid bytes adds 1000.
  const uint64_t present =
      chunk.bytes.size() > kSampleDataAt ? chunk.bytes.size() - kSampleDataAt : 0;
  track.dataBytes += std::min<uint64_t>(bytes.be32At(kValidCountAt), present);
  return true;
}

SoundResult DecodeSoundTrack(std::span<const uint8_t> data, const StreamSoundChannel& track,
                             SoundTrack& sound, std::string& message) {
  // Cleared first, so any failure below returns an empty track.
  sound = SoundTrack{};
  const std::string where = "sound track " + std::to_string(track.channel);
  if (track.dataChunks == 0) {
    message = where + ": no sound data";
    return SoundResult::NoTrack;
  }
  if (!track.hasHeader) {
    message = where + ": no sound header before its data at " + Hex(track.firstDataOffset);
    return SoundResult::NoHeader;
  }
  const SoundCodec codec = track.codec();
  if (codec == SoundCodec::Adp4) {
    message = where + ": ADP4 compression is not supported";
    return SoundResult::Unsupported;
  }
  if (codec == SoundCodec::Unknown) {
    message = where + ": unknown compression \"" + track.compressionName() +
              "\" in the header at " + Hex(track.headerOffset);
    return SoundResult::UnknownCodec;
  }
  // Besides rejecting impossible headers, this guarantees channels is at least 1 for the
  // frame-size modulo below.
  if (track.sampleRate < kMinSampleRate || track.sampleRate > kMaxSampleRate ||
      track.channels == 0 || track.channels > kMaxSoundChannels ||
      (codec == SoundCodec::Pcm && track.bitsPerSample != 8 && track.bitsPerSample != 16)) {
    message = where + ": the header at " + Hex(track.headerOffset) + " gives " +
              std::to_string(track.sampleRate) + " Hz, " + std::to_string(track.channels) +
              " channels, " + std::to_string(track.bitsPerSample) + " bits per sample";
    return SoundResult::BadHeader;
  }

  sound.sampleRate = track.sampleRate;
  sound.channels = track.channels;
  sound.startTime = track.firstTime;
  // Only a capacity hint: frames times channels is the expected sample count.
  sound.samples.reserve(static_cast<size_t>(track.sampleFrames() * track.channels));
  // Bytes alternate between the channels from each chunk's start; each channel's previous
  // sample carries over from chunk to chunk.
  Sdx2Decoder sdx2(track.channels);
  const uint32_t channels = track.channels;

  ChunkWalk walk(data);
  StreamChunk chunk;
  // Chunks of other channels and other subtypes are skipped, but every chunk of the stream is
  // walked.
  while (walk.next(chunk)) {
    if (chunk.id != kSounds || chunk.subtype != kSoundSamples || chunk.channel != track.channel) {
      continue;
    }
    const ByteReader bytes(chunk.bytes);
    const uint32_t valid = bytes.be32At(kValidCountAt);
    // Room comes from the chunk's declared size, while payload is bounded by the bytes the file
    // holds. The first warning is for a count beyond the chunk, the second for a file that ends
    // early.
    const uint64_t room = chunk.size >= kSampleDataAt ? chunk.size - kSampleDataAt : 0;
    const std::span<const uint8_t> payload = bytes.sub(kSampleDataAt, valid);
    if (valid > room) {
      sound.warnings.push_back(where + ": the valid count " + std::to_string(valid) + " at " +
                               Hex(chunk.offset) + " runs past its chunk");
    } else if (payload.size() < valid) {
      sound.warnings.push_back(where + ": the chunk at " + Hex(chunk.offset) +
                               " is cut short by the end of the file");
    }
    // Each chunk holds whole sample frames; a stray byte at its end would shift the channels.
    const size_t frameBytes =
        channels * (codec == SoundCodec::Pcm && track.bitsPerSample == 16 ? 2 : 1);
    // Trims to whole frames. With 16-bit stereo, frameBytes is 4, so a 1023-byte payload decodes
    // 1020 bytes.
    const std::span<const uint8_t> samples =
        payload.first(payload.size() - payload.size() % frameBytes);
    if (codec == SoundCodec::Sdx2) {
      // Decodes each chunk as its own run: the bytes alternate between channels from the chunk's
      // first byte.
      sdx2.decode(samples, sound.samples);
    } else if (track.bitsPerSample == 16) {
      DecodePcm16(samples, ByteOrder::BigEndian, sound.samples);
    } else {
      DecodePcm8(samples, sound.samples);
    }
  }
  // Ok even when warnings were recorded; the bytes of short or overlong chunks that were present
  // are still decoded.
  return SoundResult::Ok;
}

}  // namespace lanternfish
