#include "stream/sound.h"

#include <algorithm>
#include <cstdio>

#include "formats/byte_reader.h"
#include "sound/sound_coding.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

constexpr uint32_t kSounds = ChunkId("SNDS");
constexpr uint32_t kSoundHeader = ChunkId("SHDR");
constexpr uint32_t kSoundSamples = ChunkId("SSMP");
constexpr uint32_t kStreamHeader = ChunkId("SHDR");
constexpr uint32_t kFilm = ChunkId("FILM");
constexpr uint32_t kEzFilm = ChunkId("EZFL");
constexpr uint32_t kFilmHeader = ChunkId("FHDR");
constexpr uint32_t kFrame = ChunkId("FRME");

// Sound header fields, from the chunk's first byte.
constexpr uint64_t kBitsAt = 40;
constexpr uint64_t kRateAt = 44;
constexpr uint64_t kChannelsAt = 48;
constexpr uint64_t kCompressionAt = 52;
constexpr uint64_t kTotalSamplesAt = 60;
// A sample chunk: the valid byte count, then the bytes.
constexpr uint64_t kValidCountAt = 20;
constexpr uint64_t kSampleDataAt = 24;
constexpr uint64_t kClockChannelAt = 44;
constexpr uint64_t kFilmScaleAt = 36;

// Sound slower or faster than this or with more channels than this is not a 3DO sound track.
constexpr uint32_t kMinSampleRate = 1000;
constexpr uint32_t kMaxSampleRate = 192000;

SoundTrack& TrackOf(std::vector<SoundTrack>& tracks, uint16_t channel) {
  for (SoundTrack& track : tracks) {
    if (track.channel == channel) return track;
  }
  tracks.push_back(SoundTrack{});
  tracks.back().channel = channel;
  return tracks.back();
}

std::string Hex(uint64_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
  return text;
}

}  // namespace

SoundCodec SoundTrack::codec() const {
  if (compression == ChunkId("NONE")) return SoundCodec::Pcm;
  if (compression == ChunkId("SDX2")) return SoundCodec::Sdx2;
  if (compression == ChunkId("ADP4")) return SoundCodec::Adp4;
  return SoundCodec::Unknown;
}

std::string SoundTrack::compressionName() const {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((compression >> shift) & 0xFFu);
    name += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return name;
}

uint64_t SoundTrack::sampleFrames() const {
  if (channels == 0 || channels > kMaxSoundChannels) return 0;
  switch (codec()) {
    case SoundCodec::Sdx2:
      return dataBytes / channels;
    case SoundCodec::Pcm:
      return bitsPerSample == 8 ? dataBytes / channels : dataBytes / 2 / channels;
    default:
      return 0;
  }
}

const SoundTrack* StreamContents::track(uint32_t channel) const {
  for (const SoundTrack& candidate : tracks) {
    if (candidate.channel == channel) return &candidate;
  }
  return nullptr;
}

const SoundTrack* StreamContents::defaultTrack() const {
  if (hasStreamHeader) {
    const SoundTrack* clock = track(clockChannel);
    if (clock != nullptr && clock->dataChunks > 0) return clock;
  }
  // A track with sound to give first; then one whose header is missing, to say so.
  for (const SoundTrack& candidate : tracks) {
    if (candidate.hasHeader && candidate.dataChunks > 0) return &candidate;
  }
  for (const SoundTrack& candidate : tracks) {
    if (candidate.dataChunks > 0) return &candidate;
  }
  return tracks.empty() ? nullptr : &tracks.front();
}

