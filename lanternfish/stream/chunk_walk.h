// The chunk walk of a whole stream held in memory, for readers that want every chunk with its
// time and channel (sound tracks, joins, frame timing). It follows the weaver's block layout: a
// stream is cut into blocks (32,768 bytes unless the stream header says otherwise) padded with
// "FILL" chunks, or with the bare word "FILL" where only 4 bytes are left; a chunk whose size
// cannot be a chunk's ends its block and the walk goes on at the next block boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace lanternfish {

// Four identifier characters as one big-endian word, so that identifiers compare as one unit.
constexpr uint32_t ChunkId(const char (&id)[5]) {
  return (uint32_t{static_cast<uint8_t>(id[0])} << 24) |
         (uint32_t{static_cast<uint8_t>(id[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(id[2])} << 8) | uint32_t{static_cast<uint8_t>(id[3])};
}

constexpr uint32_t kDefaultStreamBlockSize = 32768;

// One chunk as the walk found it. The header fields a chunk too short to hold them reads as 0.
struct StreamChunk {
  uint64_t offset = 0;   // of the chunk's first byte in the data
  uint32_t id = 0;       // identifier (0)
  uint32_t size = 0;     // size as stored, header included (4)
  uint32_t time = 0;     // presentation time in stream ticks (8)
  uint16_t channel = 0;  // low 16 bits of the channel word (12); the high ones may hold flags
  uint32_t subtype = 0;  // (16)
  // The chunk's bytes from its identifier on, clamped to the data: shorter than size when the
  // data ends inside the chunk.
  std::span<const uint8_t> bytes;
  bool cut() const { return bytes.size() < size; }
};

// The block size the stream header names (the first top-level "SHDR" chunk of the first block,
// its word at 24), or kDefaultStreamBlockSize when there is none or it is no usable size.
uint32_t StreamBlockSize(std::span<const uint8_t> data);

class ChunkWalk {
 public:
  // Takes the block size from the stream header.
  explicit ChunkWalk(std::span<const uint8_t> data);
  ChunkWalk(std::span<const uint8_t> data, uint32_t blockSize);

  // The next chunk in file order; false at the end of the data.
  bool next(StreamChunk& chunk);

  uint32_t blockSize() const { return blockSize_; }
  // Blocks left early because a chunk's size could not be a chunk's, and where the first was.
  uint64_t brokenBlocks() const { return brokenBlocks_; }
  uint64_t firstBrokenOffset() const { return firstBrokenOffset_; }

  // Range-for over the chunks: for (const StreamChunk& chunk : ChunkWalk(data)).
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = StreamChunk;
    using difference_type = std::ptrdiff_t;
    using pointer = const StreamChunk*;
    using reference = const StreamChunk&;

    Iterator() = default;
    explicit Iterator(ChunkWalk* walk) : walk_(walk) { ++*this; }
    reference operator*() const { return chunk_; }
    pointer operator->() const { return &chunk_; }
    Iterator& operator++() {
      if (walk_ != nullptr && !walk_->next(chunk_)) walk_ = nullptr;
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(const Iterator& other) const { return walk_ == other.walk_; }

   private:
    ChunkWalk* walk_ = nullptr;
    StreamChunk chunk_;
  };
  Iterator begin() { return Iterator(this); }
  Iterator end() { return Iterator(); }

 private:
  std::span<const uint8_t> data_;
  uint32_t blockSize_;
  uint64_t position_ = 0;
  uint64_t brokenBlocks_ = 0;
  uint64_t firstBrokenOffset_ = 0;
};

}  // namespace lanternfish
