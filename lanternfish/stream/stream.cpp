#include "stream/stream.h"

#include <algorithm>
#include <cstring>

#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

// Every chunk: identifier (0), size with the header included (4), and for film chunks a subtype.
constexpr uint64_t kChunkSizeOffset = 4;
constexpr uint64_t kSubtypeOffset = 16;
// A film header chunk ("FHDR").
constexpr uint64_t kCompressionOffset = 24;
constexpr uint64_t kHeightOffset = 28;
constexpr uint64_t kWidthOffset = 32;
constexpr uint64_t kFrameCountOffset = 40;
// A frame chunk ("FRME").
constexpr uint64_t kPresentationTimeOffset = 8;
constexpr uint64_t kDurationOffset = 20;
constexpr uint64_t kFrameDataSizeOffset = 24;
constexpr size_t kFrameDataOffset = 28;
// The bare film header a file may begin with is a film header chunk without its first 16 bytes:
// "FHDR" takes the place of the subtype.
constexpr size_t kBareHeaderSize = 28;
constexpr size_t kFilmHeaderRead = 256;
// Identifier, size, presentation time, subtype and a film header's height and width.
constexpr size_t kChunkHeadSize = 36;

bool IsFilmChunk(const ByteReader& head) {
  return head.tagAt(0, "FILM") || head.tagAt(0, "EZFL");
}

}  // namespace

bool StartsLikeStream(std::span<const uint8_t> start) {
  const ByteReader head(start);
  for (const char* id : {"CTRL", "FILL", "JOIN", "SHDR", "SNDS", "SANM", "FILM", "EZFL", "FHDR"}) {
    if (head.tagAt(0, id)) return true;
  }
  return false;
}

namespace {

// Reads up to count bytes at offset into buffer; what lies past the end of the file reads as
// zeros. Returns the bytes read.
size_t ReadAt(const StreamState& stream, uint64_t offset, uint8_t* buffer, size_t count) {
  std::memset(buffer, 0, count);
  if (offset >= stream.length) return 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, stream.length - offset));
  if (!stream.source->read(offset, {buffer, wanted})) {
    std::memset(buffer, 0, wanted);
    return 0;
  }
  return wanted;
}

struct ChunkHead {
  uint8_t bytes[kChunkHeadSize];
  ByteReader reader() const { return ByteReader(bytes); }
  uint32_t size() const { return reader().be32At(kChunkSizeOffset); }
  bool subtypeIs(const char* id) const { return reader().tagAt(kSubtypeOffset, id); }
};

ChunkHead ReadChunkHead(const StreamState& stream, uint64_t offset) {
  ChunkHead head{};
  ReadAt(stream, offset, head.bytes, sizeof head.bytes);
  return head;
}

// A new picture and a new decoder for frames of this size. Sizes that cannot be a frame (negative,
// or above kMaxFrameSide) or a decoder that cannot be created leave both as they were.
bool SetFrameSize(StreamState& stream, CurrentPicture& picture, uint32_t heightWord,
                  uint32_t widthWord) {
  const auto height = static_cast<int32_t>(heightWord);
  const auto width = static_cast<int32_t>(widthWord);
  if (height < 0 || width < 0 || height > kMaxFrameSide || width > kMaxFrameSide) return false;
  std::unique_ptr<CinepakDecoder> decoder = CreateCinepakDecoder();
  if (!decoder) return false;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  picture.order = PixelOrder::Display;
  FreeCinepakDecoder(stream.decoder);
  stream.decoder = std::move(decoder);
  return true;
}

// The presentation time of the frame the forward walk of NextFrame meets after the chunk at q;
// none when a film chunk other than a frame, or the end of the file, comes first. An "SHDR" on
// the way shows nothing and is stepped over.
std::optional<uint32_t> NextFrameTime(const StreamState& stream, uint64_t q, uint32_t size) {
  uint64_t position = q + size;
  while (size != 0 && position < stream.length) {
    const ChunkHead head = ReadChunkHead(stream, position);
    const ByteReader fields = head.reader();
    if (IsFilmChunk(fields)) {
      if (!head.subtypeIs("FRME")) return std::nullopt;
      return fields.be32At(kPresentationTimeOffset);
    }
    if (fields.tagAt(kChunkSizeOffset, "FILM")) {
      position += 4;
      continue;
    }
    size = head.size();
    position += size;
  }
  return std::nullopt;
}

