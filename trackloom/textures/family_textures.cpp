#include "textures/family_textures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/byte_reader.h"
#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"

namespace trackloom {

namespace {

// A tag of four characters as the little-endian word the family file's directories hold.
constexpr uint32_t FamilyTag(const char (&tag)[5]) {
  return uint32_t{static_cast<uint8_t>(tag[0])} | (uint32_t{static_cast<uint8_t>(tag[1])} << 8) |
         (uint32_t{static_cast<uint8_t>(tag[2])} << 16) |
         (uint32_t{static_cast<uint8_t>(tag[3])} << 24);
}

constexpr uint32_t kObjectImageTag = FamilyTag("0000");
constexpr uint32_t kPaletteTagLower = FamilyTag("!pal");
constexpr uint32_t kPaletteTagUpper = FamilyTag("!PAL");
constexpr uint32_t kSceneryImageTags[3] = {FamilyTag("A000"), FamilyTag("B000"), FamilyTag("C000")};

constexpr uint64_t kImageHeaderBytes = 16;
constexpr uint64_t kPaletteHeaderBytes = 16;  // a palette entry points at its record's header
constexpr uint64_t kBundleHeadWords = 9;      // words of an object or model bundle searched
// A model's texture bundle: its directory's entry count at bundle + 8, the entries of 10 words
// each from bundle + 12.
constexpr uint64_t kModelEntryCountAt = 8;
constexpr uint64_t kModelDirectoryAt = 12;
constexpr uint64_t kModelEntryWords = 10;

// The family file of a run, read little-endian, with its name for warnings and the run's record of
// directory searches.
struct FamilySource {
  ByteReader reader;
  std::string name;
  TextureState* state;
};

std::optional<FamilySource> OpenFamily(Run& run) {
  const FileBytes* bytes = FamilyFileBytes(run);
  if (bytes == nullptr) return std::nullopt;
  return FamilySource{ByteReader(*bytes), FamilyFileName(run), &run.Textures};
}

std::optional<uint32_t> RequireWord(const FamilySource& family, uint64_t offset, const char* what) {
  std::optional<uint32_t> word = family.reader.wordAt(offset);
  if (!word) WarnAt(family.name, offset, "%s", what);
  return word;
}

// Reads an ImageRecord at `offset`. None for an image wider or higher than 640 (quietly: such a
// texture is not exported) or for one that the file does not hold (with a warning).
std::optional<FamilyTexture> ReadImageRecord(const FamilySource& family, uint64_t offset) {
  ByteReader reader = family.reader;
  if (!reader.fits(offset, kImageHeaderBytes)) {
    WarnAt(family.name, offset, "image record outside the file");
    return std::nullopt;
  }
  reader.seek(offset + 4);
  FamilyTexture texture;
  texture.width = reader.le16();
  texture.height = reader.le16();
  if (texture.width > kMaxTextureSide || texture.height > kMaxTextureSide) return std::nullopt;
  const uint64_t pixels = uint64_t{texture.width} * texture.height;
  if (!reader.fits(offset + kImageHeaderBytes, pixels)) {
    WarnAt(family.name, offset + kImageHeaderBytes, "image data reaches past the end of the file");
    return std::nullopt;
  }
  texture.indices.resize(pixels);
  reader.seek(offset + kImageHeaderBytes);
  reader.bytes(texture.indices);
  return texture;
}

// A word as the data stores it, so that words are compared with one load each.
uint32_t StoredWord(const ByteReader& data, uint32_t word) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    const int shift = data.bigEndian() ? 24 - 8 * i : 8 * i;
    bytes[i] = static_cast<uint8_t>(word >> shift);
  }
  uint32_t stored;
  std::memcpy(&stored, bytes, 4);
  return stored;
}

