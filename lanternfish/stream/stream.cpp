#include "stream/stream.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace lanternfish {

namespace {

constexpr size_t kFilmHeaderRead = 256;
constexpr size_t kBareHeaderSize = 28;
constexpr size_t kFrameDataOffset = 28;
// Identifier, size, subtype and a film header's height and width.
constexpr size_t kChunkHeadSize = 36;

bool IsId(const uint8_t* bytes, const char* id) {
  return std::memcmp(bytes, id, 4) == 0;
}

bool IsFilmChunk(const uint8_t* bytes) {
  return IsId(bytes, "FILM") || IsId(bytes, "EZFL");
}

// Reads up to count bytes at offset into buffer; what lies past the end of the file reads as
// zeros. Returns the bytes read.
size_t ReadAt(const StreamState& stream, uint64_t offset, uint8_t* buffer, size_t count) {
  std::memset(buffer, 0, count);
  if (offset >= stream.length) return 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, stream.length - offset));
  if (fseeko(stream.file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(buffer, 1, wanted, stream.file.get());
}

struct ChunkHead {
  uint8_t bytes[kChunkHeadSize];
  uint32_t size() const { return ReadBE32(bytes + 4); }
  bool subtypeIs(const char* id) const { return IsId(bytes + 16, id); }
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
  FreeCinepakDecoder(stream.decoder);
  stream.decoder = std::move(decoder);
  return true;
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
  const uint8_t* chunk = stream.chunk.data();
  if (!IsId(chunk + 16, "FRME")) return NextFrameCode::NotAFrame;
  stream.delay = static_cast<int32_t>(ReadBE32(chunk + 20));
  const uint32_t declared = ReadBE32(chunk + 24);
  const size_t dataLength =
      std::min<size_t>(declared >= 8 ? declared - 8 : 0,
                       present > kFrameDataOffset ? present - kFrameDataOffset : 0);
  // Rows the pixel array does not hold are not painted.
  int32_t height = picture.height;
  if (picture.width > 0 && picture.pixels.size() / static_cast<size_t>(picture.width) <
                               static_cast<size_t>(std::max(height, 0))) {
    height = static_cast<int32_t>(picture.pixels.size() / static_cast<size_t>(picture.width));
  }
  const CinepakResult result =
      DecodeCinepakFrame(stream.decoder.get(), chunk + kFrameDataOffset, dataLength,
                         picture.pixels.data(), picture.width, height);
  return static_cast<NextFrameCode>(static_cast<int>(result));
}

}  // namespace

OpenStreamCode OpenStream(StreamState& stream, CurrentPicture& picture, const std::string& path) {
  CloseStream(stream);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return OpenStreamCode::CannotOpen;
  stream.file.reset(file);
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseStream(stream);
    return OpenStreamCode::CannotOpen;
  }
  stream.length = static_cast<uint64_t>(info.st_size);
  const auto fail = [&stream](OpenStreamCode code) {
    CloseStream(stream);
    return code;
  };

  uint8_t start[kChunkHeadSize];
  ReadAt(stream, 0, start, sizeof start);
  uint8_t header[kFilmHeaderRead];
  uint64_t p = 0;
  bool walk = false;
  if (IsId(start, "FILM")) {
    ReadAt(stream, 0, header, sizeof header);
  } else if (IsId(start, "CTRL") || IsId(start, "FILL") || IsId(start, "JOIN")) {
    p = ReadBE32(start + 4);
    if (p == 0 || p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
    walk = true;
  } else if (IsId(start, "FHDR")) {
    // The bare header is a film header chunk without its first 16 bytes: "FHDR" takes the place
    // of the subtype.
    std::memset(header, 0, sizeof header);
    std::memcpy(header + 16, start, kBareHeaderSize);
    const uint32_t size = ReadBE32(start + kBareHeaderSize + 4);
    p = kBareHeaderSize + uint64_t{size};
    if (size == 0 || p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
  } else if (IsId(start, "SHDR")) {
    p = ReadBE32(start + 4);
    if (p > stream.length) return fail(OpenStreamCode::NoFilmHeader);
    walk = true;
  } else {
    return fail(OpenStreamCode::NotAStream);
  }

  while (walk) {
    if (p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
    const ChunkHead head = ReadChunkHead(stream, p);
    if (IsFilmChunk(head.bytes)) {
      ReadAt(stream, p, header, sizeof header);
      break;
    }
    const uint32_t size = head.size();
    p += size;
    if (size == 0 || p >= stream.length) return fail(OpenStreamCode::NoFilmHeader);
  }

  if (!IsId(header + 16, "FHDR")) return fail(OpenStreamCode::NotAFilmHeader);
  if (!IsId(header + 24, "cvid") && !IsId(header + 24, "raw ")) {
    return fail(OpenStreamCode::UnknownCompression);
  }
  if (!SetFrameSize(stream, picture, ReadBE32(header + 28), ReadBE32(header + 32))) {
    return fail(OpenStreamCode::FirstFrameFailed);
  }
  stream.open = true;
  stream.firstPosition = p;
  stream.currentPosition = p;
  stream.frameCount = static_cast<int32_t>(ReadBE32(header + 40));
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
    SetFrameSize(stream, picture, ReadBE32(current.bytes + 28), ReadBE32(current.bytes + 32));
  }
  uint64_t position = stream.currentPosition + current.size();
  // A size that does not move the walk forward, or moves it past the file, ends the file.
  if (current.size() == 0 || position > stream.length) position = stream.length;

  while (position < stream.length) {
    const ChunkHead head = ReadChunkHead(stream, position);
    if (IsId(head.bytes, "SHDR")) {
      stream.currentPosition = position;
      return NextFrameCode::Ok;
    }
    if (IsFilmChunk(head.bytes)) return PlayFilmChunk(stream, picture, position);
    // A film chunk may start 4 bytes on, inside what reads as this chunk's size.
    if (IsId(head.bytes + 4, "FILM")) {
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
    if (IsFilmChunk(head.bytes)) return PlayFilmChunk(stream, picture, position);
    if (head.size() == 0) return NextFrameCode::NoFilmChunk;
    position += head.size();
  }
}

void CloseStream(StreamState& stream) {
  stream = StreamState{};
}

}  // namespace lanternfish
