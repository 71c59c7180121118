/*
 * Turns the palette-indexed images of the family file into 24-bit BMP pictures, and copies 3DO
 * cels out of the packet file and the track file. Both source files are loaded whole, once per
 * run, into run.Textures by LoadWholeFile. Each loader views that buffer again, follows header
 * offsets to a bundle, finds the image word by its directory tag and reads the ImageRecord. It
 * then attaches a palette, found either by a "!pal"/"!PAL" entry or by a fallback that depends on
 * position. Offsets are checked with Inside before every read; a failed check gives a warning and
 * no output. Every file goes out through WriteOutput, which skips a path whose bytes this run
 * already wrote.
 */
#include "textures/textures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "driver/byte_reader.h"
#include "driver/run.h"

namespace trackloom {

namespace {

using Bytes = std::span<const uint8_t>;

// A tag of four characters as the little-endian word the family file's directories hold.
constexpr uint32_t FamilyTag(const char (&tag)[5]) {
  // tag[0] goes into the low byte, so FamilyTag("!pal") equals the little-endian word read from
  // the bytes '!', 'p', 'a', 'l' in file order; the terminator tag[4] is ignored.
  return uint32_t{static_cast<uint8_t>(tag[0])} | (uint32_t{static_cast<uint8_t>(tag[1])} << 8) |
         (uint32_t{static_cast<uint8_t>(tag[2])} << 16) |
         (uint32_t{static_cast<uint8_t>(tag[3])} << 24);
}

constexpr uint32_t kObjectImageTag = FamilyTag("0000");
constexpr uint32_t kPaletteTagLower = FamilyTag("!pal");
constexpr uint32_t kPaletteTagUpper = FamilyTag("!PAL");
// LoadSceneryTexture indexes this with n % 3: scenery texture 7 looks for the "B000" entry, in the
// bundle of table word 7 / 3 = 2.
constexpr uint32_t kSceneryImageTags[3] = {FamilyTag("A000"), FamilyTag("B000"), FamilyTag("C000")};

constexpr size_t kPaletteBytes = 256 * 3;
// ReadImageRecord reads the width and height as little-endian 16-bit values at +4 and +6 of this
// header; the palette indices start right after its 16 bytes.
constexpr uint64_t kImageHeaderBytes = 16;

bool IsPaletteTag(uint32_t word) {
  return word == kPaletteTagLower || word == kPaletteTagUpper;
}

// The subtraction comes after the offset test, so offset + length can never overflow. For example,
// offset 10 with length 4 on 12 bytes leaves 2 < 4, which is false. An offset equal to the size
// with length 0 counts as inside.
bool Inside(Bytes data, uint64_t offset, uint64_t length) {
  return offset <= data.size() && data.size() - offset >= length;
}

// The 32-bit word at an absolute offset, or none when it is not wholly inside the data.
std::optional<uint32_t> WordAt(Bytes data, uint64_t offset, bool bigEndian) {
  if (!Inside(data, offset, 4)) return std::nullopt;
  // The flag is passed on to ByteReader. Callers pass true for the packet file and false for the
  // family file.
  ByteReader reader(data, bigEndian);
  reader.seek(offset);
  return reader.u32();
}

// A word that only steers a fallback: past the end it reads as zero, as a short file gives.
uint32_t WordOrZero(Bytes data, uint64_t offset) {
  return WordAt(data, offset, false).value_or(0);
}

// Each LoadedFile is tried at most once. `attempted` stays set after a failure, so a missing file
// is not reopened on later calls. A stream left bad after reading counts as missing, and its
// partial bytes are cleared.
bool LoadWholeFile(const std::string& path, LoadedFile& file) {
  if (!file.attempted) {
    file.attempted = true;
    std::ifstream in(path, std::ios::binary);
    if (in) {
      file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      file.present = !in.bad();
    }
    if (!file.present) file.bytes.clear();
  }
  return file.present;
}

// The family file of a run with its name for warnings; `data` is empty when there is none.
struct FamilySource {
  // Set whenever the file loaded, even when it is empty. An empty family file is therefore
  // present, and its reads fail with warnings instead of quietly.
  bool present = false;
  Bytes data;
  std::string name;
};

// Every loader calls this again. Only the first call of a run reads the disk, and `data` views the
// vector held in run.Textures without copying it.
FamilySource OpenFamily(Run& run) {
  FamilySource source;
  source.name = FamilyFileName(run);
  if (const std::vector<uint8_t>* bytes = FamilyFileBytes(run)) {
    source.present = true;
    source.data = *bytes;
  }
  return source;
}

// On none the offset and `what` have already been reported, so callers just return.
std::optional<uint32_t> RequireWord(const FamilySource& family, uint64_t offset, const char* what) {
  std::optional<uint32_t> word = WordAt(family.data, offset, false);
  if (!word) WarnAt(family.name, offset, what);
  return word;
}

// Reads an ImageRecord at `offset`. None for an image wider or higher than 640 (quietly: such a
// texture is not exported) or for one that the file does not hold (with a warning).
std::optional<FamilyTexture> ReadImageRecord(const FamilySource& family, uint64_t offset) {
  if (!Inside(family.data, offset, kImageHeaderBytes)) {
    WarnAt(family.name, offset, "image record outside the file");
    return std::nullopt;
  }
  ByteReader reader(family.data);
  reader.seek(offset + 4);
  FamilyTexture texture;
  texture.width = reader.le16();
  texture.height = reader.le16();
  // An oversized image returns none without a warning, unlike the two range failures around it.
  if (texture.width > kMaxTextureSide || texture.height > kMaxTextureSide) return std::nullopt;
  // The product is taken in 64 bits; after the size check it is at most 640 × 640 = 409600 index
  // bytes.
  const uint64_t pixels = uint64_t{texture.width} * texture.height;
  if (!Inside(family.data, offset + kImageHeaderBytes, pixels)) {
    WarnAt(family.name, offset + kImageHeaderBytes, "image data reaches past the end of the file");
    return std::nullopt;
  }
  texture.indices.resize(pixels);
  reader.seek(offset + kImageHeaderBytes);
  reader.bytes(texture.indices);
  return texture;
}

// The offset is signed because the fallbacks compute imageOffset - 768, which is negative for an
// image near the file start. A negative offset is reported at 0 and fails the whole texture.
bool AttachPalette(const FamilySource& family, int64_t offset, FamilyTexture& texture) {
  std::optional<FamilyPalette> colours;
  if (offset >= 0) colours = ReadFamilyPalette(family.data, static_cast<uint64_t>(offset));
  if (!colours) {
    WarnAt(family.name, offset < 0 ? 0 : static_cast<uint64_t>(offset), "palette outside the file");
    return false;
  }
  texture.colours = *colours;
  return true;
}

// Examines up to `count` words from `start`; at each word equal to `tag` the word after it (not
// examined itself) becomes the result. The last match wins. Stops at the end of the data.
std::optional<uint32_t> LastTaggedWord(Bytes data, uint64_t start, uint64_t count, uint32_t tag) {
  // A matched value word is skipped and never examined as a tag, so a directory of (tag, value)
  // pairs is walked pair by pair. A word that does not match advances by one word only. Example:
  // with count 3 over A000 x B000 y and tag B000, the walk examines A000, x and B000, and returns
  // y.
  std::optional<uint32_t> found;
  uint64_t position = start;
  for (uint64_t examined = 0; examined < count; ++examined) {
    const std::optional<uint32_t> word = WordAt(data, position, false);
    if (!word) break;
    position += 4;
    if (*word != tag) continue;
    const std::optional<uint32_t> value = WordAt(data, position, false);
    if (!value) break;
    found = value;
    position += 4;
  }
  return found;
}

// Examines up to `count` words from `start` for "!pal" or "!PAL"; the word after the first hit.
std::optional<uint32_t> PaletteOffset(Bytes data, uint64_t start, uint64_t count) {
  // Unlike LastTaggedWord, this steps one word at a time, so value words are tested as tags too,
  // and the first hit wins. A tag in the last word gives none, because its value lies past the
  // end.
  for (uint64_t examined = 0; examined < count; ++examined) {
    const std::optional<uint32_t> word = WordAt(data, start + 4 * examined, false);
    if (!word) break;
    if (IsPaletteTag(*word)) return WordAt(data, start + 4 * examined + 4, false);
  }
  return std::nullopt;
}

// First byte after an image's palette indices.
uint64_t ImageEnd(uint64_t imageOffset, const FamilyTexture& texture) {
  return imageOffset + kImageHeaderBytes + uint64_t{texture.width} * texture.height;
}

void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

// Copies the half-open range [from, to) with no bounds check, so callers pass ends already checked
// against the data size.
void AppendRange(std::vector<uint8_t>& out, Bytes data, uint64_t from, uint64_t to) {
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
             data.begin() + static_cast<std::ptrdiff_t>(to));
}

// The 54-byte header of a 24-bit picture whose rows need no padding.
std::vector<uint8_t> BmpHeader(uint32_t width, uint32_t height) {
  constexpr uint32_t kHeaderBytes = 54;
  constexpr uint32_t kPixelsPerMetre = 2834;
  // Rows need no padding because every caller passes a width that makes 3 × width a multiple of 4:
  // the padded texture width, or 16 for the palette picture.
  const uint32_t imageSize = 3 * width * height;
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + imageSize);
  out.push_back('B');
  out.push_back('M');
  // File size is header plus pixels; the 16 × 16 palette picture gives 54 + 768 = 822.
  AppendLe32(out, kHeaderBytes + imageSize);
  AppendLe32(out, 0);
  // The pixels start right after the 54 bytes. The 40 that follows is the size of the info header,
  // which comes after the 14-byte file header.
  AppendLe32(out, kHeaderBytes);
  AppendLe32(out, 40);
  AppendLe32(out, width);
  AppendLe32(out, height);
  // One plane, 24 bits per pixel, then compression 0.
  AppendLe16(out, 1);
  AppendLe16(out, 24);
  AppendLe32(out, 0);
  AppendLe32(out, imageSize);
  AppendLe32(out, kPixelsPerMetre);
  AppendLe32(out, kPixelsPerMetre);
  // Zero colours used and zero important, as a 24-bit picture has no colour table.
  AppendLe32(out, 0);
  AppendLe32(out, 0);
  return out;
}