// Examines up to `count` words from `start` for "!pal" or "!PAL"; the word after the first hit.
std::optional<uint32_t> PaletteOffset(const ByteReader& data, uint64_t start, uint64_t count) {
  for (uint64_t examined = 0; examined < count; ++examined) {
    const std::optional<uint32_t> word = data.wordAt(start + 4 * examined);
    if (!word) break;
    if (*word == kPaletteTagLower || *word == kPaletteTagUpper) {
      return data.wordAt(start + 4 * examined + 4);
    }
  }
  return std::nullopt;
}

// The three kinds of texture differ only in where their bundle's directory lies, the tag that
// names the image in it, and where the colours are when the bundle names no palette.
enum class TextureKind { Scenery, Object, Model };

struct BundleLookup {
  TextureKind kind;
  uint64_t bundle;          // absolute offset of the bundle
  uint64_t directory;       // first directory word examined for the image tag
  uint64_t directoryWords;  // directory words examined
  uint32_t imageTag;
  uint64_t paletteWords;  // words from the bundle's start examined for a palette entry
  const char* missingImage;
};

// Where the colours of an image lie when its bundle has no palette entry; negative when they
// would start before the file.
int64_t FallbackPalette(const FamilySource& family, const BundleLookup& lookup, uint32_t image,
                        uint64_t imageOffset, const FamilyTexture& texture) {
  const uint64_t imageEnd =
      imageOffset + kImageHeaderBytes + uint64_t{texture.width} * texture.height;
  switch (lookup.kind) {
    case TextureKind::Scenery: {
      // The colours sit either just before the image or after its data, which the two words
      // following the index data tell apart (past the end they read as zero).
      const uint32_t a = family.reader.wordAt(imageEnd + 8).value_or(0);
      const uint32_t b = family.reader.wordAt(imageEnd + 12).value_or(0);
      return (a != 256 && b != 0) ? static_cast<int64_t>(imageOffset) - 768
                                  : static_cast<int64_t>(imageEnd + 16);
    }
    case TextureKind::Object:
      // An image close behind the bundle header has its colours right in front of it (for an
      // image offset below 768 they begin before the bundle).
      if (image >= 96 && image <= 1023) return static_cast<int64_t>(imageOffset) - 768;
      return static_cast<int64_t>(imageEnd + 16);
    case TextureKind::Model:
      break;
  }
  constexpr uint32_t kDefaultModelPalette = 24;
  return static_cast<int64_t>(lookup.bundle + kDefaultModelPalette + kPaletteHeaderBytes);
}

// For each of `tags` (distinct), results in their order: examines up to `count` words from
// `start`; at each word equal to the tag the word after it (not examined itself) becomes the
// result. The last match wins. Stops at the end of the data.
// Directories are searched through whole files, and a damaged model may look thousands of
// textures up in one directory, so all tags are searched in one pass: each tag's own scan is
// followed through the words that equal it. Such a word is passed over when the previous match
// took it as its value, and ends the scan once the words examined before it (those before it less
// the values taken) are as many as the search allows.
std::vector<std::optional<uint32_t>> LastTaggedWords(const ByteReader& data, uint64_t start,
                                                     uint64_t count,
                                                     std::span<const uint32_t> tags) {
  struct Scan {
    uint64_t next = 0;     // the first word the scan examines again
    uint64_t matches = 0;  // values taken so far
    std::optional<uint64_t> valueWord;
    bool ended = false;
  };
  std::vector<Scan> scans(tags.size());
  std::unordered_map<uint32_t, Scan*> byStoredTag;
  for (size_t i = 0; i < tags.size(); ++i)
    byStoredTag.emplace(StoredWord(data, tags[i]), &scans[i]);

  const std::span<const uint8_t> bytes = data.data();
  const uint64_t wordCount = start <= bytes.size() ? (bytes.size() - start) / 4 : 0;
  // A scan takes at most one value per word it examines, so none reaches word 2 x count.
  const uint64_t reach = count < wordCount / 2 ? 2 * count : wordCount;
  const uint8_t* const words = bytes.data() + (wordCount > 0 ? start : 0);
  for (uint64_t w = 0; w < reach; ++w) {
    uint32_t word;
    std::memcpy(&word, words + 4 * w, 4);
    const auto found = byStoredTag.find(word);
    if (found == byStoredTag.end()) continue;
    Scan& scan = *found->second;
    if (scan.ended || w < scan.next) continue;
    if (w - scan.matches >= count || w + 1 >= wordCount) {
      scan.ended = true;
      continue;
    }
    scan.valueWord = w + 1;
    scan.next = w + 2;
    ++scan.matches;
  }
  std::vector<std::optional<uint32_t>> results;
  results.reserve(scans.size());
  for (const Scan& scan : scans) {
    results.push_back(scan.valueWord ? data.wordAt(start + 4 * *scan.valueWord) : std::nullopt);
  }
  return results;
}

