// The viewer's one bounds-checked reader: a byte span, a position and big-endian numbers, as every
// 3DO file stores them. Reads that reach past the end give zeros and clear the ok flag; nothing
// reads outside the span, so no offset or size taken from a file can lead outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace lanternfish {

// Big-endian numbers at a pointer whose bytes the caller has checked; ByteReader checks them.
inline uint32_t ReadBE32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}
inline uint16_t ReadBE16(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool atEnd() const { return pos_ >= data_.size(); }
  // False once any read reached past the end of the data.
  bool ok() const { return ok_; }
  std::span<const uint8_t> data() const { return data_; }

  // Moves to an absolute offset; one past the end is kept (later reads give zeros) and reported.
  bool seek(uint64_t offset) {
    pos_ = offset > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(offset);
    return offset <= data_.size();
  }
  void skip(uint64_t count) {
    pos_ = count > SIZE_MAX - pos_ ? SIZE_MAX : pos_ + static_cast<size_t>(count);
  }

  uint8_t u8() {
    if (pos_ >= data_.size()) {
      ok_ = false;
      skip(1);
      return 0;
    }
    return data_[pos_++];
  }
  uint16_t be16() {
    const uint16_t value = be16At(pos_);
    if (value == 0 && !fits(pos_, 2)) ok_ = false;
    skip(2);
    return value;
  }
  uint32_t be32() {
    const uint32_t value = be32At(pos_);
    if (value == 0 && !fits(pos_, 4)) ok_ = false;
    skip(4);
    return value;
  }
  int32_t s32() { return static_cast<int32_t>(be32()); }

  // Numbers at an absolute offset, without moving; zero when they do not lie wholly in the data.
  uint16_t be16At(uint64_t offset) const {
    return fits(offset, 2) ? ReadBE16(data_.data() + offset) : 0;
  }
  uint32_t be32At(uint64_t offset) const {
    return fits(offset, 4) ? ReadBE32(data_.data() + offset) : 0;
  }
  // True when the four bytes at offset are the four characters of tag ("CCB ", "PDAT", ...).
  bool tagAt(uint64_t offset, const char tag[4]) const {
    return fits(offset, 4) && std::memcmp(data_.data() + offset, tag, 4) == 0;
  }
  // True when [offset, offset + count) lies wholly in the data.
  bool fits(uint64_t offset, uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }

  // The bytes [offset, offset + count) clamped to the data: a child range never reaches past its
  // parent.
  std::span<const uint8_t> sub(uint64_t offset, uint64_t count) const {
    if (offset >= data_.size()) return {};
    const size_t avail = data_.size() - static_cast<size_t>(offset);
    return data_.subspan(static_cast<size_t>(offset),
                         count < avail ? static_cast<size_t>(count) : avail);
  }
  // A reader over such a range.
  ByteReader range(uint64_t offset, uint64_t count) const { return ByteReader(sub(offset, count)); }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Numbers stored in place, for headers whose size is known before their contents.
inline void PutBe32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}
inline void PutLe16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLe32(uint8_t* at, uint32_t value) {
  PutLe16(at, value);
  PutLe16(at + 2, value >> 16);
}

// Appends numbers and tags to a growing file image: the writers of cels, IMAG pictures, BMP, PNG
// and WAV files.
class ByteWriter {
 public:
  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t size() const { return bytes_.size(); }
  void u8(uint32_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
  void be16(uint32_t value) {
    u8(value >> 8);
    u8(value);
  }
  void be32(uint32_t value) {
    be16(value >> 16);
    be16(value);
  }
  void le16(uint32_t value) {
    u8(value);
    u8(value >> 8);
  }
  void le32(uint32_t value) {
    le16(value);
    le16(value >> 16);
  }
  void tag(const char tag[4]) { bytes_.insert(bytes_.end(), tag, tag + 4); }
  void append(std::span<const uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  // Overwrites a big-endian word written earlier (a chunk size known only at the chunk's end).
  void patchBe32(size_t at, uint32_t value) { PutBe32(bytes_.data() + at, value); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace lanternfish
