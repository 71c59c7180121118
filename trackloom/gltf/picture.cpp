#include "gltf/picture.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "core/byte_reader.h"

namespace trackloom::gltf {

namespace {

// The largest side taken: far above any texture of a track, and small enough that the size
// arithmetic below cannot overflow.
constexpr uint32_t kMaxSide = 16384;

// The compressor's hash table of 2^(level + 7) entries is cleared for every picture: a small one
// suits pictures of a few kilobytes.
constexpr int kMemoryLevel = 4;

}  // namespace

std::optional<RgbPicture> ReadBmpPixels(std::span<const uint8_t> bmp) {
  ByteReader reader(bmp);
  if (reader.u8() != 'B' || reader.u8() != 'M') return std::nullopt;
  reader.seek(10);
  const uint32_t pixelOffset = reader.le32();
  const uint32_t infoSize = reader.le32();
  const auto width = static_cast<int32_t>(reader.le32());
  const auto height = static_cast<int32_t>(reader.le32());
  reader.le16();  // planes
  const uint16_t bitsPerPixel = reader.le16();
  const uint32_t compression = reader.le32();
  if (!reader.ok() || infoSize < 40 || bitsPerPixel != 24 || compression != 0 || width <= 0 ||
      height == 0 || height == INT32_MIN) {
    return std::nullopt;
  }
  const bool topDown = height < 0;
  const auto rows = static_cast<uint32_t>(topDown ? -height : height);
  const auto columns = static_cast<uint32_t>(width);
  if (columns > kMaxSide || rows > kMaxSide) return std::nullopt;
  const size_t stride = (size_t{columns} * 3 + 3) / 4 * 4;
  if (pixelOffset > bmp.size() || stride * rows > bmp.size() - pixelOffset) return std::nullopt;

  RgbPicture picture;
  picture.width = columns;
  picture.height = rows;
  picture.rgb.resize(size_t{columns} * rows * 3);
  for (uint32_t row = 0; row < rows; ++row) {
    const uint32_t stored = topDown ? row : rows - 1 - row;
    const uint8_t* from = bmp.data() + pixelOffset + stride * stored;
    uint8_t* to = picture.rgb.data() + size_t{row} * columns * 3;
    for (uint32_t column = 0; column < columns; ++column, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return picture;
}

PngEncoder::PngEncoder() = default;

PngEncoder::~PngEncoder() {
  if (stream_) deflateEnd(stream_.get());
}

namespace {
void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends a chunk: its length, type and data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32_z(0L, out.data() + typeAt, out.size() - typeAt);
  PutBe32(out, static_cast<uint32_t>(crc));
}
}  // namespace

std::vector<uint8_t> PngEncoder::encode(const RgbPicture& picture) {
  const size_t rowBytes = size_t{picture.width} * 3;
  if (picture.width == 0 || picture.height == 0 || picture.width > kMaxSide ||
      picture.height > kMaxSide || picture.rgb.size() != rowBytes * picture.height) {
    return {};
  }
  // One deflate stream serves every picture: setting it up costs more than a small picture's
  // compression. Track textures are small and of few colours: the fastest level without row
  // filters already takes most of what deflate can.
  if (!stream_) {
    auto stream = std::make_unique<z_stream>();
    if (deflateInit2(stream.get(), 1, Z_DEFLATED, 15, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      return {};
    }
    stream_ = std::move(stream);
  } else if (deflateReset(stream_.get()) != Z_OK) {
    return {};
  }
  // The rows, each after its filter type 0 (none).
  rows_.resize((rowBytes + 1) * picture.height);
  for (uint32_t row = 0; row < picture.height; ++row) {
    uint8_t* to = rows_.data() + (rowBytes + 1) * row;
    to[0] = 0;
    std::memcpy(to + 1, picture.rgb.data() + rowBytes * row, rowBytes);
  }
  compressed_.resize(deflateBound(stream_.get(), rows_.size()));
  stream_->next_in = rows_.data();
  stream_->avail_in = static_cast<uInt>(rows_.size());
  stream_->next_out = compressed_.data();
  stream_->avail_out = static_cast<uInt>(compressed_.size());
  if (deflate(stream_.get(), Z_FINISH) != Z_STREAM_END) return {};
  const size_t compressedSize = compressed_.size() - stream_->avail_out;

  std::vector<uint8_t> png;
  png.reserve(8 + 25 + 12 + compressedSize + 12);
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutBe32(header, picture.width);
  PutBe32(header, picture.height);
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", std::span<const uint8_t>(compressed_.data(), compressedSize));
  PutChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> EncodePng(const RgbPicture& picture) {
  return PngEncoder().encode(picture);
}

}  // namespace trackloom::gltf