// `written` holds the bytes of the last successful write to this path in this run, and identical
// bytes skip the write. An empty record never matches, so the first write to a path always
// happens.
void WriteOutput(Run& run, const std::string& path, Bytes bytes) {
  std::vector<uint8_t>& written = run.Textures.written[path];
  if (!written.empty() && std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) {
    return;
  }
  // Per the header, OutputFile reports its own failure through run.Outputs; here only failed() is
  // consulted, to decide what to remember.
  OutputFile file(run.Outputs, path, OutputFile::Mode::CreateBinary);
  file.write(bytes);
  file.close();
  // A file that could not be written is tried again the next time, as it would be anyway.
  if (file.failed()) {
    written.clear();
  } else {
    written.assign(bytes.begin(), bytes.end());
  }
}

void ExportTexture(Run& run, const std::optional<FamilyTexture>& texture,
                   const std::string& picturePath, const std::string& palettePath) {
  // A texture that failed to load, or was too large, leaves both the picture and the palette file
  // unwritten.
  if (!texture) return;
  WriteTextureBmp(run, picturePath, *texture);
  WritePaletteBmp(run, palettePath, texture->colours);
}

// ---- 3DO cels ----------------------------------------------------------------------------------

constexpr uint32_t kTrackCelHeadWords = 70;  // words searched for "PDAT" after a track cel's "CCB "
constexpr uint32_t kPlutWordsAfterTag = 18;  // the rest of a 76-byte "PLUT" chunk
// Size of an "OFST" chunk. CutTrackCels copies it in front of a cel only when its tag sits exactly
// this far before the "CCB ".
constexpr uint64_t kOfstChunkBytes = 24;