// The film chunk at q becomes the current one; a frame in it is decoded into the picture.
NextFrameCode PlayFilmChunk(StreamState& stream, CurrentPicture& picture, uint64_t q) {
  stream.currentPosition = q;
  const uint32_t size = ReadChunkHead(stream, q).size();
  if (size > kFilmChunkLimit) return NextFrameCode::ChunkTooLarge;
  // A chunk that reaches past the end of the file holds the bytes present.
  const auto present = static_cast<size_t>(std::min<uint64_t>(size, stream.length - q));
  // Fields of a chunk too short to hold them read as zeros.
  stream.chunk.assign(std::max(present, kFrameDataOffset), 0);
  ReadAt(stream, q, stream.chunk.data(), present);
  const ByteReader chunk(stream.chunk);
  if (!chunk.tagAt(kSubtypeOffset, "FRME")) return NextFrameCode::NotAFrame;
  stream.presentationTime = chunk.be32At(kPresentationTimeOffset);
  stream.nextPresentationTime = NextFrameTime(stream, q, size);
  stream.delay = FrameDelayTicks(chunk.be32At(kDurationOffset), stream.presentationTime,
                                 stream.nextPresentationTime);
  // The size word is the frame data's length, as the 3DO tools write it (a reading of it as the
  // length plus 8 would cut the last blocks of every frame); the chunk, and the part of it the
  // file holds, bound it.
  const std::span<const uint8_t> data =
      ByteReader(chunk.sub(0, present)).sub(kFrameDataOffset, chunk.be32At(kFrameDataSizeOffset));
  // Rows the pixel array does not hold are not painted.
  int32_t height = picture.height;
  if (picture.width > 0 && picture.pixels.size() / static_cast<size_t>(picture.width) <
                               static_cast<size_t>(std::max(height, 0))) {
    height = static_cast<int32_t>(picture.pixels.size() / static_cast<size_t>(picture.width));
  }
  const CinepakResult result =
      DecodeCinepakFrame(stream.decoder.get(), stream.chunk.data() + kFrameDataOffset, data.size(),
                         picture.pixels.data(), picture.width, height);
  return static_cast<NextFrameCode>(static_cast<int>(result));
}

}  // namespace

int32_t FrameDelayTicks(uint32_t duration, uint32_t presentationTime,
                        std::optional<uint32_t> nextPresentationTime) {
  if (!nextPresentationTime || *nextPresentationTime <= presentationTime) {
    return static_cast<int32_t>(duration);
  }
  // Stream ticks to timer ticks, rounded half up; at most about 1.8e9, so it fits.
  const uint64_t between = *nextPresentationTime - presentationTime;
  constexpr auto scale = static_cast<uint64_t>(kTickSampleRate);
  const uint64_t ticks =
      (between * static_cast<uint64_t>(kTickSampleFrames) * kTimerTicksPerSecond * 2 + scale) /
      (scale * 2);
  return static_cast<int32_t>(std::max<uint64_t>(ticks, 1));
}