StreamContents FindStreamContents(std::span<const uint8_t> data) {
  StreamContents contents;
  ChunkWalk walk(data);
  contents.blockSize = walk.blockSize();
  StreamChunk chunk;
  while (walk.next(chunk)) {
    const ByteReader bytes(chunk.bytes);
    if (chunk.id == kStreamHeader && !contents.hasStreamHeader) {
      contents.hasStreamHeader = true;
      contents.clockChannel = bytes.be32At(kClockChannelAt);
    } else if ((chunk.id == kFilm || chunk.id == kEzFilm) && chunk.subtype == kFrame) {
      contents.frames.push_back({chunk.offset, chunk.time});
    } else if ((chunk.id == kFilm || chunk.id == kEzFilm) && chunk.subtype == kFilmHeader) {
      if (!contents.hasFilmHeader) contents.filmScale = bytes.be32At(kFilmScaleAt);
      contents.hasFilmHeader = true;
    } else if (chunk.id == kSounds && chunk.subtype == kSoundHeader) {
      SoundTrack& track = TrackOf(contents.tracks, chunk.channel);
      // A track's first header describes it; a repeated one (streams that loop) changes nothing.
      if (track.hasHeader) continue;
      track.hasHeader = true;
      track.headerOffset = chunk.offset;
      track.bitsPerSample = bytes.be32At(kBitsAt);
      track.sampleRate = bytes.be32At(kRateAt);
      track.channels = bytes.be32At(kChannelsAt);
      track.compression = bytes.be32At(kCompressionAt);
      track.totalSamples = bytes.be32At(kTotalSamplesAt);
    } else if (chunk.id == kSounds && chunk.subtype == kSoundSamples) {
      SoundTrack& track = TrackOf(contents.tracks, chunk.channel);
      if (track.dataChunks == 0) {
        track.firstTime = chunk.time;
        track.firstDataOffset = chunk.offset;
      }
      ++track.dataChunks;
      const uint64_t present =
          chunk.bytes.size() > kSampleDataAt ? chunk.bytes.size() - kSampleDataAt : 0;
      track.dataBytes += std::min<uint64_t>(bytes.be32At(kValidCountAt), present);
    }
  }
  contents.brokenBlocks = walk.brokenBlocks();
  contents.firstBrokenOffset = walk.firstBrokenOffset();
  return contents;
}

FrameTiming TimeFrames(const StreamContents& contents) {
  FrameTiming timing;
  const size_t count = contents.frames.size();
  timing.seconds.resize(count);
  bool increasing = true;
  for (size_t i = 1; i < count; ++i) {
    if (contents.frames[i].time <= contents.frames[i - 1].time) increasing = false;
  }
  constexpr double kTick = static_cast<double>(kTickSampleFrames) / kTickSampleRate;
  if (increasing) {
    for (size_t i = 0; i < count; ++i) timing.seconds[i] = contents.frames[i].time * kTick;
    timing.framesPerSecond =
        count > 1
            ? static_cast<double>(count - 1) / (timing.seconds.back() - timing.seconds[0])
            : (contents.filmScale >= 1 && contents.filmScale <= 120 ? contents.filmScale
                                                                    : kFallbackFramesPerSecond);
    return timing;
  }
  timing.fromChunkTimes = false;
  timing.framesPerSecond = contents.filmScale >= 1 && contents.filmScale <= 120
                               ? contents.filmScale
                               : kFallbackFramesPerSecond;
  const double start = count > 0 ? contents.frames[0].time * kTick : 0;
  for (size_t i = 0; i < count; ++i) {
    timing.seconds[i] = start + static_cast<double>(i) / timing.framesPerSecond;
  }
  return timing;
}

SoundResult DecodeSoundTrack(std::span<const uint8_t> data, const SoundTrack& track,
                             DecodedSound& sound, std::string& message) {
  sound = DecodedSound{};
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
  sound.samples.reserve(static_cast<size_t>(track.sampleFrames() * track.channels));
  // Bytes alternate between the channels from each chunk's start; each channel's previous
  // sample carries over from chunk to chunk.
  Sdx2Decoder sdx2(track.channels);
  const uint32_t channels = track.channels;

  ChunkWalk walk(data);
  StreamChunk chunk;
  while (walk.next(chunk)) {
    if (chunk.id != kSounds || chunk.subtype != kSoundSamples || chunk.channel != track.channel) {
      continue;
    }
    const ByteReader bytes(chunk.bytes);
    const uint32_t valid = bytes.be32At(kValidCountAt);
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
    const std::span<const uint8_t> samples =
        payload.first(payload.size() - payload.size() % frameBytes);
    if (codec == SoundCodec::Sdx2) {
      sdx2.decode(samples, sound.samples);
    } else if (track.bitsPerSample == 16) {
      DecodePcm16(samples, ByteOrder::BigEndian, sound.samples);
    } else {
      DecodePcm8(samples, sound.samples);
    }
  }
  return SoundResult::Ok;
}

std::vector<uint8_t> WavFile(const DecodedSound& sound) {
  return WavFile(sound.sampleRate, sound.channels, sound.samples);
}

}  // namespace lanternfish