// Chunk names are compared as their four bytes in file order.
bool TagAt(Bytes data, uint64_t offset, const char (&tag)[5]) {
  if (!Inside(data, offset, 4)) return false;
  ByteReader reader(data);
  reader.seek(offset);
  // peek takes four bytes without moving the reader. memcmp compares them with the first four
  // characters of the tag, so "CCB " needs its trailing space to match.
  const std::span<const uint8_t> word = reader.peek(4);
  return std::memcmp(word.data(), tag, 4) == 0;
}

// The packet file of a run with its name for warnings.
struct PacketSource {
  Bytes data;
  std::string name;
};

// A missing packet file gives none without a message, so every cutting function below then returns
// quietly.
std::optional<PacketSource> OpenPacket(Run& run) {
  const std::vector<uint8_t>* bytes = PacketFileBytes(run);
  if (bytes == nullptr) return std::nullopt;
  return PacketSource{*bytes, run.PacketFileName};
}

std::optional<uint32_t> RequirePacketWord(const PacketSource& packet, uint64_t offset,
                                          const char* what) {
  std::optional<uint32_t> word = WordAt(packet.data, offset, true);
  if (!word) WarnAt(packet.name, offset, what);
  return word;
}

// Copies the cel at `start`: its first word as it is, then every word up to the next "CCB " or
// the end of the file, into a file of its own.
void CopyCelRun(Run& run, const PacketSource& packet, uint64_t start, const std::string& path) {
  if (!Inside(packet.data, start, 4)) {
    WarnAt(packet.name, start, "cel outside the file");
    return;
  }
  // The scan moves in whole words from `start`, so it only sees a "CCB " a multiple of four bytes
  // away. One to three trailing bytes at the end of the file are left out.
  uint64_t end = start + 4;
  while (Inside(packet.data, end, 4) && !TagAt(packet.data, end, "CCB ")) end += 4;
  WriteOutput(run, path, packet.data.subspan(start, end - start));
}

