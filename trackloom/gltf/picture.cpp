#include "gltf/picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"

namespace trackloom::gltf {

namespace {

// The largest side taken: far above any texture of a track, and small enough that the size
// arithmetic below cannot overflow.
constexpr uint32_t kMaxSide = 16384;

// The most bytes one stored deflate block holds.
constexpr size_t kStoredBlockMax = 65535;

uint8_t* PutBe32(uint8_t* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(value >> shift);
  return out;
}

}  // namespace

std::optional<BmpPixels> FindBmpPixels(std::span<const uint8_t> bmp) {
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
  BmpPixels pixels;
  pixels.topDown = height < 0;
  pixels.width = static_cast<uint32_t>(width);
  pixels.height = static_cast<uint32_t>(pixels.topDown ? -height : height);
  if (pixels.width > kMaxSide || pixels.height > kMaxSide) return std::nullopt;
  pixels.stride = (size_t{pixels.width} * 3 + 3) / 4 * 4;
  if (pixelOffset > bmp.size() || pixels.stride * pixels.height > bmp.size() - pixelOffset) {
    return std::nullopt;
  }
  pixels.firstStoredRow = bmp.data() + pixelOffset;
  return pixels;
}

namespace {

constexpr uint8_t kSignatureAndHeader[] = {
    0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',  // signature
    0,    0,   0,   13,  'I',  'H',  'D',  'R'};  // the header chunk's length and type

// The image data: each row after its filter type 0 (none), in stored blocks after the zlib header,
// then the Adler-32 of the rows.
size_t ImageDataBytes(const BmpPixels& pixels) {
  const size_t rawBytes = (1 + size_t{pixels.width} * 3) * pixels.height;
  const size_t blocks = std::max<size_t>(1, (rawBytes + kStoredBlockMax - 1) / kStoredBlockMax);
  return 2 + 5 * blocks + rawBytes + 4;
}

}  // namespace

size_t PngBytes(const BmpPixels& pixels) {
  // The signature and header chunk, the image data chunk, the end chunk.
  return sizeof kSignatureAndHeader + 13 + 4 + 8 + ImageDataBytes(pixels) + 4 + 12;
}

void AppendPng(const BmpPixels& pixels, std::vector<uint8_t>& out) {
  const size_t rowBytes = 1 + size_t{pixels.width} * 3;
  const size_t rawBytes = rowBytes * pixels.height;
  const size_t dataBytes = ImageDataBytes(pixels);
  const size_t start = out.size();
  out.resize(start + PngBytes(pixels));
  uint8_t* at = out.data() + start;
  std::memcpy(at, kSignatureAndHeader, sizeof kSignatureAndHeader);
  at += sizeof kSignatureAndHeader;
  const auto endChunk = [&at](const uint8_t* type) {
    const uLong crc = crc32_z(0L, type, static_cast<size_t>(at - type));
    at = PutBe32(at, static_cast<uint32_t>(crc));
  };
  uint8_t* type = at - 4;
  at = PutBe32(at, pixels.width);
  at = PutBe32(at, pixels.height);
  for (const uint8_t byte : {8, 2, 0, 0, 0}) *at++ = byte;  // 8 bits, truecolour, no interlace
  endChunk(type);

  at = PutBe32(at, static_cast<uint32_t>(dataBytes));
  type = at;
  for (const char c : {'I', 'D', 'A', 'T'}) *at++ = static_cast<uint8_t>(c);
  *at++ = 0x78;  // deflate with a 32 KiB window
  *at++ = 0x01;  // no dictionary, the fastest level; the pair is a multiple of 31
  uLong adler = adler32_z(0L, nullptr, 0);
  size_t leftInBlock = 0;
  size_t leftInData = rawBytes;
  const auto openBlock = [&] {
    leftInBlock = std::min(leftInData, kStoredBlockMax);
    leftInData -= leftInBlock;
    const auto length = static_cast<uint16_t>(leftInBlock);
    *at++ = leftInData == 0 ? 1 : 0;  // the last block is marked final
    *at++ = static_cast<uint8_t>(length);
    *at++ = static_cast<uint8_t>(length >> 8);
    *at++ = static_cast<uint8_t>(~length);
    *at++ = static_cast<uint8_t>(~length >> 8);
  };
  if (rawBytes == 0) openBlock();
  // A row is made whole first, then copied into the block or blocks it falls in.
  std::vector<uint8_t> row(rowBytes);
  row[0] = 0;
  for (uint32_t r = 0; r < pixels.height; ++r) {
    const uint32_t stored = pixels.topDown ? r : pixels.height - 1 - r;
    const uint8_t* from = pixels.firstStoredRow + pixels.stride * stored;
    uint8_t* to = row.data() + 1;
    for (uint32_t column = 0; column < pixels.width; ++column, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
    adler = adler32_z(adler, row.data(), rowBytes);
    for (size_t done = 0; done < rowBytes;) {
      if (leftInBlock == 0) openBlock();
      const size_t taken = std::min(leftInBlock, rowBytes - done);
      std::memcpy(at, row.data() + done, taken);
      at += taken;
      done += taken;
      leftInBlock -= taken;
    }
  }
  at = PutBe32(at, static_cast<uint32_t>(adler));
  endChunk(type);

  at = PutBe32(at, 0);
  type = at;
  for (const char c : {'I', 'E', 'N', 'D'}) *at++ = static_cast<uint8_t>(c);
  endChunk(type);
}

}  // namespace trackloom::gltf
