#include "app/fixtures.h"

#include <QFile>
#include <cstring>

namespace apptest {

namespace {

void PutBE32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void PutBE16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void PutId(Bytes& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}
void PadTo4(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}
void SetBE32(Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Row pairs: each word holds pixel (x, 2k) in its first half and (x, 2k + 1) in its second.
void PutRowPairs(Bytes& out, int width, int height, const Pattern& pattern) {
  for (int pair = 0; pair < (height + 1) / 2; ++pair) {
    for (int x = 0; x < width; ++x) {
      PutBE16(out, pattern(x, 2 * pair));
      PutBE16(out, 2 * pair + 1 < height ? pattern(x, 2 * pair + 1) : 0);
    }
  }
}

uint32_t LE32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

uint16_t DefaultPattern(int x, int y) {
  // Red from x, green from y, some blue, so rows, columns and channels all differ.
  return static_cast<uint16_t>(((x & 31) << 10) | ((y & 31) << 5) | ((x + y) % 7 + 3));
}

Bytes UnpackedCel16(int width, int height, const Pattern& pattern, uint32_t depthCode) {
  Bytes out;
  PutId(out, "CCB ");
  PutBE32(out, 80);
  PutBE32(out, 0);
  PutBE32(out, 0x400000);  // preamble in the block, unpacked
  for (int i = 0; i < 12; ++i) PutBE32(out, 0);
  PutBE32(out, 0x10 | depthCode);  // uncoded
  PutBE32(out, 0);
  PutBE32(out, static_cast<uint32_t>(width));
  PutBE32(out, static_cast<uint32_t>(height));
  const int evenWidth = (width + 1) & ~1;
  PutId(out, "PDAT");
  PutBE32(out, 8 + static_cast<uint32_t>(evenWidth * height * 2));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < evenWidth; ++x) PutBE16(out, x < width ? pattern(x, y) : 0);
  }
  return out;
}

Bytes PackedCel16TransparentFirst(uint16_t colour) {
  Bytes out;
  PutId(out, "CCB ");
  PutBE32(out, 80);
  PutBE32(out, 0);
  PutBE32(out, 0x400000 | 0x200);  // preamble in the block, packed
  for (int i = 0; i < 12; ++i) PutBE32(out, 0);
  PutBE32(out, 0x16);  // uncoded, 16 bits per pixel
  PutBE32(out, 0);
  PutBE32(out, 2);
  PutBE32(out, 1);
  PutId(out, "PDAT");
  PutBE32(out, 16);
  // Row offset field 0 (the next row 8 bytes on), a transparent packet of 1, a literal of 1, end.
  const Bytes row = {
      0, 0, 0x80, 0x40, static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour), 0, 0};
  out.insert(out.end(), row.begin(), row.end());
  return out;
}

Bytes ImagPicture(int width, int height, const Pattern& pattern) {
  Bytes out;
  PutId(out, "IMAG");
  PutBE32(out, 24);
  PutBE32(out, static_cast<uint32_t>(width));
  PutBE32(out, static_cast<uint32_t>(height));
  PutBE32(out, 0);
  PutBE32(out, 0);
  PutId(out, "PDAT");
  PutBE32(out, 8 + static_cast<uint32_t>(((height + 1) / 2) * width * 4));
  PutRowPairs(out, width, height, pattern);
  return out;
}

Bytes Banner(int width, int height, const Pattern& pattern) {
  Bytes out = {0x01, 'A', 'P', 'P'};
  PutId(out, "SCRN");
  PutBE32(out, 0);
  PutBE16(out, static_cast<uint32_t>(height));
  PutBE16(out, static_cast<uint32_t>(width));
  PutBE32(out, 0);
  PutBE32(out, 0);
  PutRowPairs(out, width, height, pattern);
  // The size check counts from byte 84.
  out.resize(std::max(out.size(), 84 + static_cast<size_t>(width) * height * 2), 0);
  return out;
}

