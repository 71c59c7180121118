// The viewer's one bounds-checked reader: a byte span and big-endian numbers at its offsets (or
// read in turn from a position), as every 3DO file stores them. Numbers that reach past the end
// read as zeros; nothing reads outside the span, so no offset or size taken from a file can lead
// outside it.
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

  size_t size() const { return data_.size(); }
  std::span<const uint8_t> data() const { return data_; }

  // The number at the position, which then moves past it (zero past the end of the data).
  uint32_t be32() {
    const uint32_t value = be32At(pos_);
    pos_ = pos_ > SIZE_MAX - 4 ? SIZE_MAX : pos_ + 4;
    return value;
  }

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
};

// Numbers stored in place, for headers whose size is known before their contents.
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

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace lanternfish
