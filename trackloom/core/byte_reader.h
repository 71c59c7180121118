// The one bounds-checked reader through which every track, family and packet file is parsed, and
// the byte writer that builds pictures, cels and track pieces. Reads past the end of the data
// yield zeros and set a flag; nothing reads outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace trackloom {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> data, bool bigEndian = false)
      : data_(data), bigEndian_(bigEndian) {}

  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool bigEndian() const { return bigEndian_; }
  // False once any read reached past the end of the data.
  bool ok() const { return !short_; }
  bool atEnd() const { return pos_ >= data_.size(); }
  std::span<const uint8_t> data() const { return data_; }

  // Moves to an absolute offset; an offset past the end is kept (later reads give zeros)
  // and reported as false.
  bool seek(size_t offset) {
    pos_ = offset;
    return offset <= data_.size();
  }
  void skip(size_t count) { pos_ = count > SIZE_MAX - pos_ ? SIZE_MAX : pos_ + count; }

  uint8_t u8() {
    if (pos_ >= data_.size()) {
      short_ = true;
      pos_ = pos_ == SIZE_MAX ? pos_ : pos_ + 1;
      return 0;
    }
    return data_[pos_++];
  }
  int8_t s8() { return static_cast<int8_t>(u8()); }

  uint16_t le16() {
    uint8_t b[2];
    bytes(b);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint16_t be16() {
    uint8_t b[2];
    bytes(b);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
  }
  uint32_t le32() {
    uint8_t b[4];
    bytes(b);
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  }
  uint32_t be32() {
    uint8_t b[4];
    bytes(b);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
  }
  // Numbers in the file's own byte order (big-endian for a 3DO file).
  uint16_t u16() { return bigEndian_ ? be16() : le16(); }
  uint32_t u32() { return bigEndian_ ? be32() : le32(); }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  int32_t s32() { return static_cast<int32_t>(u32()); }

  // Copies out.size() bytes; the part beyond the end of the data is zero-filled.
  void bytes(std::span<uint8_t> out) {
    const size_t avail = remaining();
    const size_t n = out.size() < avail ? out.size() : avail;
    if (n > 0) std::memcpy(out.data(), data_.data() + pos_, n);
    if (n < out.size()) {
      std::memset(out.data() + n, 0, out.size() - n);
      short_ = true;
    }
    skip(out.size());
  }

  // True when `length` bytes from `offset` lie wholly inside the data.
  bool fits(uint64_t offset, uint64_t length) const {
    return offset <= data_.size() && data_.size() - offset >= length;
  }
  // The 32-bit word at an absolute offset in the reader's byte order, without moving; none when
  // it is not wholly inside the data.
  std::optional<uint32_t> wordAt(uint64_t offset) const {
    if (!fits(offset, 4)) return std::nullopt;
    const uint8_t* b = data_.data() + offset;
    if (bigEndian_) {
      return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) |
             uint32_t{b[3]};
    }
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  }
  // Chunk names and tags are compared as their four bytes in file order.
  bool tagAt(uint64_t offset, const char (&tag)[5]) const {
    return fits(offset, 4) && std::memcmp(data_.data() + offset, tag, 4) == 0;
  }
  bool atTag(const char (&tag)[5]) const { return tagAt(pos_, tag); }

  // The bytes from the current position, at most count of them, without moving.
  std::span<const uint8_t> peek(size_t count) const {
    const size_t avail = remaining();
    return data_.subspan(pos_ < data_.size() ? pos_ : data_.size(), count < avail ? count : avail);
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool bigEndian_ = false;
  bool short_ = false;
};

// Appends numbers in either byte order to a byte vector: the pictures, cels and track pieces the
// converter builds.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t value) { out_.push_back(value); }
  void le16(uint16_t value) {
    out_.push_back(static_cast<uint8_t>(value));
    out_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void le32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      out_.push_back(static_cast<uint8_t>(value >> shift));
  }
  void be32(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out_.push_back(static_cast<uint8_t>(value >> shift));
  }
  void tag(const char (&name)[5]) { out_.insert(out_.end(), name, name + 4); }
  void zeros(size_t count) { out_.insert(out_.end(), count, 0); }
  void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }

 private:
  std::vector<uint8_t>& out_;
};

// Stores a big-endian word at a place already allocated.
inline void PutBe32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

}  // namespace trackloom
