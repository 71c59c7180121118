#include "stream/stream_timing.h"

#include "io/byte_reader.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

constexpr uint32_t kStreamHeader = ChunkId("SHDR");
constexpr uint32_t kFilm = ChunkId("FILM");
constexpr uint32_t kEzFilm = ChunkId("EZFL");
constexpr uint32_t kFilmHeader = ChunkId("FHDR");
constexpr uint32_t kFrame = ChunkId("FRME");
constexpr uint64_t kClockChannelAt = 44;
constexpr uint64_t kFilmScaleAt = 36;
// A film header's scale is taken as frames per second only in this range: the field is not
// reliably set, and a film outside it would not play on the console.
constexpr uint32_t kMinFilmScale = 1;
constexpr uint32_t kMaxFilmScale = 120;

double FilmFramesPerSecond(uint32_t filmScale) {
  return filmScale >= kMinFilmScale && filmScale <= kMaxFilmScale ? filmScale
                                                                  : kFallbackFramesPerSecond;
}

}  // namespace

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
    } else if (AddSoundChunk(contents.tracks, chunk)) {
      continue;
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
  if (increasing) {
    for (size_t i = 0; i < count; ++i) timing.seconds[i] = TickSeconds(contents.frames[i].time);
    timing.framesPerSecond =
        count > 1 ? static_cast<double>(count - 1) / (timing.seconds.back() - timing.seconds[0])
                  : FilmFramesPerSecond(contents.filmScale);
    return timing;
  }
  timing.fromChunkTimes = false;
  timing.framesPerSecond = FilmFramesPerSecond(contents.filmScale);
  const double start = count > 0 ? TickSeconds(contents.frames[0].time) : 0;
  for (size_t i = 0; i < count; ++i) {
    timing.seconds[i] = start + static_cast<double>(i) / timing.framesPerSecond;
  }
  return timing;
}

}  // namespace lanternfish