// Signed decimal with no padding: stem "ObjectTextures/Tex" and 12 give "ObjectTextures/Tex12".
std::string NumberedPath(const char* stem, int64_t number) {
  return stem + std::to_string(number);
}

}  // namespace

std::string FamilyFileName(const Run& run) {
  return run.TrackPrefix + "_001.FAM";
}

// Returns a pointer into run.Textures; repeated calls return the same vector without rereading the
// file.
const std::vector<uint8_t>* FamilyFileBytes(Run& run) {
  LoadedFile& file = run.Textures.family;
  return LoadWholeFile(FamilyFileName(run), file) ? &file.bytes : nullptr;
}

const std::vector<uint8_t>* PacketFileBytes(Run& run) {
  LoadedFile& file = run.Textures.packet;
  return LoadWholeFile(run.PacketFileName, file) ? &file.bytes : nullptr;
}

std::optional<FamilyPalette> ReadFamilyPalette(std::span<const uint8_t> file, uint64_t offset) {
  if (!Inside(file, offset, kPaletteBytes)) return std::nullopt;
  ByteReader reader(file);
  reader.seek(offset);
  std::array<uint8_t, kPaletteBytes> stored{};  // red, green, blue per entry
  reader.bytes(stored);
  FamilyPalette colours{};
  for (size_t entry = 0; entry < 256; ++entry) {
    // Output component c takes stored byte 2 - c, turning red, green, blue into blue, green, red.
    // Stored 0x3F, 0x00, 0x10 become 0x40, 0x00, 0xFC.
    for (size_t component = 0; component < 3; ++component) {
      // 6-bit intensities to 8 bits; a value of 64 or more loses its top bits.
      colours[3 * entry + component] = static_cast<uint8_t>(stored[3 * entry + 2 - component] << 2);
    }
  }
  return colours;
}

std::optional<FamilyTexture> LoadSceneryTexture(Run& run, int32_t n) {
  const FamilySource family = OpenFamily(run);
  if (!family.present) return std::nullopt;
  // This message goes straight to stderr, not through WarnAt, as there is no file offset to name.
  if (n < 0) {
    std::fprintf(stderr, "trackloom: %s: scenery texture %d has no entry\n", family.name.c_str(),
                 n);
    return std::nullopt;
  }
  const std::optional<uint32_t> blockCount = RequireWord(family, 4, "header cut short");
  const std::optional<uint32_t> block0 = RequireWord(family, 8, "header cut short");
  if (!blockCount || !block0) return std::nullopt;
  // Three textures share each entry, and the entry is chosen by n / 3. For example, block0 = 0x100
  // and n = 7 read the entry at 0x100 + 8 + 4 × 2 = 0x110.
  const uint64_t entryPosition = uint64_t{*block0} + 8 + 4 * uint64_t(n / 3);
  const std::optional<uint32_t> entry =
      RequireWord(family, entryPosition, "scenery entry outside the file");
  if (!entry) return std::nullopt;
  // Block 0 starts right after the offset table; its entries count from there.
  const uint64_t bundle = 8 + 4 * uint64_t{*blockCount} + *entry;
  const std::optional<uint32_t> directoryCount =
      RequireWord(family, bundle + 8, "scenery bundle outside the file");
  if (!directoryCount) return std::nullopt;

  // The directory starts at bundle + 16 and is searched over 2 × directoryCount words, one tag and
  // one value per entry. The value found is an offset from the bundle start.
  const std::optional<uint32_t> image = LastTaggedWord(
      family.data, bundle + 16, 2 * uint64_t{*directoryCount}, kSceneryImageTags[n % 3]);
  if (!image) {
    WarnAt(family.name, bundle + 16, "scenery bundle directory lacks the image entry");
    return std::nullopt;
  }
  const uint64_t imageOffset = bundle + *image;
  std::optional<FamilyTexture> texture = ReadImageRecord(family, imageOffset);
  if (!texture) return std::nullopt;

  int64_t paletteAt = 0;
  if (const std::optional<uint32_t> palette =
          PaletteOffset(family.data, bundle, 2 * uint64_t{*directoryCount} + 5)) {
    // The colours start 16 bytes past the offset named by the palette entry, counted from the
    // bundle.
    paletteAt = static_cast<int64_t>(bundle + *palette + 16);
  } else {
    // Without a palette entry the colours sit either just before the image or after its data,
    // which the two words following the index data tell apart.
    const uint64_t end = ImageEnd(imageOffset, *texture);
    // Words reading past the end count as zero. When a is 256, or b is 0, the colours are taken 16
    // bytes after the index data; only when both tests fail do they start 768 bytes before the
    // image record.
    const uint32_t a = WordOrZero(family.data, end + 8);
    const uint32_t b = WordOrZero(family.data, end + 12);
    paletteAt = (a != 256 && b != 0) ? static_cast<int64_t>(imageOffset) - 768
                                     : static_cast<int64_t>(end + 16);
  }
  if (!AttachPalette(family, paletteAt, *texture)) return std::nullopt;
  return texture;
}

