#include "stream/chunk_walk.h"

#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// The stream header's word at 24 is the weaver's block size; sizes outside this range or not a
// whole number of words would make the block arithmetic meaningless.
constexpr uint32_t kMinBlockSize = 64;
constexpr uint32_t kMaxBlockSize = 1u << 24;

bool UsableBlockSize(uint32_t size) {
  return size >= kMinBlockSize && size <= kMaxBlockSize && size % 4 == 0;
}

bool UsableChunkSize(uint32_t size) {
  return (size & 0xFF000000u) == 0 && size >= 8 && size % 4 == 0;
}

}  // namespace

uint32_t StreamBlockSize(std::span<const uint8_t> data) {
  // The stream header leads the first block, possibly after control or padding chunks.
  ChunkWalk walk(data, kDefaultStreamBlockSize);
  StreamChunk chunk;
  while (walk.next(chunk) && chunk.offset < kDefaultStreamBlockSize) {
    if (chunk.id != ChunkId("SHDR")) continue;
    const uint32_t blockSize = ByteReader(chunk.bytes).be32At(24);
    return UsableBlockSize(blockSize) ? blockSize : kDefaultStreamBlockSize;
  }
  return kDefaultStreamBlockSize;
}

ChunkWalk::ChunkWalk(std::span<const uint8_t> data) : ChunkWalk(data, StreamBlockSize(data)) {}

ChunkWalk::ChunkWalk(std::span<const uint8_t> data, uint32_t blockSize)
    : data_(data), blockSize_(UsableBlockSize(blockSize) ? blockSize : kDefaultStreamBlockSize) {
  // A stream may begin with a bare 28-byte film header instead of a chunk.
  if (ByteReader(data).tagAt(0, "FHDR")) position_ = 28;
}

bool ChunkWalk::next(StreamChunk& chunk) {
  const ByteReader reader(data_);
  while (position_ < data_.size()) {
    const uint64_t blockEnd = (position_ / blockSize_ + 1) * blockSize_;
    // The weaver fills the last word of a block with "FILL" and no size.
    if (blockEnd - position_ == 4 && reader.tagAt(position_, "FILL")) {
      position_ = blockEnd;
      continue;
    }
    // A trailing fragment too short for a chunk header ends the data.
    if (!reader.fits(position_, 8)) break;
    const uint32_t size = reader.be32At(position_ + 4);
    if (!UsableChunkSize(size)) {
      if (brokenBlocks_++ == 0) firstBrokenOffset_ = position_;
      position_ = blockEnd;
      continue;
    }
    const ByteReader bytes = reader.range(position_, size);
    chunk.offset = position_;
    chunk.id = bytes.be32At(0);
    chunk.size = size;
    chunk.time = bytes.be32At(8);
    chunk.channel = bytes.be16At(14);
    chunk.subtype = bytes.be32At(16);
    chunk.bytes = bytes.data();
    position_ += size;
    return true;
  }
  position_ = data_.size();
  return false;
}

}  // namespace lanternfish