// LastTaggedWords over the family file for the tags not searched before, each search made once per
// run: every placement of a model looks its textures up again.
void SearchDirectoryForTags(const FamilySource& family, uint64_t start, uint64_t count,
                            std::span<const uint32_t> tags) {
  std::vector<uint32_t> unsearched;
  for (const uint32_t tag : tags) {
    if (!family.state->directorySearches.contains({start, count, tag})) unsearched.push_back(tag);
  }
  std::sort(unsearched.begin(), unsearched.end());
  unsearched.erase(std::unique(unsearched.begin(), unsearched.end()), unsearched.end());
  if (unsearched.empty()) return;
  const std::vector<std::optional<uint32_t>> results =
      LastTaggedWords(family.reader, start, count, unsearched);
  for (size_t i = 0; i < unsearched.size(); ++i) {
    family.state->directorySearches.emplace(std::tuple{start, count, unsearched[i]}, results[i]);
  }
}

std::optional<uint32_t> SearchDirectory(const FamilySource& family, uint64_t start, uint64_t count,
                                        uint32_t tag) {
  const uint32_t tags[] = {tag};
  SearchDirectoryForTags(family, start, count, tags);
  return family.state->directorySearches.at({start, count, tag});
}

// The one texture-loading routine: the image the bundle directory names, then its colours.
std::optional<FamilyTexture> LoadTexture(const FamilySource& family, const BundleLookup& lookup) {
  const std::optional<uint32_t> image =
      SearchDirectory(family, lookup.directory, lookup.directoryWords, lookup.imageTag);
  if (!image) {
    WarnAt(family.name, lookup.directory, "%s", lookup.missingImage);
    return std::nullopt;
  }
  const uint64_t imageOffset = lookup.bundle + *image;
  std::optional<FamilyTexture> texture = ReadImageRecord(family, imageOffset);
  if (!texture) return std::nullopt;

  const std::optional<uint32_t> palette =
      PaletteOffset(family.reader, lookup.bundle, lookup.paletteWords);
  const int64_t paletteAt =
      palette ? static_cast<int64_t>(lookup.bundle + *palette + kPaletteHeaderBytes)
              : FallbackPalette(family, lookup, *image, imageOffset, *texture);
  std::optional<FamilyPalette> colours;
  if (paletteAt >= 0) colours = ReadFamilyPalette(family.reader.data(), uint64_t(paletteAt));
  if (!colours) {
    WarnAt(family.name, paletteAt < 0 ? 0 : uint64_t(paletteAt), "palette outside the file");
    return std::nullopt;
  }
  texture->colours = *colours;
  return texture;
}

}  // namespace

std::optional<FamilyPalette> ReadFamilyPalette(std::span<const uint8_t> file, uint64_t offset) {
  ByteReader reader(file);
  if (!reader.fits(offset, kFamilyPaletteBytes)) return std::nullopt;
  reader.seek(offset);
  std::array<uint8_t, kFamilyPaletteBytes> stored{};  // red, green, blue per entry
  reader.bytes(stored);
  FamilyPalette colours{};
  for (size_t entry = 0; entry < 256; ++entry) {
    for (size_t component = 0; component < 3; ++component) {
      // 6-bit intensities to 8 bits; a value of 64 or more loses its top bits.
      colours[3 * entry + component] = static_cast<uint8_t>(stored[3 * entry + 2 - component] << 2);
    }
  }
  return colours;
}