std::optional<FamilyTexture> LoadObjectTexture(Run& run, uint16_t n) {
  const FamilySource family = OpenFamily(run);
  if (!family.present) return std::nullopt;
  const std::optional<uint32_t> block1 = RequireWord(family, 12, "header cut short");
  if (!block1) return std::nullopt;
  const std::optional<uint32_t> entry =
      RequireWord(family, uint64_t{*block1} + 8 + 4 * uint64_t{n}, "object entry outside the file");
  if (!entry) return std::nullopt;
  const uint64_t bundle = uint64_t{*block1} + *entry;

  // Nine words from the bundle start cover its header and directory. The image search and the
  // palette search both use this same window.
  constexpr uint64_t kExaminedWords = 9;
  const std::optional<uint32_t> image =
      LastTaggedWord(family.data, bundle, kExaminedWords, kObjectImageTag);
  if (!image) {
    WarnAt(family.name, bundle, "object bundle lacks the image entry");
    return std::nullopt;
  }
  const uint64_t imageOffset = bundle + *image;
  std::optional<FamilyTexture> texture = ReadImageRecord(family, imageOffset);
  if (!texture) return std::nullopt;

  int64_t paletteAt = 0;
  if (const std::optional<uint32_t> palette = PaletteOffset(family.data, bundle, kExaminedWords)) {
    paletteAt = static_cast<int64_t>(bundle + *palette + 16);
  } else if (*image >= 96 && *image <= 1023) {
    // An image close behind the bundle header has its colours right in front of it (for an
    // image offset below 768 they begin before the bundle).
    paletteAt = static_cast<int64_t>(imageOffset) - 768;
  } else {
    // An image offset below 96 or above 1023 takes its colours 16 bytes after the index data; an
    // image at offset 1024, for example, lands here.
    paletteAt = static_cast<int64_t>(ImageEnd(imageOffset, *texture) + 16);
  }
  if (!AttachPalette(family, paletteAt, *texture)) return std::nullopt;
  return texture;
}

std::optional<FamilyTexture> LoadModelTexture(Run& run, uint64_t bundle, uint32_t id) {
  const FamilySource family = OpenFamily(run);
  if (!family.present) return std::nullopt;
  const std::optional<uint32_t> directoryCount =
      RequireWord(family, bundle + 8, "model texture bundle outside the file");
  if (!directoryCount) return std::nullopt;
  const std::optional<uint32_t> image =
      LastTaggedWord(family.data, bundle + 12, 10 * uint64_t{*directoryCount}, id);
  if (!image) {
    WarnAt(family.name, bundle + 12, "model texture bundle lacks the texture identifier");
    return std::nullopt;
  }
  const uint64_t imageOffset = bundle + *image;
  std::optional<FamilyTexture> texture = ReadImageRecord(family, imageOffset);
  if (!texture) return std::nullopt;
  constexpr uint64_t kExaminedWords = 9;
  // Without a palette entry the colours are read at bundle + 24 + 16 = bundle + 40.
  constexpr uint32_t kDefaultPaletteOffset = 24;
  const uint32_t palette =
      PaletteOffset(family.data, bundle, kExaminedWords).value_or(kDefaultPaletteOffset);
  if (!AttachPalette(family, static_cast<int64_t>(bundle + palette + 16), *texture)) {
    return std::nullopt;
  }
  return texture;
}

