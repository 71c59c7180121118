#include "stream/stream_pictures.h"

#include <algorithm>

#include "formats/imag.h"
#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// "SANM" "FRME": the duration, then the frame's own "PDAT" and "PLUT" chunks.
constexpr uint64_t kFrameDuration = 20;
constexpr uint64_t kFrameChunks = 24;
// "SANM" "ACCB": the control block's words from Flags on lie 8 bytes further on than in a
// "CCB " chunk, where one version word stands between the size and Flags.
constexpr uint64_t kAccbBlock = 16;
constexpr uint64_t kCcbBlock = 8;
// "JOIN": the joined data's type at 16 (the walk's subtype), the piece's kind at 20.
constexpr uint64_t kPieceKind = 20;
// "JOIN" "JHDR": the joined data's total size, memory type, compression; this piece's size and
// bytes.
constexpr uint64_t kJoinTotalSize = 24;
constexpr uint64_t kJoinCompression = 32;
constexpr uint64_t kFirstPieceSize = 36;
constexpr uint64_t kFirstPieceBytes = 40;
// "JOIN" "JDAT": this piece's size and bytes.
constexpr uint64_t kPieceSize = 24;
constexpr uint64_t kPieceBytes = 28;

constexpr uint64_t kChunkHeader = 8;

// The control block of an "ACCB" chunk as the "CCB " chunk of a cel file.
std::vector<uint8_t> ControlBlockChunk(std::span<const uint8_t> accb) {
  const ByteReader block = ByteReader(accb).range(kAccbBlock, accb.size());
  ByteWriter ccb;
  ccb.tag("CCB ");
  ccb.be32(static_cast<uint32_t>(kCcbBlock + block.size()));
  ccb.append(block.data());
  return std::move(ccb.bytes());
}

StreamPictureKind JoinKind(uint32_t dataType) {
  if (dataType == ChunkId("IMAG")) return StreamPictureKind::JoinedImag;
  if (dataType == ChunkId("ANIM")) return StreamPictureKind::JoinedCel;
  return StreamPictureKind::JoinedData;
}

}  // namespace

StreamPictures::StreamPictures(std::span<const uint8_t> stream, std::optional<uint16_t> channel)
    : stream_(stream), channel_(channel), walk_(stream) {}