std::optional<FamilyTexture> LoadSceneryTexture(Run& run, int32_t n) {
  const std::optional<FamilySource> family = OpenFamily(run);
  if (!family) return std::nullopt;
  if (n < 0) {
    std::fprintf(stderr, "trackloom: %s: scenery texture %d has no entry\n", family->name.c_str(),
                 n);
    return std::nullopt;
  }
  const std::optional<uint32_t> blockCount = RequireWord(*family, 4, "header cut short");
  const std::optional<uint32_t> block0 = RequireWord(*family, 8, "header cut short");
  if (!blockCount || !block0) return std::nullopt;
  const uint64_t entryPosition = uint64_t{*block0} + 8 + 4 * uint64_t(n / 3);
  const std::optional<uint32_t> entry =
      RequireWord(*family, entryPosition, "scenery entry outside the file");
  if (!entry) return std::nullopt;
  // Block 0 starts right after the offset table; its entries count from there.
  const uint64_t bundle = 8 + 4 * uint64_t{*blockCount} + *entry;
  const std::optional<uint32_t> directoryCount =
      RequireWord(*family, bundle + 8, "scenery bundle outside the file");
  if (!directoryCount) return std::nullopt;
  return LoadTexture(*family,
                     {TextureKind::Scenery, bundle, bundle + 16, 2 * uint64_t{*directoryCount},
                      kSceneryImageTags[n % 3], 2 * uint64_t{*directoryCount} + 5,
                      "scenery bundle directory lacks the image entry"});
}

std::optional<FamilyTexture> LoadObjectTexture(Run& run, uint16_t n) {
  const std::optional<FamilySource> family = OpenFamily(run);
  if (!family) return std::nullopt;
  const std::optional<uint32_t> block1 = RequireWord(*family, 12, "header cut short");
  if (!block1) return std::nullopt;
  const std::optional<uint32_t> entry = RequireWord(
      *family, uint64_t{*block1} + 8 + 4 * uint64_t{n}, "object entry outside the file");
  if (!entry) return std::nullopt;
  const uint64_t bundle = uint64_t{*block1} + *entry;
  return LoadTexture(*family,
                     {TextureKind::Object, bundle, bundle, kBundleHeadWords, kObjectImageTag,
                      kBundleHeadWords, "object bundle lacks the image entry"});
}

namespace {

// Where a model bundle's directory lies: its first word, and the words a search examines.
struct ModelDirectory {
  uint64_t start;
  uint64_t words;
};
ModelDirectory ModelDirectoryOf(uint64_t bundle, uint32_t entryCount) {
  return {bundle + kModelDirectoryAt, kModelEntryWords * uint64_t{entryCount}};
}

}  // namespace

std::optional<FamilyTexture> LoadModelTexture(Run& run, uint64_t bundle, uint32_t id) {
  const std::optional<FamilySource> family = OpenFamily(run);
  if (!family) return std::nullopt;
  const std::optional<uint32_t> directoryCount =
      RequireWord(*family, bundle + kModelEntryCountAt, "model texture bundle outside the file");
  if (!directoryCount) return std::nullopt;
  const ModelDirectory directory = ModelDirectoryOf(bundle, *directoryCount);
  return LoadTexture(
      *family, {TextureKind::Model, bundle, directory.start, directory.words, id, kBundleHeadWords,
                "model texture bundle lacks the texture identifier"});
}

void SearchModelTextures(Run& run, uint64_t bundle, std::span<const uint32_t> ids) {
  const std::optional<FamilySource> family = OpenFamily(run);
  if (!family) return;
  const std::optional<uint32_t> directoryCount = family->reader.wordAt(bundle + kModelEntryCountAt);
  if (!directoryCount) return;
  const ModelDirectory directory = ModelDirectoryOf(bundle, *directoryCount);
  SearchDirectoryForTags(*family, directory.start, directory.words, ids);
}

}  // namespace trackloom