uint32_t PaddedWidth(uint32_t width) {
  // Rounds up to a multiple of 4: 13 gives 16, while 16 stays 16.
  return width % 4 == 0 ? width : (width / 4 + 1) * 4;
}

void WriteTextureBmp(Run& run, const std::string& path, const FamilyTexture& texture) {
  const uint32_t padded = PaddedWidth(texture.width);
  std::vector<uint8_t> out = BmpHeader(padded, texture.height);
  // Rows go out in stored order: the first stored row becomes the bottom row of the picture.
  for (uint32_t row = 0; row < texture.height; ++row) {
    for (uint32_t column = 0; column < texture.width; ++column) {
      const size_t at = size_t{row} * texture.width + column;
      // An index beyond `indices` paints colour entry 0 rather than reading past the vector.
      const uint8_t index = at < texture.indices.size() ? texture.indices[at] : 0;
      const uint8_t* colour = texture.colours.data() + 3 * size_t{index};
      out.insert(out.end(), colour, colour + 3);
    }
    // Fills each row out to the header width with black: a 13-wide image gets 3 × 3 = 9 zero
    // bytes, for 48 bytes per row.
    out.insert(out.end(), 3 * size_t{padded - texture.width}, 0);
  }
  WriteOutput(run, path, out);
}

void WritePaletteBmp(Run& run, const std::string& path, const FamilyPalette& colours) {
  // The palette bytes are already blue, green, red triples, so they form 256 pixels of a 16 × 16
  // picture with 48-byte rows. Entry 0 becomes the bottom-left pixel.
  std::vector<uint8_t> out = BmpHeader(16, 16);
  out.insert(out.end(), colours.begin(), colours.end());
  WriteOutput(run, path, out);
}

void ExportSceneryTexture(Run& run, int32_t n) {
  ExportTexture(run, LoadSceneryTexture(run, n), NumberedPath("SceneryTextures/ScnTex", n) + ".bmp",
                NumberedPath("SceneryTextures/Palette", n) + ".bmp");
}

void ExportObjectTexture(Run& run, uint16_t n) {
  ExportTexture(run, LoadObjectTexture(run, n), NumberedPath("ObjectTextures/Tex", n) + ".bmp",
                NumberedPath("ObjectTextures/Palette", n) + ".bmp");
}

void ExportModelTexture(Run& run, int32_t modelNumber, uint64_t bundle, uint32_t id,
                        bool secondSet) {
  // The picture is named by the identifier as a signed number and the palette by the model number.
  // All textures of a model therefore share one palette file, which WriteOutput rewrites only when
  // its bytes change.
  const int32_t name = static_cast<int32_t>(id);
  ExportTexture(
      run, LoadModelTexture(run, bundle, id),
      NumberedPath(secondSet ? "ObjectTextures3D/2/Tex" : "ObjectTextures3D/Tex", name) + ".bmp",
      NumberedPath("ObjectTextures3D/Palette", modelNumber) + ".bmp");
}

std::optional<PacketHeader> ReadPacketHeader(Run& run) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return std::nullopt;
  // All five header words must be present. The warning names the file size, where the header
  // stops.
  if (!Inside(packet->data, 0, 20)) {
    WarnAt(packet->name, packet->data.size(), "packet header cut short");
    return std::nullopt;
  }
  ByteReader reader(packet->data, true);
  PacketHeader header;
  header.word0 = reader.be32();
  header.word1 = reader.be32();
  header.sceneryCelDirectory = reader.be32();
  header.objectCelTable = reader.be32();
  header.modelBlock = reader.be32();
  return header;
}

void CutObjectCel(Run& run, uint16_t n) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  const std::optional<uint32_t> table = RequirePacketWord(*packet, 12, "packet header cut short");
  if (!table) return;
  const std::optional<uint32_t> celOffset = RequirePacketWord(
      *packet, uint64_t{*table} + 8 + 16 * uint64_t{n}, "object cel entry outside the file");
  if (!celOffset) return;
  CopyCelRun(run, *packet, uint64_t{*table} + *celOffset,
             NumberedPath("ThreeDOObjTextures/Tex", n));
}

