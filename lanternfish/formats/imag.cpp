#include "formats/imag.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "io/byte_reader.h"

namespace lanternfish {

namespace {

constexpr uint8_t kBannerSignature[8] = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N'};
constexpr uint64_t kBannerHeight = 12;
constexpr uint64_t kBannerWidth = 14;
constexpr uint64_t kBannerPixels = 24;
// A banner's pixel bytes are counted from here, not from where they start.
constexpr uint64_t kBannerSizeReference = 84;
// The banner screen's header gives the count of its pixel bytes.
constexpr uint64_t kBannerPixelBytes = 8;

// Fields of the "IMAG" chunk, counted from its identifier.
constexpr uint64_t kImagChunkSize = 4;
constexpr uint64_t kImagWidth = 8;
constexpr uint64_t kImagHeight = 12;
constexpr uint64_t kImagBytesPerRow = 16;
constexpr uint64_t kImagBitsPerPixel = 20;
constexpr uint64_t kImagPixelOrder = 26;
// Only a chunk this long holds the one-byte fields; in the 24-byte chunks other tools write, the
// bytes after it are zero or belong to the next chunk.
constexpr uint32_t kFullImagChunk = 28;
constexpr uint64_t kPdatPayload = 8;

// "VDL " chunk: the entry count at 8, the entries from 12; an entry is a control word, three
// address words and 36 command words.
constexpr uint64_t kVdlCount = 8;
constexpr uint64_t kVdlEntries = 12;
constexpr uint64_t kVdlEntryBytes = 40 * 4;
constexpr uint64_t kVdlCommands = 4 * 4;
constexpr uint64_t kVdlCommandWords = 36;

// The 32 colour registers of one display line, each component already in its place of a
// ColourWord, so a pixel is three look-ups and two ors.
struct LineTables {
  std::array<ColourWord, 32> red{};
  std::array<ColourWord, 32> green{};
  std::array<ColourWord, 32> blue{};