Bytes BigArchive(const std::vector<Bytes>& contents) {
  Bytes out;
  PutBE32(out, static_cast<uint32_t>(contents.size()));
  for (int i = 0; i < 3; ++i) PutBE32(out, 0);
  uint32_t offset = 16 + 12 * static_cast<uint32_t>(contents.size());
  for (size_t i = 0; i < contents.size(); ++i) {
    PutBE32(out, 0x42494730u + static_cast<uint32_t>(i));
    PutBE32(out, static_cast<uint32_t>(contents[i].size()));
    PutBE32(out, offset);
    offset += static_cast<uint32_t>(contents[i].size());
  }
  for (const Bytes& item : contents) out.insert(out.end(), item.begin(), item.end());
  return out;
}

Bytes CinepakStream(int width, int height, uint32_t frameCount,
                    const std::vector<StreamFrame>& frames) {
  Bytes out;
  // Film header chunk.
  PutId(out, "FILM");
  PutBE32(out, 48);
  PutBE32(out, 0);
  PutBE32(out, 0);
  PutId(out, "FHDR");
  PutBE32(out, 0);
  PutId(out, "cvid");
  PutBE32(out, static_cast<uint32_t>(height));
  PutBE32(out, static_cast<uint32_t>(width));
  PutBE32(out, 0);
  PutBE32(out, frameCount);
  PutBE32(out, 0);
  for (const StreamFrame& frame : frames) {
    // One key strip over the whole picture: a one-entry grey V1 codebook and a V1 index per
    // block.
    const uint32_t blocks = static_cast<uint32_t>(((width + 3) / 4) * ((height + 3) / 4));
    Bytes data;
    PutBE32(data, 0);
    PutBE16(data, static_cast<uint32_t>(width));
    PutBE16(data, static_cast<uint32_t>(height));
    PutBE16(data, 1);
    PutBE16(data, 0x1000);
    PutBE16(data, 12 + 8 + 4 + blocks);
    PutBE16(data, 0);
    PutBE16(data, 0);
    PutBE16(data, static_cast<uint32_t>(height));
    PutBE16(data, static_cast<uint32_t>(width));
    PutBE16(data, 0x2600);
    PutBE16(data, 8);
    for (int i = 0; i < 4; ++i) data.push_back(frame.grey);
    PutBE16(data, 0x3200);
    PutBE16(data, 4 + blocks);
    data.insert(data.end(), blocks, 0);

    const size_t start = out.size();
    PutId(out, "FILM");
    PutBE32(out, 0);  // size, set below
    PutBE32(out, 0);
    PutBE32(out, 0);
    PutId(out, "FRME");
    PutBE32(out, frame.duration);
    PutBE32(out, static_cast<uint32_t>(data.size()) + 8);
    out.insert(out.end(), data.begin(), data.end());
    PadTo4(out);
    SetBE32(out, start + 4, static_cast<uint32_t>(out.size() - start));
  }
  return out;
}

uint32_t DisplayColour(uint16_t colour) {
  const uint32_t red = ((colour >> 10) & 31u) << 3;
  const uint32_t green = ((colour >> 5) & 31u) << 3;
  const uint32_t blue = (colour & 31u) << 3;
  return (red << 16) | (green << 8) | blue;
}

bool WriteFile(const QString& path, const Bytes& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

Bytes ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  return Bytes(all.begin(), all.end());
}

Bmp ReadBmp(const QString& path) {
  Bmp bmp;
  const Bytes b = ReadFile(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return bmp;
  const uint32_t dataOffset = LE32(b, 10);
  const auto width = static_cast<int32_t>(LE32(b, 18));
  const auto height = static_cast<int32_t>(LE32(b, 22));
  const uint32_t bitsAndPlanes = LE32(b, 26);
  if ((bitsAndPlanes >> 16) != 32 || LE32(b, 30) != 0 || width < 0 || height < 0) return bmp;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (dataOffset + count * 4 > b.size()) return bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.pixels.resize(count);
  for (int32_t y = 0; y < height; ++y) {
    const size_t row = dataOffset + static_cast<size_t>(height - 1 - y) * width * 4;
    for (int32_t x = 0; x < width; ++x) {
      bmp.pixels[static_cast<size_t>(y) * width + x] = LE32(b, row + static_cast<size_t>(x) * 4);
    }
  }
  bmp.ok = true;
  return bmp;
}

}  // namespace apptest