void CutSceneryCel(Run& run, int32_t n) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  const std::optional<uint32_t> directory =
      RequirePacketWord(*packet, 8, "packet header cut short");
  if (!directory) return;
  const uint64_t base = *directory;
  const std::optional<uint32_t> firstGroup =
      RequirePacketWord(*packet, base + 8, "scenery cel directory outside the file");
  if (!firstGroup) return;
  uint64_t group = base;
  // Texture 0, and any n below 1, uses the directory base itself as its group without reading an
  // entry. For n ≥ 1 the entry word sits at base + 8 + 4n, so entry 0 is firstGroup.
  if (n >= 1) {
    const std::optional<uint32_t> entry = RequirePacketWord(*packet, base + 8 + 4 * uint64_t(n),
                                                            "scenery cel entry outside the file");
    if (!entry) return;
    // An empty entry falls back on the group of entry 0.
    group = base + (*entry != 0 ? *entry : *firstGroup);
  }
  const std::optional<uint32_t> celOffset =
      RequirePacketWord(*packet, group + 8, "scenery cel group outside the file");
  if (!celOffset) return;
  CopyCelRun(run, *packet, group + *celOffset, NumberedPath("ThreeDOSceneryTextures/Tex", n));
}

void CutAllPacketCels(Run& run) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  const Bytes data = packet->data;
  int64_t number = 0;
  uint64_t position = 0;
  // Scans word-aligned positions from 0 and skips words outside any cel. Each "CCB " opens the
  // next numbered output, so numbering follows file order.
  while (Inside(data, position, 4)) {
    if (!TagAt(data, position, "CCB ")) {
      position += 4;
      continue;
    }
    uint64_t end = position + 4;
    // A cel holds its own tag plus at most kCelLimit further words.
    for (uint32_t copied = 0;
         copied < kCelLimit && Inside(data, end, 4) && !TagAt(data, end, "CCB "); ++copied) {
      end += 4;
    }
    WriteOutput(run, NumberedPath("Textures3DO/Tex", number++),
                data.subspan(position, end - position));
    // A cel cut at the limit leaves its remaining words to the walk like any other data.
    position = end;
  }
}

void CutTrackCels(Run& run) {
  const Bytes data = run.TrackFile;
  const std::string& name = run.TrackName;
  int64_t number = 0;
  uint64_t position = 0;
  while (Inside(data, position, 4)) {
    if (!TagAt(data, position, "CCB ")) {
      position += 4;
      continue;
    }
    std::vector<uint8_t> cel;
    // The subtraction is guarded, so a cel within 24 bytes of the file start gets no "OFST"
    // prefix.
    if (position >= kOfstChunkBytes && TagAt(data, position - kOfstChunkBytes, "OFST")) {
      AppendRange(cel, data, position - kOfstChunkBytes, position);
    }
    // The control block up to and including the "PDAT" chunk header.
    uint64_t at = position + 4;
    std::optional<uint32_t> pdatSize;
    // Searches at most kTrackCelHeadWords words after "CCB " for "PDAT". The big-endian word after
    // that tag is the chunk size, which includes the 8-byte header.
    for (uint32_t copied = 0; copied < kTrackCelHeadWords && Inside(data, at, 4); ++copied) {
      const bool pdat = TagAt(data, at, "PDAT");
      at += 4;
      if (!pdat) continue;
      pdatSize = WordAt(data, at, true);
      if (pdatSize) at += 4;
      break;
    }
    AppendRange(cel, data, position, at);
    if (!pdatSize) {
      WarnAt(name, position, "track cel without a complete PDAT chunk header");
    } else {
      // Example: size 0x208 gives (0x208 - 8) / 4 = 128 payload words, and a size under 8 gives
      // none. A size that is not a multiple of 4 drops its last partial word.
      const uint64_t wanted = *pdatSize >= 8 ? (uint64_t{*pdatSize} - 8) / 4 : 0;
      const uint64_t available = (data.size() - at) / 4;
      if (wanted > available) WarnAt(name, at, "PDAT payload cut short by the end of the file");
      const uint64_t payloadEnd = at + 4 * std::min(wanted, available);
      AppendRange(cel, data, at, payloadEnd);
      at = payloadEnd;
      if (TagAt(data, at, "PLUT")) {
        const uint64_t plutWords =
            std::min<uint64_t>(kPlutWordsAfterTag, (data.size() - at) / 4 - 1);
        if (plutWords < kPlutWordsAfterTag) WarnAt(name, at, "PLUT chunk cut short");
        AppendRange(cel, data, at, at + 4 + 4 * plutWords);
        at += 4 + 4 * plutWords;
      } else if (Inside(data, at, 4) && !TagAt(data, at, "CCB ")) {
        // Any other word after the payload is dropped; a "CCB " there opens the next cel, which
        // would otherwise be lost.
        at += 4;
      }
    }
    WriteOutput(run, NumberedPath("TRDKcels3DO/TRKD", number++), cel);
    // The walk resumes after the copied part, so a "CCB " inside a PDAT payload is never taken as
    // the start of a cel.
    position = at;
  }
}