OpenStreamCode OpenStream(StreamState& stream, CurrentPicture& picture,
                          std::shared_ptr<const ByteSource> source) {
  CloseStream(stream);
  stream.source = std::move(source);
  stream.length = stream.source ? stream.source->size() : 0;
  if (!stream.source) {
    CloseStream(stream);
    return OpenStreamCode::CannotOpen;
  }
  const auto fail = [&stream](OpenStreamCode code) {
    CloseStream(stream);
    return code;
  };

  uint8_t startBytes[kChunkHeadSize];
  ReadAt(stream, 0, startBytes, sizeof startBytes);
  const ByteReader start(startBytes);
  uint8_t headerBytes[kFilmHeaderRead];
  uint64_t p = 0;
  bool walk = false;
  if (start.tagAt(0, "FILM")) {
    ReadAt(stream, 0, headerBytes, sizeof headerBytes);
  } else if (start.tagAt(0, "CTRL") || start.tagAt(0, "FILL") || start.tagAt(0, "JOIN")) {
    p = start.be32At(kChunkSizeOffset);
    if (p == 0 || p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
    walk = true;
  } else if (start.tagAt(0, "FHDR")) {
    std::memset(headerBytes, 0, sizeof headerBytes);
    std::memcpy(headerBytes + kSubtypeOffset, startBytes, kBareHeaderSize);
    // The walk starts at the end of the chunk that follows the bare header.
    const uint32_t size = start.be32At(kBareHeaderSize + kChunkSizeOffset);
    p = kBareHeaderSize + uint64_t{size};
    if (size == 0 || p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
  } else if (start.tagAt(0, "SHDR")) {
    p = start.be32At(kChunkSizeOffset);
    if (p > stream.length) return fail(OpenStreamCode::NoFilmHeader);
    walk = true;
  } else {
    return fail(OpenStreamCode::NotAStream);
  }

  while (walk) {
    if (p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
    const ChunkHead head = ReadChunkHead(stream, p);
    if (IsFilmChunk(head.reader())) {
      ReadAt(stream, p, headerBytes, sizeof headerBytes);
      break;
    }
    const uint32_t size = head.size();
    p += size;
    if (size == 0 || p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
  }

  const ByteReader header(headerBytes);
  if (!header.tagAt(kSubtypeOffset, "FHDR")) return fail(OpenStreamCode::NotAFilmHeader);
  if (!header.tagAt(kCompressionOffset, "cvid") && !header.tagAt(kCompressionOffset, "raw ")) {
    return fail(OpenStreamCode::UnknownCompression);
  }
  if (!SetFrameSize(stream, picture, header.be32At(kHeightOffset), header.be32At(kWidthOffset))) {
    return fail(OpenStreamCode::FirstFrameFailed);
  }
  stream.open = true;
  stream.firstPosition = p;
  stream.currentPosition = p;
  stream.frameCount = static_cast<int32_t>(header.be32At(kFrameCountOffset));
  stream.framesPlayed = 0;
  stream.playing = false;
  stream.delay = 0;
  if (NextFrame(stream, picture) != NextFrameCode::Ok) {
    return fail(OpenStreamCode::FirstFrameFailed);
  }
  return OpenStreamCode::Ok;
}

NextFrameCode NextFrame(StreamState& stream, CurrentPicture& picture) {
  if (!stream.open) return NextFrameCode::NotOpen;

  // Step over the chunk handled last; a film header there sets the size of the frames after it.
  const ChunkHead current = ReadChunkHead(stream, stream.currentPosition);
  if (current.subtypeIs("FHDR")) {
    SetFrameSize(stream, picture, current.reader().be32At(kHeightOffset),
                 current.reader().be32At(kWidthOffset));
  }
  uint64_t position = stream.currentPosition + current.size();
  // A size that does not move the walk forward, or moves it past the file, ends the file.
  if (current.size() == 0 || position > stream.length) position = stream.length;

  while (position < stream.length) {
    const ChunkHead head = ReadChunkHead(stream, position);
    const ByteReader fields = head.reader();
    if (fields.tagAt(0, "SHDR")) {
      stream.currentPosition = position;
      return NextFrameCode::Ok;
    }
    if (IsFilmChunk(fields)) return PlayFilmChunk(stream, picture, position);
    // A film chunk may start 4 bytes on, inside what reads as this chunk's size.
    if (fields.tagAt(kChunkSizeOffset, "FILM")) {
      position += 4;
      continue;
    }
    if (head.size() == 0) break;
    position += head.size();
  }

  // Round again from the first position.
  position = stream.firstPosition;
  for (;;) {
    if (position >= stream.length) return NextFrameCode::NoFilmChunk;
    const ChunkHead head = ReadChunkHead(stream, position);
    if (IsFilmChunk(head.reader())) return PlayFilmChunk(stream, picture, position);
    if (head.size() == 0) return NextFrameCode::NoFilmChunk;
    position += head.size();
  }
}

void CloseStream(StreamState& stream) {
  stream = StreamState{};
}

}  // namespace lanternfish
