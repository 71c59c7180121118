/*
 * Walks every chunk of a stream once and sorts what it finds into a StreamContents: the first
 * stream header's clock track, each film frame's offset and time, the scale from the first film
 * header, and sound chunks handed to AddSoundChunk, which builds the tracks. The walk's
 * broken-block count and first broken offset are copied in at the end. The two track lookups then
 * choose among the tracks gathered.
 */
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
// Byte offsets within the stream header and film header chunks at which the clock channel and film
// scale words are read big-endian.
constexpr uint64_t kClockChannelAt = 44;
constexpr uint64_t kFilmScaleAt = 36;

}  // namespace

const StreamSoundChannel* StreamContents::track(uint32_t channel) const {
  for (const StreamSoundChannel& candidate : tracks) {
    if (candidate.channel == channel) return &candidate;
  }
  return nullptr;
}

const StreamSoundChannel* StreamContents::defaultTrack() const {
  if (hasStreamHeader) {
    const StreamSoundChannel* clock = track(clockChannel);
    // The clock track wins only when it has data chunks; a clock channel naming no track, or one
    // without data, falls through to the searches below.
    if (clock != nullptr && clock->dataChunks > 0) return clock;
  }
  // A track with sound to give first; then one whose header is missing, to say so.
  for (const StreamSoundChannel& candidate : tracks) {
    if (candidate.hasHeader && candidate.dataChunks > 0) return &candidate;
  }
  for (const StreamSoundChannel& candidate : tracks) {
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
    // Only the first stream header sets the clock channel; a later one skips this branch and goes
    // on to the tests below.
    if (chunk.id == kStreamHeader && !contents.hasStreamHeader) {
      contents.hasStreamHeader = true;
      contents.clockChannel = bytes.be32At(kClockChannelAt);
    } else if ((chunk.id == kFilm || chunk.id == kEzFilm) && chunk.subtype == kFrame) {
      contents.frames.push_back({chunk.offset, chunk.time});
    } else if ((chunk.id == kFilm || chunk.id == kEzFilm) && chunk.subtype == kFilmHeader) {
      // The scale comes from the first film header only, while each later one just sets the flag
      // again.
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

}  // namespace lanternfish