void BuildModelCel(Run& run, uint64_t tailBase, int32_t t, bool secondSet) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  // Directory entries are 8 bytes apart from tailBase + 16, and the second word of entry t is the
  // record's offset from tailBase. For example, t = 2 reads tailBase + 36; a negative t that
  // reaches before the file start is refused.
  const int64_t entryAt = static_cast<int64_t>(tailBase) + 16 + 8 * int64_t{t} + 4;
  if (entryAt < 0) {
    WarnAt(packet->name, tailBase + 16, "model texture number outside the directory");
    return;
  }
  const std::optional<uint32_t> recordOffset = RequirePacketWord(
      *packet, static_cast<uint64_t>(entryAt), "model texture entry outside the file");
  if (!recordOffset) return;
  const uint64_t record = tailBase + *recordOffset;
  if (!Inside(packet->data, record, 16)) {
    WarnAt(packet->name, record, "model texture record outside the file");
    return;
  }
  ByteReader reader(packet->data, true);
  reader.seek(record + 2);
  // The record holds its size at +2, its width at +4 and its height at +6, all big-endian, and its
  // pixels from +16.
  const uint16_t size = reader.be16();
  const uint16_t width = reader.be16();
  const uint16_t height = reader.be16();
  // The size counts the record's 16-byte header; a smaller one leaves no pixel data.
  const uint64_t pixelBytes = size >= 16 ? 4 * ((uint64_t{size} - 16) / 4) : 0;
  const uint64_t pixels = record + 16;
  // The 64 colour bytes start 16 bytes after the end of the pixel bytes.
  const uint64_t colours = pixels + pixelBytes + 16;
  constexpr uint64_t kColourBytes = 64;
  if (!Inside(packet->data, pixels, pixelBytes) || !Inside(packet->data, colours, kColourBytes)) {
    WarnAt(packet->name, record, "model texture record reaches past the end of the file");
    return;
  }

  std::vector<uint8_t> cel;
  // 88 bytes of control block up to and including the PDAT size word, then the pixels, 12 bytes of
  // PLUT header and the colours.
  cel.reserve(88 + pixelBytes + 12 + kColourBytes);
  AppendTag(cel, "CCB ");
  // 80 is the control block length counted from its tag: the 4 + 4 + 4 + 4 + 48 + 16 bytes
  // appended before "PDAT".
  AppendBe32(cel, 80);
  AppendBe32(cel, 0);
  AppendBe32(cel, 0x00400000);  // only the preamble-in-block flag: an unpacked cel
  cel.insert(cel.end(), 48, 0);
  AppendBe32(cel, 0x34D34924);  // six bits per pixel, palette-coded
  AppendBe32(cel, 0);
  AppendBe32(cel, width);
  AppendBe32(cel, height);
  AppendTag(cel, "PDAT");
  AppendBe32(cel, size >= 16 ? uint32_t{size} - 16 + 8 : 8);
  AppendRange(cel, packet->data, pixels, pixels + pixelBytes);
  AppendTag(cel, "PLUT");
  // 76 is the 12 header bytes plus the 64 colour bytes that follow.
  AppendBe32(cel, 76);
  AppendBe32(cel, 32);
  AppendRange(cel, packet->data, colours, colours + kColourBytes);

  // The second set is named by 10t + 1110, so t = 3 writes "ThreeDO3DobjTextures/2/Tex1140".
  const std::string path = secondSet
                               ? NumberedPath("ThreeDO3DobjTextures/2/Tex", 10 * int64_t{t} + 1110)
                               : NumberedPath("ThreeDO3DobjTextures/Tex", t);
  WriteOutput(run, path, cel);
}

}  // namespace trackloom
