#include "formats/cel.h"

#include <algorithm>
#include <array>

namespace lanternfish {

namespace {

// A chunk: identifier, size (header included), contents.
constexpr uint64_t kChunkSizeOffset = 4;
constexpr int64_t kChunkHeaderBytes = 8;
// "PLUT": identifier, size, entry count, then the 16-bit colours.
constexpr uint64_t kPlutEntriesOffset = 12;

// The big-endian word at byte offset 4 * index of the file; words outside it read as zero.
uint32_t FileWord(const ByteReader& image, int64_t index) {
  return index < 0 ? 0 : image.be32At(static_cast<uint64_t>(index) * 4);
}

// Reads the pixel data as one stream of bits, most significant bit of each byte first. Every
// read is checked against the end of the data by the caller through has().
class BitReader {
 public:
  BitReader(std::span<const uint8_t> data, size_t startByte)
      : next_(data.data() + std::min(startByte, data.size())), end_(data.data() + data.size()) {}

  bool has(size_t bits) const {
    return static_cast<size_t>(end_ - next_) * 8 + static_cast<size_t>(held_) >= bits;
  }

  // 1 <= bits <= 16; has(bits) must hold.
  uint32_t read(int bits) {
    while (held_ < bits) {
      window_ = (window_ << 8) | *next_++;
      held_ += 8;
    }
    held_ -= bits;
    return static_cast<uint32_t>(window_ >> held_) & ((1u << bits) - 1u);
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t window_ = 0;  // the low held_ bits are the next ones to read
  int held_ = 0;
};

// Colours of every value a pixel of up to 8 bits can hold, worked out once per cel.
std::array<ColourWord, 256> SmallValueColours(const CelState& cel, int bits) {
  std::array<ColourWord, 256> colours{};
  const size_t values = size_t{1} << bits;
  for (size_t v = 0; v < values; ++v) {
    uint16_t colour = 0;
    if (bits <= 4) {
      colour = cel.CelPalette[v];
    } else if (bits == 8 && cel.uncoded()) {
      // RRRGGGBB: the top bits of the 5-bit red, green and blue fields.
      colour = static_cast<uint16_t>(((v & 3u) << 3) | ((v & 0x1Cu) << 5) | ((v & 0xE0u) << 7));
    } else {
      colour = cel.CelPalette[v & 31u];
    }
    colours[v] = Rgb555ToColour(colour);
  }
  return colours;
}

// A packet's header byte: its kind in the top two bits, its pixel count less one in the rest.
enum class PacketType : uint32_t { End = 0, Literal = 1, Transparent = 2, Repeat = 3 };
struct PacketHeader {
  PacketType type;
  int32_t count;
};
constexpr PacketHeader ParsePacketHeader(uint32_t byte) {
  return {static_cast<PacketType>((byte >> 6) & 3u), static_cast<int32_t>((byte & 0x3Fu) + 1)};
}

// Packed rows of 1 to 8 bits per pixel: an offset field to the next row, then packets.
void DecodePackedRows(const CelState& cel, int bits, CurrentPicture& picture) {
  const auto colours = SmallValueColours(cel, bits);
  const std::span<const uint8_t> data(cel.pixelData);
  const ByteReader values(data);
  const size_t fieldBytes = bits == 8 ? 2 : 1;
  const int32_t width = cel.width;
  size_t rowStart = 0;
  for (int32_t y = 0; y < cel.height; ++y) {
    if (rowStart + fieldBytes > data.size()) return;  // no further row offset to follow
    const uint32_t field = fieldBytes == 2 ? values.be16At(rowStart) : data[rowStart];
    const size_t nextRow = rowStart + (size_t{field} + 2) * 4;
    uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    BitReader reader(data, rowStart + fieldBytes);
    int32_t x = 0;
    while (x < width && reader.has(8)) {
      const auto [type, count] = ParsePacketHeader(reader.read(8));
      if (type == PacketType::End) break;
      if (type == PacketType::Transparent) {
        x += count;
        continue;
      }
      if (!reader.has(static_cast<size_t>(bits))) break;
      if (type == PacketType::Literal) {
        const int32_t end = std::min(width, x + count);
        if (reader.has(static_cast<size_t>(end - x) * static_cast<size_t>(bits))) {
          while (x < end) row[x++] = colours[reader.read(bits)];  // all there: no check per value
          continue;
        }
        for (; x < end; ++x) {
          if (!reader.has(static_cast<size_t>(bits))) break;
          row[x] = colours[reader.read(bits)];
        }
      } else {
        const ColourWord colour = colours[reader.read(bits)];
        const int32_t end = std::min(width, x + count);
        std::fill(row + x, row + end, colour);
        x = end;
      }
    }
    rowStart = nextRow;
  }
}

// A whole row of values of Bits (1, 2, 4 or 6) bits, most significant first, from bytes that hold
// all of them: a byte (or, for 6 bits, three bytes) at a time, without a check per value.
template <int Bits>
void ExpandWholeRow(const uint8_t* bytes, size_t width, const std::array<ColourWord, 256>& colours,
                    uint32_t* row) {
  if constexpr (Bits == 6) {
    size_t x = 0;
    for (; x + 4 <= width; x += 4, bytes += 3) {
      const uint32_t group = (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
      row[x] = colours[group >> 18];
      row[x + 1] = colours[(group >> 12) & 63u];
      row[x + 2] = colours[(group >> 6) & 63u];
      row[x + 3] = colours[group & 63u];
    }
    // One to three values left, in the next one to three bytes.
    uint32_t group = 0;
    for (size_t i = 0; i < (width - x) * 6; i += 8) group = (group << 8) | *bytes++;
    group <<= 24 - ((width - x) * 6 + 7) / 8 * 8;
    for (int shift = 18; x < width; ++x, shift -= 6) row[x] = colours[(group >> shift) & 63u];
  } else {
    constexpr size_t kPerByte = 8 / Bits;
    constexpr uint32_t kMask = (1u << Bits) - 1u;
    size_t x = 0;
    for (; x + kPerByte <= width; x += kPerByte) {
      const uint32_t byte = *bytes++;
      for (size_t i = 0; i < kPerByte; ++i) {
        row[x + i] = colours[(byte >> (8 - Bits * (i + 1))) & kMask];
      }
    }
    if (x < width) {
      const uint32_t byte = *bytes;
      for (size_t i = 0; x < width; ++x, ++i) {
        row[x] = colours[(byte >> (8 - Bits * (i + 1))) & kMask];
      }
    }
  }
}

// Unpacked rows of 1 to 8 bits per pixel, each a whole number of 32-bit words.
void DecodeUnpackedRows(const CelState& cel, int bits, CurrentPicture& picture) {
  const auto colours = SmallValueColours(cel, bits);
  const std::span<const uint8_t> data(cel.pixelData);
  const auto width = static_cast<size_t>(cel.width);
  const size_t stride = ((width * static_cast<size_t>(bits) + 31) / 32) * 4;
  for (size_t y = 0; y < static_cast<size_t>(cel.height); ++y) {
    const size_t start = y * stride;
    if (start >= data.size()) return;
    uint32_t* row = picture.pixels.data() + y * width;
    if (bits == 8) {
      const size_t available = std::min(width, data.size() - start);
      const uint8_t* values = data.data() + start;
      for (size_t x = 0; x < available; ++x) row[x] = colours[values[x]];
      continue;
    }
    if ((width * static_cast<size_t>(bits) + 7) / 8 <= data.size() - start) {
      const uint8_t* bytes = data.data() + start;
      switch (bits) {
        case 1:
          ExpandWholeRow<1>(bytes, width, colours, row);
          continue;
        case 2:
          ExpandWholeRow<2>(bytes, width, colours, row);
          continue;
        case 4:
          ExpandWholeRow<4>(bytes, width, colours, row);
          continue;
        case 6:
          ExpandWholeRow<6>(bytes, width, colours, row);
          continue;
        default:
          break;
      }
    }
    BitReader reader(data, start);
    for (size_t x = 0; x < width && reader.has(static_cast<size_t>(bits)); ++x) {
      row[x] = colours[reader.read(bits)];
    }
  }
}

ColourWord WideValueColour(const CelState& cel, const std::array<ColourWord, 32>& palette,
                           uint16_t value) {
  return cel.uncoded() ? Rgb555ToColour(value) : palette[value & 31u];
}

std::array<ColourWord, 32> PaletteColours(const CelState& cel) {
  std::array<ColourWord, 32> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Rgb555ToColour(cel.CelPalette[i]);
  return colours;
}

// Packed 16-bit rows: byte-aligned packets of big-endian values.
void DecodePackedWideRows(const CelState& cel, CurrentPicture& picture) {
  const auto palette = PaletteColours(cel);
  const std::span<const uint8_t> data(cel.pixelData);
  const ByteReader values(data);
  const int32_t width = cel.width;
  size_t rowStart = 0;
  for (int32_t y = 0; y < cel.height; ++y) {
    if (rowStart + 2 > data.size()) return;
    const size_t nextRow = rowStart + (size_t{values.be16At(rowStart)} + 2) * 4;
    uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    size_t at = rowStart + 2;
    int32_t x = 0;
    while (x < width && at < data.size()) {
      const auto [type, count] = ParsePacketHeader(data[at++]);
      if (type == PacketType::End) break;
      if (type == PacketType::Transparent) {
        x += count;
        continue;
      }
      if (type == PacketType::Literal) {
        int32_t i = 0;
        for (; i < count && x < width && at + 2 <= data.size(); ++i, at += 2) {
          row[x++] = WideValueColour(cel, palette, values.be16At(at));
        }
        if (i < count && x < width) break;  // the packet runs past the pixel data
      } else {
        if (at + 2 > data.size()) break;
        const ColourWord colour = WideValueColour(cel, palette, values.be16At(at));
        at += 2;
        const int32_t end = std::min(width, x + count);
        std::fill(row + x, row + end, colour);
        x = end;
      }
    }
    rowStart = nextRow;
  }
}

// Unpacked 16-bit rows: width rounded up to even values per row.
void DecodeUnpackedWideRows(const CelState& cel, CurrentPicture& picture) {
  const auto palette = PaletteColours(cel);
  const std::span<const uint8_t> data(cel.pixelData);
  const ByteReader values(data);
  const auto width = static_cast<size_t>(cel.width);
  const size_t stride = ((width + 1) & ~size_t{1}) * 2;
  for (size_t y = 0; y < static_cast<size_t>(cel.height); ++y) {
    const size_t start = y * stride;
    if (start >= data.size()) return;
    const size_t available = std::min(width, (data.size() - start) / 2);
    uint32_t* row = picture.pixels.data() + y * width;
    for (size_t x = 0; x < available; ++x) {
      row[x] = WideValueColour(cel, palette, values.be16At(start + 2 * x));
    }
  }
}

// Left/right-form 16-bit rows: row pairs of width words, each word one column of the pair, the
// upper row's pixel in its high half and the lower row's in its low half.
void DecodeLeftRightRows(const CelState& cel, CurrentPicture& picture) {
  const auto palette = PaletteColours(cel);
  const std::span<const uint8_t> data(cel.pixelData);
  const ByteReader values(data);
  const auto width = static_cast<size_t>(cel.width);
  const size_t pairStride = width * 4;
  for (size_t y = 0; y < static_cast<size_t>(cel.height); ++y) {
    const size_t start = (y / 2) * pairStride + (y & 1) * 2;
    if (start >= data.size()) return;
    // Whole words only: a pixel whose word is cut off by the end of the data stays unwritten.
    const size_t available = std::min(width, (data.size() - (y / 2) * pairStride) / 4);
    uint32_t* row = picture.pixels.data() + y * width;
    for (size_t x = 0; x < available; ++x) {
      row[x] = WideValueColour(cel, palette, values.be16At(start + 4 * x));
    }
  }
}

}  // namespace

int CelBitsPerPixel(uint32_t depthCode) {
  static constexpr int kBits[8] = {0, 1, 2, 4, 6, 8, 16, 0};
  return kBits[depthCode & 7u];
}

CelResult LoadCelImage(CelState& cel, CurrentPicture& picture, const FileImage& image) {
  // The file and its spare zeros: a payload may run up to 8 bytes into them (see below).
  const ByteReader file = image.reader();
  cel.dataEnd = 0;
  cel.dataAsked = 0;
  if (image.length < 4 || !file.tagAt(0, "CCB ")) return CelResult::NotACel;

  // Width and height close the control block whatever its size; the words from index 3 on fill
  // the block words, and words a short block lacks keep the previous cel's values.
  const int64_t words = FileWord(file, 1) / 4;
  const auto width = static_cast<int32_t>(FileWord(file, words - 2));
  const auto height = static_cast<int32_t>(FileWord(file, words - 1));
  for (int64_t index = 3; index <= words - 3 && index - 3 < static_cast<int64_t>(kCelBlockWords);
       ++index) {
    cel.blockWords[static_cast<size_t>(index - 3)] = FileWord(file, index);
  }
  cel.width = width;
  cel.height = height;
  picture.width = width;
  picture.height = height;
  if (width < 0 || height < 0 || int64_t{width} * height > kMaxCelPixels) return CelResult::BadSize;

  const int64_t plut = FindChunkWord(image.file(), image.length, "PLUT");
  if (plut >= 0) {
    const auto entries = static_cast<uint64_t>(plut) * 4 + kPlutEntriesOffset;
    for (size_t i = 0; i < cel.CelPalette.size(); ++i) {
      cel.CelPalette[i] = file.be16At(entries + 2 * i);
    }
  }

  const int64_t pdat = FindChunkWord(image.file(), image.length, "PDAT");
  if (pdat < 0) return CelResult::NoPixelData;
  const auto chunk = static_cast<uint64_t>(pdat) * 4;
  // A chunk size below its own 8-byte header leaves an empty payload.
  const int64_t payloadSize =
      std::max<int64_t>(int64_t{file.be32At(chunk + kChunkSizeOffset)} - kChunkHeaderBytes, 0);
  if (static_cast<int64_t>(image.length - chunk) < payloadSize) {
    cel.dataEnd = image.length;
    cel.dataAsked = chunk + static_cast<uint64_t>(kChunkHeaderBytes + payloadSize);
    return CelResult::BadSize;
  }

  // The check above lets the payload run up to 8 bytes into the zero spare after the file.
  const uint64_t payload = chunk + kChunkHeaderBytes;
  uint64_t pixelsStart = payload;
  if ((cel.flags() & kPreambleInBlockFlag) == 0) {
    cel.blockWords[kPreamble0Word] = file.be32At(payload);
    pixelsStart += 4;
    if ((cel.flags() & kPackedFlag) == 0) {
      cel.blockWords[kPreamble1Word] = file.be32At(payload + 4);
      pixelsStart += 4;
    }
  }
  const uint64_t payloadEnd = payload + static_cast<uint64_t>(payloadSize);
  if (pixelsStart < payloadEnd) {
    const std::span<const uint8_t> pixels = file.sub(pixelsStart, payloadEnd - pixelsStart);
    cel.pixelData.assign(pixels.begin(), pixels.end());
  } else {
    cel.pixelData.clear();
  }
  return CelResult::Loaded;
}

DecodeCelResult DecodeCel(const CelState& cel, CurrentPicture& picture) {
  picture.width = cel.width;
  picture.height = cel.height;
  picture.order = PixelOrder::Picture;
  picture.blackIsTransparent = !cel.background();
  picture.pixels.clear();
  if (cel.width < 0 || cel.height < 0 || int64_t{cel.width} * cel.height > kMaxCelPixels) {
    // Only a cel that LoadCel refused has such a size; nothing to expand.
    picture.width = 0;
    picture.height = 0;
    return DecodeCelResult::UnsupportedDepth;
  }
  picture.pixels.assign(static_cast<size_t>(cel.width) * static_cast<size_t>(cel.height),
                        kUnwrittenPixel);
  const int bits = CelBitsPerPixel(cel.depthCode());
  if (bits == 0) return DecodeCelResult::UnsupportedDepth;
  if (picture.pixels.empty()) return DecodeCelResult::Decoded;  // rows of no pixels
  if (bits == 16) {
    if (cel.packed()) {
      DecodePackedWideRows(cel, picture);
    } else if (cel.leftRightForm()) {
      DecodeLeftRightRows(cel, picture);
    } else {
      DecodeUnpackedWideRows(cel, picture);
    }
  } else if (cel.packed()) {
    DecodePackedRows(cel, bits, picture);
  } else {
    DecodeUnpackedRows(cel, bits, picture);
  }
  return DecodeCelResult::Decoded;
}

void ReleaseCelPixels(CelState& cel) {
  cel.pixelData = {};
}

}  // namespace lanternfish
