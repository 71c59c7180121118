// Writes the seed corpus of every fuzz target into DIRECTORY/<target>/, made by the same builders
// the tests use.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/aiff_builder.h"
#include "support/big_builder.h"
#include "support/carried_samples.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/imag_builder.h"
#include "support/sample.h"
#include "support/small_track.h"
#include "support/sound_builder.h"
#include "support/stream_builder.h"
#include "support/track_image.h"

namespace {

void Seed(const std::string& root, const std::string& target, const std::string& name,
          const std::vector<uint8_t>& bytes) {
  const std::string dir = root + "/" + target;
  ::mkdir(dir.c_str(), 0777);
  support::WriteFile(dir + "/" + name, bytes);
}

// A whole file as the user names one: what the shown-file, command-line, window-frame and media
// targets all start from.
void SeedWholeFile(const std::string& root, const std::string& name,
                   const std::vector<uint8_t>& bytes) {
  for (const char* target : {"show_file", "cli_files", "window_frames", "media"}) {
    Seed(root, target, name, bytes);
  }
}

std::vector<uint8_t> Prefixed(uint8_t mode, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(bytes.size() + 1);
  out[0] = mode;
  std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
  return out;
}

// A gradient of values below 2^bits, with a transparent run in packed cels.
support::CelRecipe CelOf(int bits, bool packed, bool uncoded, bool withPalette) {
  support::CelRecipe recipe;
  recipe.width = 13;
  recipe.height = 5;
  recipe.bitsPerPixel = bits;
  recipe.packed = packed;
  recipe.uncoded = uncoded;
  const int32_t limit = bits >= 16 ? 0x8000 : (1 << bits);
  for (int32_t i = 0; i < recipe.width * recipe.height; ++i)
    recipe.values.push_back(packed && i % 7 == 3 ? support::kTransparent : (i * 37) % limit);
  if (withPalette)
    for (uint16_t c = 0; c < 32; ++c) recipe.palette.push_back(static_cast<uint16_t>(c * 0x0421));
  return recipe;
}

void ViewerSeeds(const std::string& root) {
  namespace st = support::streams;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
  for (int bits : {1, 2, 4, 6, 8, 16}) {
    for (bool packed : {false, true}) {
      const bool uncoded = bits >= 8 && packed;
      const std::string name = "cel-" + std::to_string(bits) + (packed ? "-packed" : "-unpacked");
      pictures.emplace_back(name, support::BuildCel(CelOf(bits, packed, uncoded, bits < 8)));
    }
  }
  support::ImagRecipe imag;
  imag.width = 7;
  imag.height = 5;
  for (uint16_t i = 0; i < 35; ++i) imag.colours.push_back(static_cast<uint16_t>(i * 0x0843));
  pictures.emplace_back("imag", support::BuildImag(imag));
  pictures.emplace_back("banner", support::BuildBanner(imag));
  pictures.emplace_back("banner-screen", support::BuildBannerScreen(imag));

  for (const support::NamedSample& sample : support::ImagVariantSamples()) {
    pictures.emplace_back(sample.name, sample.bytes);
  }
  for (const support::NamedSample& sample : support::CarriedPictureSamples()) {
    Seed(root, "carried_pictures", sample.name, sample.bytes);
    SeedWholeFile(root, sample.name, sample.bytes);
  }

  for (const auto& [name, bytes] : pictures) {
    if (name.rfind("cel", 0) == 0)
      Seed(root, "cel_decode", name, bytes);
    else
      Seed(root, "imag", name, bytes);
    SeedWholeFile(root, name, bytes);
  }

  // Frames of 16 x 8: a grey V1 codebook and one index per 4 x 4 block, then an inter frame
  // that keeps half of the blocks.
  const st::Bytes key = st::OneStripFrame(16, 8,
                                          {st::FlatGreyV1Codebook({0x10, 0x80, 0xF0}),
                                           st::CinepakChunk(0x3200, {0, 1, 2, 1, 0, 2, 1, 0})});
  const st::Bytes inter =
      st::OneStripFrame(16, 8, {st::CinepakChunk(0x3100, {0xAA, 0, 0, 0, 1, 2, 0, 1})}, 1);
  // The fuzz target makes 1 + b0 * 640 / 256 by 1 + b1 * 480 / 256 pixels of the first two bytes.
  std::vector<uint8_t> sized = {6, 4};
  sized.insert(sized.end(), key.begin(), key.end());
  Seed(root, "cinepak_frame", "key-16x8", sized);
  sized.resize(2);
  sized.insert(sized.end(), inter.begin(), inter.end());
  Seed(root, "cinepak_frame", "inter-16x8", sized);

  const st::Bytes stream = st::FilmStream(16, 8, {key, inter, key});
  Seed(root, "stream_walk", "film", stream);
  SeedWholeFile(root, "stream", stream);
  st::Bytes bare = st::BareFilmHeader(16, 8, 2);
  st::Append(bare, st::FrameChunk(key, 2, "EZFL"));
  st::Append(bare, st::StreamChunk("SHDR", 32));
  st::Append(bare, st::FrameChunk(inter, 1));
  Seed(root, "stream_walk", "bare-header", bare);

  // Streams with sound: SDX2 stereo beside the pictures, woven into small blocks, and two
  // big-endian PCM tracks with no pictures.
  namespace snd = support::sound;
  snd::MovieRecipe movie;
  movie.width = 16;
  movie.height = 8;
  movie.frameCount = 3;
  movie.streamHeader = true;
  movie.blockSize = 1024;
  snd::TrackRecipe track;
  track.samples = snd::ToneSamples(track.rate, track.channels, 0.02);
  track.chunkFrames = 100;
  movie.tracks.push_back(track);
  Seed(root, "stream_sound", "sdx2-woven", snd::BuildMovie(movie));
  movie.frameCount = 0;
  movie.blockSize = 0;
  movie.tracks[0].compression = "NONE";
  movie.tracks.push_back(movie.tracks[0]);
  movie.tracks[1].channel = 3;
  movie.tracks[1].bits = 8;
  movie.tracks[1].channels = 1;
  Seed(root, "stream_sound", "pcm-two-tracks", snd::BuildMovie(movie));

  // Sound files: AIFF PCM of both sizes, AIFF-C in every coding it takes, and one it refuses.
  const std::vector<int16_t> tone = snd::ToneSamples(22050, 2, 0.01);
  struct AiffSeed {
    const char* name;
    bool compressed;
    const char* compression;
    uint16_t bits;
    std::vector<uint8_t> data;
  };
  for (const AiffSeed& seed : {AiffSeed{"aiff-16", false, "NONE", 16, snd::Pcm16(tone)},
                               AiffSeed{"aiff-8", false, "NONE", 8, snd::Pcm8(tone)},
                               AiffSeed{"aifc-sowt", true, "sowt", 16, snd::Pcm16(tone)},
                               AiffSeed{"aifc-sdx2", true, "SDX2", 16, snd::EncodeSdx2(tone, 2)},
                               AiffSeed{"aifc-ima4", true, "ima4", 16, snd::Pcm8(tone)}}) {
    snd::AiffRecipe recipe;
    recipe.compressed = seed.compressed;
    recipe.compression = seed.compression;
    recipe.sampleSize = seed.bits;
    recipe.data = seed.data;
    recipe.soundOffset = seed.compressed ? 4 : 0;
    Seed(root, "aiff", seed.name, snd::BuildAiff(recipe));
    Seed(root, "media", "aiff-" + std::string(seed.name), snd::BuildAiff(recipe));
  }

  const std::vector<uint8_t> archive =
      support::BuildBig({pictures.front().second, pictures.back().second, {1, 2, 3}});
  Seed(root, "big_archive", "three-files", archive);
  Seed(root, "big_archive", "empty-directory", support::BuildBig({}));
  SeedWholeFile(root, "archive", archive);

  // The picture writers: width, height and format bytes, then colours with transparent and
  // repeated stretches (cels) or pixel words (PNG); and a 24-bit BMP to read.
  for (uint8_t format = 0; format < 16; ++format) {
    std::vector<uint8_t> picture = {20, 3, format};
    for (int i = 0; i < 21 * 4; ++i) {
      picture.push_back(i % 9 == 4 ? 0x80 : static_cast<uint8_t>(i / 8));
      picture.push_back(static_cast<uint8_t>(i * 3));
    }
    Seed(root, "cel_encoder", "format-" + std::to_string(format), picture);
  }
  for (uint8_t order : {0, 1}) {
    std::vector<uint8_t> picture = {4, 2, order};
    for (int i = 0; i < 5 * 3 * 4; ++i)
      picture.push_back(static_cast<uint8_t>(i * 37 + 128 * (i % 8 == 0)));
    Seed(root, "png_writer", "picture-order-" + std::to_string(order), picture);
  }
  std::vector<uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                              0,   0,   0,  2, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
  bmp.resize(54, 0);
  bmp.insert(bmp.end(), {0, 0, 255, 255, 255, 255, 0, 0});
  Seed(root, "png_writer", "bmp-24", bmp);
}

// Disc images: a small tree with copies, cooked and raw; a directory of two blocks; crafted names,
// a cycle and a copy that lies outside the image.
void DiscSeeds(const std::string& root) {
  using support::DiscFile;
  using support::DiscFolder;
  support::DiscRecipe recipe;
  recipe.rootCopies = 2;
  recipe.root = {DiscFolder("Art", {DiscFile("logo.cel", support::PatternBytes(3000, 1), 2)}),
                 DiscFile("readme", support::PatternBytes(10, 2))};
  const std::vector<uint8_t> small = support::BuildDisc(recipe).image;
  Seed(root, "disc_image", "small-cooked", small);
  Seed(root, "disc_image", "small-raw", support::RawSectors(small));
  Seed(root, "media", "disc-small-cooked", small);
  Seed(root, "media", "disc-small-raw", support::RawSectors(small));

  support::DiscRecipe longDirectory;
  std::vector<support::DiscNode> files;
  for (int i = 0; i < 30; ++i) files.push_back(DiscFile("f" + std::to_string(i), {1, 2}));
  longDirectory.root = {DiscFolder("Long", files)};
  Seed(root, "disc_image", "two-block-directory", support::BuildDisc(longDirectory).image);

  support::DiscRecipe crafted;
  support::DiscNode loop = DiscFolder("loop", {});
  loop.sameBlocksAs = "";
  support::DiscNode gone = DiscFile("gone", {3}, 2);
  gone.firstCopyBlock = 99999;
  crafted.root = {DiscFile("../../x", {1}),
                  DiscFile("..", {2}),
                  DiscFolder("Art", {}),
                  DiscFile("Art", {4}),
                  loop,
                  gone};
  Seed(root, "disc_image", "crafted", support::BuildDisc(crafted).image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: fuzz-seeds DIRECTORY\n");
    return 2;
  }
  const std::string root = argv[1];
  ::mkdir(root.c_str(), 0777);

  for (auto edition : {support::TrackEdition::Original, support::TrackEdition::Special,
                       support::TrackEdition::ThreeDO}) {
    const support::SampleFiles sample = support::BuildSample(edition);
    const std::string name = support::EditionName(edition);
    // Small tracks for the whole conversion, so that it runs thousands of times a second.
    Seed(root, "track_conversion", "track-" + name,
         Prefixed(0, support::BuildSmallTrack(edition).bytes()));
    // The same with the rebuilt 3DO track written too.
    Seed(root, "track_conversion", "rebuilt-" + name,
         Prefixed(3, support::BuildSmallTrack(edition).bytes()));
    Seed(root, "track_blocks", "track-" + name, sample.track.bytes());
    Seed(root, "track_objects", "track-" + name, sample.track.bytes());
    if (!sample.familyFile.empty()) {
      Seed(root, "track_conversion", "family-" + name, Prefixed(1, sample.familyFile));
      Seed(root, "family_textures", "family-" + name, sample.familyFile);
    }
    if (!sample.packetFile.empty()) {
      Seed(root, "track_conversion", "packet-" + name, Prefixed(2, sample.packetFile));
      Seed(root, "packet_cels", "packet-" + name, sample.packetFile);
    }
  }
  Seed(root, "track_conversion", "empty", {0});

  ViewerSeeds(root);
  DiscSeeds(root);
  return 0;
}