bool StreamPictures::next(CurrentPicture& picture, StreamPicture& info) {
  info = StreamPicture{};
  for (;;) {
    if (nextPending_ < pending_.size()) {
      handOut(pending_[nextPending_++], picture, info);
      if (nextPending_ == pending_.size()) {
        pending_.clear();
        nextPending_ = 0;
      }
      return true;
    }
    StreamChunk chunk;
    if (!walked_ && walk_.next(chunk)) {
      if (channel_ && chunk.channel != *channel_) continue;
      if (chunk.id == ChunkId("JOIN")) {
        joinPiece(chunk);
        continue;
      }
      if (chunk.id != ChunkId("SANM")) continue;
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
    if (walked_) return false;
    // The stream ends inside the joins still open.
    walked_ = true;
    for (auto& [number, join] : joins_) {
      if (join.state == JoinState::Open) report(join, StreamPictureResult::Incomplete);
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

void StreamPictures::joinPiece(const StreamChunk& chunk) {
  const ByteReader bytes(chunk.bytes);
  Join& join = joins_[chunk.channel];
  if (bytes.tagAt(kPieceKind, "JHDR")) {
    // A new join on the channel ends the one before it, complete or not.
    if (join.state == JoinState::Open) report(join, StreamPictureResult::Incomplete);
    join = Join{};
    join.state = JoinState::Open;
    StreamPicture& info = join.info;
    info.kind = JoinKind(chunk.subtype);
    info.offset = chunk.offset;
    info.time = chunk.time;
    info.channel = chunk.channel;
    info.dataType = chunk.subtype;
    info.totalSize = bytes.be32At(kJoinTotalSize);
    info.compression = bytes.be32At(kJoinCompression);
    if (info.compression != 0) return report(join, StreamPictureResult::Compressed);
    // The pieces of the joined data are carried by the stream: it cannot be larger.
    // Nothing is reserved for the total: joins open on many channels at once then hold no more
    // than the pieces the stream brought.
    if (info.totalSize > stream_.size()) return report(join, StreamPictureResult::Oversized);
    return piece(join, bytes.sub(kFirstPieceBytes, bytes.be32At(kFirstPieceSize)),
                 bytes.be32At(kFirstPieceSize));
  }
  if (!bytes.tagAt(kPieceKind, "JDAT") || join.state == JoinState::Discarding) return;
  if (join.state == JoinState::Closed) {
    join.info = StreamPicture{};
    join.info.kind = StreamPictureKind::JoinedData;
    join.info.offset = chunk.offset;
    join.info.time = chunk.time;
    join.info.channel = chunk.channel;
    join.info.dataType = chunk.subtype;
    return report(join, StreamPictureResult::StrayPiece);
  }
  piece(join, bytes.sub(kPieceBytes, bytes.be32At(kPieceSize)), bytes.be32At(kPieceSize));
}

void StreamPictures::piece(Join& join, std::span<const uint8_t> bytes, uint64_t declared) {
  StreamPicture& info = join.info;
  if (declared > info.totalSize - join.bytes.size()) {
    info.received = join.bytes.size() + declared;
    return report(join, StreamPictureResult::Oversized);
  }
  join.bytes.insert(join.bytes.end(), bytes.begin(), bytes.end());
  info.received = join.bytes.size();
  // A piece whose chunk holds fewer bytes than it declares leaves a gap the pieces after it
  // cannot fill.
  if (bytes.size() < declared) return report(join, StreamPictureResult::Incomplete);
  if (join.bytes.size() == info.totalSize) finishJoin(join);
}

void StreamPictures::finishJoin(Join& join) {
  join.state = JoinState::Closed;
  Pending pending{join.info, {}, 0};
  switch (join.info.kind) {
    case StreamPictureKind::JoinedImag:
      pending.imag = std::move(join.bytes);
      pending_.push_back(std::move(pending));
      break;
    case StreamPictureKind::JoinedCel:
      anim_ = std::move(join.bytes);
      animFrames_ = FindCelAnimationFrames(anim_);
      animCel_ = CelState{};
      if (animFrames_.frames.empty()) pending.info.result = StreamPictureResult::BadCel;
      for (size_t cel = 0; cel < std::max<size_t>(animFrames_.frames.size(), 1); ++cel) {
        pending.cel = cel;
        pending_.push_back(pending);
      }
      break;
    case StreamPictureKind::JoinedData:
    case StreamPictureKind::CelFrame:
      pending.info.result = StreamPictureResult::NotAPicture;
      pending_.push_back(std::move(pending));
      break;
  }
  join.bytes = {};
}

void StreamPictures::report(Join& join, StreamPictureResult result) {
  join.state = JoinState::Discarding;
  join.info.result = result;
  pending_.push_back(Pending{join.info, {}, 0});
  join.bytes = {};
}

void StreamPictures::handOut(Pending& pending, CurrentPicture& picture, StreamPicture& info) {
  info = pending.info;
  if (info.result != StreamPictureResult::Decoded) return;
  if (info.kind == StreamPictureKind::JoinedImag &&
      LoadImagBytes(picture, pending.imag) != ImagResult::Loaded) {
    info.result = StreamPictureResult::BadImag;
  }
  if (info.kind == StreamPictureKind::JoinedCel &&
      DecodeCelChunks(animCel_, picture, animFrames_.frames[pending.cel]) !=
          CelFrameResult::Decoded) {
    info.result = StreamPictureResult::BadCel;
  }
  pending.imag = {};
}

std::vector<PictureChannel> StreamPictureChannels(std::span<const uint8_t> stream) {
  std::map<uint16_t, PictureChannel> channels;
  StreamPictures pictures(stream);
  CurrentPicture picture;
  StreamPicture info;
  while (pictures.next(picture, info)) {
    PictureChannel& channel = channels[info.channel];
    channel.channel = info.channel;
    (info.result == StreamPictureResult::Decoded ? channel.frames : channel.skipped)
        .push_back(info);
  }
  std::vector<PictureChannel> list;
  for (auto& [number, channel] : channels) list.push_back(std::move(channel));
  return list;
}

std::string DataTypeName(uint32_t type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((type >> shift) & 0xFF);
    name += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return name;
}

}  // namespace lanternfish
