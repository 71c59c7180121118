#include "stream/stream_pictures.h"

#include <algorithm>

#include "formats/byte_reader.h"
#include "formats/cel_animation.h"
#include "formats/imag.h"

namespace lanternfish {

namespace {

// "SANM" "FRME": the duration, then the frame's own "PDAT" and "PLUT" chunks.
constexpr uint64_t kFrameDuration = 20;
constexpr uint64_t kFrameChunks = 24;
// "SANM" "ACCB": the control block's words from Flags on lie 8 bytes further on than in a
// "CCB " chunk, where one version word stands between the size and Flags.
constexpr uint64_t kAccbBlock = 16;
constexpr uint64_t kCcbBlock = 8;
// "JOIN" "JHDR": the total size of the joined data.
constexpr uint64_t kJoinTotalSize = 24;
// "JOIN" "JDAT": where the piece goes in the joined data, its length, its bytes.
constexpr uint64_t kPieceOffset = 20;
constexpr uint64_t kPieceLength = 24;
constexpr uint64_t kPieceBytes = 28;

constexpr uint64_t kChunkHeader = 8;

bool IsCelFrame(const StreamChunk& chunk) {
  return chunk.id == ChunkId("SANM") && chunk.subtype == ChunkId("FRME");
}

bool IsJoinHeader(const StreamChunk& chunk) {
  return chunk.id == ChunkId("JOIN") && chunk.subtype == ChunkId("JHDR");
}

// The control block of an "ACCB" chunk as the "CCB " chunk of a cel file.
std::vector<uint8_t> ControlBlockChunk(std::span<const uint8_t> accb) {
  const ByteReader block = ByteReader(accb).range(kAccbBlock, accb.size());
  ByteWriter ccb;
  ccb.tag("CCB ");
  ccb.be32(static_cast<uint32_t>(kCcbBlock + block.size()));
  ccb.append(block.data());
  return std::move(ccb.bytes());
}

}  // namespace

StreamPictures::StreamPictures(std::span<const uint8_t> stream) : stream_(stream), walk_(stream) {}

bool StreamPictures::next(CurrentPicture& picture, StreamPicture& info) {
  info = StreamPicture{};
  StreamChunk chunk;
  for (;;) {
    if (held_) {
      chunk = heldChunk_;
      held_ = false;
    } else if (!walk_.next(chunk)) {
      if (!join_.open) return false;
      finishJoin(picture, info);
      return true;
    }

    if (chunk.id == ChunkId("SANM")) {
      Animation& animation = animations_[chunk.channel];
      if (chunk.subtype == ChunkId("AHDR")) {
        animation = Animation{};
      } else if (chunk.subtype == ChunkId("ACCB")) {
        animation.ccb = ControlBlockChunk(chunk.bytes);
      } else if (chunk.subtype == ChunkId("FRME")) {
        celFrame(chunk, picture, info);
        return true;
      }
      continue;
    }
    if (chunk.id != ChunkId("JOIN")) continue;

    if (chunk.subtype == ChunkId("JHDR")) {
      if (join_.open) {
        // The picture before this one never got all its pieces; this header is handled next.
        held_ = true;
        heldChunk_ = chunk;
        finishJoin(picture, info);
        return true;
      }
      const uint32_t total = ByteReader(chunk.bytes).be32At(kJoinTotalSize);
      join_.open = true;
      join_.offset = chunk.offset;
      join_.time = chunk.time;
      join_.channel = chunk.channel;
      // A picture larger than the stream cannot be joined from its pieces: it stays empty.
      if (total <= stream_.size() && total <= kMaxPictureFileLength) join_.bytes.assign(total, 0);
      if (join_.bytes.empty()) {
        finishJoin(picture, info);
        return true;
      }
      continue;
    }
    if (chunk.subtype != ChunkId("JDAT") || !join_.open) continue;
    const ByteReader piece(chunk.bytes);
    const uint64_t at = piece.be32At(kPieceOffset);
    if (at >= join_.bytes.size()) continue;
    const std::span<const uint8_t> data = piece.sub(
        kPieceBytes, std::min<uint64_t>(piece.be32At(kPieceLength), join_.bytes.size() - at));
    std::copy(data.begin(), data.end(), join_.bytes.begin() + static_cast<ptrdiff_t>(at));
    join_.received += data.size();
    if (join_.received >= join_.bytes.size()) {
      finishJoin(picture, info);
      return true;
    }
  }
}

void StreamPictures::celFrame(const StreamChunk& chunk, CurrentPicture& picture,
                              StreamPicture& info) {
  const ByteReader frame(chunk.bytes);
  info.kind = StreamPictureKind::CelFrame;
  info.offset = chunk.offset;
  info.time = chunk.time;
  info.channel = chunk.channel;
  info.duration = frame.be32At(kFrameDuration);
  Animation& animation = animations_[chunk.channel];
  if (animation.ccb.empty()) {
    info.result = StreamPictureResult::NoControlBlock;
    return;
  }
  CelFrameChunks cel;
  cel.ccb = animation.ccb;
  for (uint64_t at = kFrameChunks; frame.fits(at, kChunkHeader);) {
    const uint32_t size = frame.be32At(at + 4);
    if (size < kChunkHeader) break;
    if (frame.tagAt(at, "PDAT")) cel.pdat = frame.sub(at, size);
    if (frame.tagAt(at, "PLUT")) cel.plut = frame.sub(at, size);
    at += size;
  }
  if (cel.pdat.empty() || DecodeCelChunks(animation.cel, picture, cel) != CelFrameResult::Decoded) {
    info.result = StreamPictureResult::BadCel;
  }
}

void StreamPictures::finishJoin(CurrentPicture& picture, StreamPicture& info) {
  info.kind = StreamPictureKind::JoinedImag;
  info.offset = join_.offset;
  info.time = join_.time;
  info.channel = join_.channel;
  if (join_.bytes.empty()) {
    info.result = StreamPictureResult::BadImag;
  } else if (join_.received < join_.bytes.size()) {
    info.result = StreamPictureResult::Incomplete;
  } else if (LoadImagBytes(picture, join_.bytes) != ImagResult::Loaded) {
    info.result = StreamPictureResult::BadImag;
  }
  join_ = Join{};
}

size_t CountStreamPictures(std::span<const uint8_t> stream) {
  size_t count = 0;
  for (const StreamChunk& chunk : ChunkWalk(stream)) {
    if (IsCelFrame(chunk) || IsJoinHeader(chunk)) ++count;
  }
  return count;
}

}  // namespace lanternfish