  ColourWord colour(uint16_t value) const {
    return red[(value >> 10) & 31u] | green[(value >> 5) & 31u] | blue[value & 31u];
  }
};

// The tables before any command: register i holds i << 3 in every component, which makes a
// value's colour its plain 5-5-5 reading.
LineTables LinearRamp() {
  LineTables tables;
  for (uint32_t i = 0; i < 32; ++i) {
    tables.red[i] = i << 3;
    tables.green[i] = (i << 3) << 8;
    tables.blue[i] = (i << 3) << 16;
  }
  return tables;
}

// The command words of one entry in order; a later word for the same register wins. Words are
// told apart by their kind, wherever they stand among the 36.
void ApplyLineCommands(const ByteReader& entry, LineTables& tables) {
  for (uint64_t i = 0; i < kVdlCommandWords; ++i) {
    const uint32_t word = entry.be32At(kVdlCommands + i * 4);
    // Bit 31 set: a background colour (0xE0), display control (110000), a no-operation word
    // (0xE1000000) or a kind not known; none of them writes a colour register.
    if ((word & 0x80000000u) != 0) continue;
    const uint32_t which = (word >> 29) & 3u;  // 0 all three tables, 1 blue, 2 green, 3 red
    const uint32_t reg = (word >> 24) & 31u;
    if (which == 0 || which == 3) tables.red[reg] = (word >> 16) & 0xFFu;
    if (which == 0 || which == 2) tables.green[reg] = word & 0xFF00u;
    if (which == 0 || which == 1) tables.blue[reg] = (word & 0xFFu) << 16;
  }
}

// The "VDL " chunk, met by stepping from chunk to chunk by their sizes from the start of the
// file: pixel data may hold those four characters, so it is never searched for.
std::span<const uint8_t> FindLineTableChunk(const ByteReader& file) {
  uint64_t at = 0;
  while (file.fits(at, 8)) {
    const uint32_t size = file.be32At(at + 4);
    if (file.tagAt(at, "VDL ")) return file.sub(at, size);
    if (size < 8) break;
    at += size;
  }
  return {};
}

// One set of tables per entry, each entry starting from the one before it. Entries past the
// picture's last row, or past the chunk's end, are not read.
std::vector<LineTables> ReadLineTables(std::span<const uint8_t> chunk, int64_t rows) {
  const ByteReader vdl(chunk);
  const uint64_t present =
      vdl.size() > kVdlEntries ? (vdl.size() - kVdlEntries) / kVdlEntryBytes : 0;
  const uint64_t count = std::min<uint64_t>(
      {vdl.be32At(kVdlCount), present, static_cast<uint64_t>(std::max<int64_t>(rows, 1))});
  std::vector<LineTables> entries;
  entries.reserve(static_cast<size_t>(count));
  LineTables tables = LinearRamp();
  for (uint64_t i = 0; i < count; ++i) {
    ApplyLineCommands(vdl.range(kVdlEntries + i * kVdlEntryBytes, kVdlEntryBytes), tables);
    entries.push_back(tables);
  }
  return entries;
}

// Where the pixel values lie: the first byte and the distance from row to row (from row pair to
// row pair in the RowPairs layout).
struct PixelPlacement {
  ImagLayout layout = ImagLayout::RowPairs;
  uint64_t start = 0;
  uint64_t stride = 0;
};

uint64_t BytesPerPixel(ImagLayout layout) {
  switch (layout) {
    case ImagLayout::Rows332:
      return 1;
    case ImagLayout::CoarseFine:
      return 4;
    case ImagLayout::RowPairs:
    case ImagLayout::Rows16:
      break;
  }
  return 2;
}

// One 8-bit component of a "24-bit" pixel from its coarse index a and fine index b.
uint32_t CoarseFineLevel(uint32_t a, uint32_t b) {
  const int32_t level = b < 8 ? (31 - static_cast<int32_t>(a)) * 8 + static_cast<int32_t>(b)
                              : (46 - static_cast<int32_t>(a)) * 8 + static_cast<int32_t>(b - 8);
  return static_cast<uint32_t>(std::clamp(level, 0, 255));
}

ColourWord CoarseFineColour(uint32_t word) {
  const uint32_t coarse = word >> 16;
  const uint32_t fine = word & 0xFFFFu;
  const uint32_t red = CoarseFineLevel((coarse >> 10) & 31u, (fine >> 10) & 31u);
  const uint32_t green = CoarseFineLevel((coarse >> 5) & 31u, (fine >> 5) & 31u);
  const uint32_t blue = CoarseFineLevel(coarse & 31u, fine & 31u);
  return red | (green << 8) | (blue << 16);
}

// RRRGGGBB: the top bits of the 5-bit red, green and blue fields.
ColourWord Rgb332Colour(uint32_t value) {
  return Rgb555ToColour(
      static_cast<uint16_t>(((value & 3u) << 3) | ((value & 0x1Cu) << 5) | ((value & 0xE0u) << 7)));
}

// Fills the picture's rows, whose pixels start black; 16-bit values past the end of the file read
// as zero.
void DecodePixels(const ByteReader& file, const PixelPlacement& place,
                  const std::vector<LineTables>& lineTables, CurrentPicture& picture) {
  const auto w = static_cast<size_t>(picture.width);
  const auto h = static_cast<size_t>(picture.height);
  for (size_t y = 0; y < h; ++y) {
    uint32_t* row = picture.pixels.data() + y * w;
    const LineTables& tables = lineTables[std::min(y, lineTables.size() - 1)];
    switch (place.layout) {
      case ImagLayout::RowPairs: {
        // Each 32-bit word holds the pixel of the even row, then the one of the odd row.
        const uint64_t rowStart = place.start + (y / 2) * place.stride + (y & 1) * 2;
        for (size_t x = 0; x < w; ++x) row[x] = tables.colour(file.be16At(rowStart + x * 4));
        break;
      }
      case ImagLayout::Rows16: {
        const uint64_t rowStart = place.start + y * place.stride;
        for (size_t x = 0; x < w; ++x) row[x] = tables.colour(file.be16At(rowStart + x * 2));
        break;
      }
      case ImagLayout::Rows332: {
        const std::span<const uint8_t> values = file.sub(place.start + y * place.stride, w);
        for (size_t x = 0; x < values.size(); ++x) row[x] = Rgb332Colour(values[x]);
        break;
      }
      case ImagLayout::CoarseFine: {
        // A zero word is a light grey, not black: words past the end of the file are not read
        // and leave their pixels black.
        const ByteReader words = file.range(place.start + y * place.stride, uint64_t{w} * 4);
        const size_t present = words.size() / 4;
        for (size_t x = 0; x < present; ++x) row[x] = CoarseFineColour(words.be32At(x * 4));
        break;
      }
    }
  }
}

}  // namespace

ImagResult LoadImag(CurrentPicture& picture, const std::string& path, ImagForm* form) {
  if (form != nullptr) *form = ImagForm::None;
  FileImage image;
  switch (ReadFileImage(path, kMaxPictureFileLength, image)) {
    case FileImageResult::CannotOpen:
      return ImagResult::CannotOpen;
    case FileImageResult::TooLong:
      return ImagResult::TooLong;
    case FileImageResult::Ok:
      break;
  }
  return LoadImagImage(picture, image, form);
}

ImagResult LoadImagImage(CurrentPicture& picture, const FileImage& image, ImagForm* form) {
  ImagDetails details;
  const ImagResult result = LoadImagBytes(picture, image.file(), &details);
  if (form != nullptr) *form = details.form;
  return result;
}

ImagResult LoadImagBytes(CurrentPicture& picture, std::span<const uint8_t> bytes,
                         ImagDetails* details) {
  ImagDetails seen;
  if (details != nullptr) *details = seen;
  const ByteReader file(bytes);
  int64_t width = 0;
  int64_t height = 0;
  uint64_t sizeReference = 0;
  uint64_t bytesPerRow = 0;
  PixelPlacement place;
  std::span<const uint8_t> lineTableChunk;
  // A stream is no IMAG file, though it may hold aligned "IMAG" words: the data type of its
  // "JOIN" chunks, and the pieces of the pictures joined from them.
  for (const char* streamChunk : {"JOIN", "SANM", "CTRL", "SHDR", "FILL", "SNDS", "FILM", "EZFL"}) {
    if (file.tagAt(0, streamChunk)) return ImagResult::NotAnImage;
  }
  const int64_t imag = FindChunkWord(bytes, bytes.size(), "IMAG");
  if (imag >= 0) {
    const auto chunk = static_cast<uint64_t>(imag) * 4;
    width = static_cast<int32_t>(file.be32At(chunk + kImagWidth));
    height = static_cast<int32_t>(file.be32At(chunk + kImagHeight));
    const int64_t pdat = FindChunkWord(bytes, bytes.size(), "PDAT");
    if (pdat < 0) return ImagResult::NotAnImage;
    sizeReference = static_cast<uint64_t>(pdat) * 4;
    place.start = sizeReference + kPdatPayload;
    seen.form = ImagForm::Imag;
    const std::span<const uint8_t> fields = file.sub(chunk + kImagBitsPerPixel, 8);
    const uint32_t bits = fields.size() == 8 ? fields[0] : 0;
    if (file.be32At(chunk + kImagChunkSize) >= kFullImagChunk &&
        (bits == 8 || bits == 16 || bits == 32)) {
      const uint8_t pixelOrder = fields[kImagPixelOrder - kImagBitsPerPixel];
      bytesPerRow = file.be32At(chunk + kImagBytesPerRow);
      if (bits == 32) {
        place.layout = ImagLayout::CoarseFine;
      } else if (bits == 8) {
        place.layout = ImagLayout::Rows332;
      } else if (pixelOrder == 0) {
        place.layout = ImagLayout::Rows16;
      }
      if (bits == 16) lineTableChunk = FindLineTableChunk(file);
    }
  } else {
    if (!file.fits(0, sizeof kBannerSignature) ||
        std::memcmp(bytes.data(), kBannerSignature, sizeof kBannerSignature) != 0) {
      return ImagResult::NotAnImage;
    }
    height = file.be16At(kBannerHeight);
    width = file.be16At(kBannerWidth);
    place.start = kBannerPixels;
    sizeReference = kBannerSizeReference;
    seen.form = ImagForm::Banner;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.order = PixelOrder::Picture;
  picture.blackIsTransparent = false;
  seen.layout = place.layout;
  if (details != nullptr) *details = seen;

  // Both sizes negative would give a positive product: each is checked on its own.
  if (width < 0 || height < 0 || width * height > kMaxImagPixels) return ImagResult::BadSize;
  const uint64_t available = bytes.size() > sizeReference ? bytes.size() - sizeReference : 0;
  uint64_t needed = static_cast<uint64_t>(width * height) * 2;
  if (place.layout == ImagLayout::RowPairs) {
    place.stride = static_cast<uint64_t>(width) * 4;
  } else {
    // Rows in order may be padded to the header's bytes per row; a row length the file cannot
    // hold is taken as unpadded.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * BytesPerPixel(place.layout);
    const auto span = [&](uint64_t stride) {
      return height == 0 || width == 0 ? 0 : static_cast<uint64_t>(height - 1) * stride + rowBytes;
    };
    place.stride =
        bytesPerRow >= rowBytes && span(bytesPerRow) <= available ? bytesPerRow : rowBytes;
    needed = span(place.stride);
  }
  if (bytes.size() < sizeReference || available < needed) {
    seen.dataEnd = bytes.size();
    seen.dataAsked = sizeReference + needed;
    if (details != nullptr) *details = seen;
    return ImagResult::BadSize;
  }

  std::vector<LineTables> lineTables;
  if (!lineTableChunk.empty()) lineTables = ReadLineTables(lineTableChunk, height);
  seen.lineTableEntries = static_cast<int32_t>(lineTables.size());
  if (details != nullptr) *details = seen;
  if (lineTables.empty()) lineTables.push_back(LinearRamp());

  picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                        Rgb555ToColour(0));
  if (picture.pixels.empty()) return ImagResult::Loaded;  // rows of no pixels
  DecodePixels(file, place, lineTables, picture);
  return ImagResult::Loaded;
}

bool LoadBannerScreen(CurrentPicture& picture, std::span<const uint8_t> bytes) {
  const ByteReader file(bytes);
  if (!file.fits(0, kBannerPixels) ||
      std::memcmp(bytes.data(), kBannerSignature, sizeof kBannerSignature) != 0) {
    return false;
  }
  const uint64_t height = file.be16At(kBannerHeight);
  const uint64_t width = file.be16At(kBannerWidth);
  const uint64_t pixelBytes = file.be32At(kBannerPixelBytes);
  if (width == 0 || height == 0 || width * height > static_cast<uint64_t>(kMaxImagPixels)) {
    return false;
  }
  const uint64_t pairBytes = (height + 1) / 2 * width * 4;
  if ((pixelBytes != width * height * 2 && pixelBytes != pairBytes) ||
      !file.fits(kBannerPixels, pixelBytes)) {
    return false;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.order = PixelOrder::Picture;
  picture.blackIsTransparent = false;
  picture.pixels.assign(static_cast<size_t>(width * height), Rgb555ToColour(0));
  // With an odd height the last row's words may reach past the pixel bytes the header counts;
  // what lies past the file reads as zero.
  PixelPlacement place;
  place.start = kBannerPixels;
  place.stride = width * 4;
  DecodePixels(file, place, {LinearRamp()}, picture);
  return true;
}

}  // namespace lanternfish
