// Writes into a folder what a 3DO disc holds besides its pictures: cel animations (anim/), two
// movies with SDX2 stereo sound (movies/), and AIFF-C sound files in SDX2 and AIFF PCM (sound/).
// Given an image name too, packs the whole folder (pictures included) into a 3DO disc image.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/disc_builder.h"
#include "support/scratch.h"
#include "support/sound_builder.h"

namespace {

// The folder's files and folders as disc entries, in name order.
std::vector<support::DiscNode> DiscNodesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<support::DiscNode> nodes;
  for (const std::filesystem::path& path : paths) {
    const std::string name = path.filename().string();
    nodes.push_back(std::filesystem::is_directory(path)
                        ? support::DiscFolder(name, DiscNodesOf(path))
                        : support::DiscFile(name, support::ReadFile(path.string())));
  }
  return nodes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("Usage: make-bench-dump FOLDER [IMAGE]\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const char* sub : {"anim", "movies", "sound"})
    std::filesystem::create_directories(folder / sub);
  bool ok = true;

  // Four animations of 12 frames of 64 x 64 16-bit cels.
  for (int a = 0; a < 4; ++a) {
    support::CelAnimationRecipe anim;
    anim.animHeader = true;
    anim.ccbPerFrame = true;
    for (int k = 0; k < 12; ++k) {
      support::CelRecipe cel;
      cel.width = 64;
      cel.height = 64;
      cel.bitsPerPixel = 16;
      for (int i = 0; i < 64 * 64; ++i) cel.values.push_back((i * 37 + k * 1021 + a) & 0x7FFF);
      anim.frames.push_back(cel);
    }
    ok &= support::WriteFile((folder / ("anim/walk" + std::to_string(a) + ".anim")).string(),
                             support::BuildCelAnimation(anim));
  }

  // Two movies: 8 seconds of 160 x 120 pictures at 12 frames a second with stereo SDX2 sound.
  for (int m = 0; m < 2; ++m) {
    support::sound::MovieRecipe movie;
    movie.width = 160;
    movie.height = 120;
    movie.frameCount = 96;
    movie.streamHeader = true;
    movie.blockSize = 32768;
    support::sound::TrackRecipe track;
    track.samples = support::sound::ToneSamples(22050, 2, 8.0, 330.0 + 110.0 * m);
    movie.tracks.push_back(track);
    ok &= support::WriteFile((folder / ("movies/movie" + std::to_string(m) + ".str")).string(),
                             support::sound::BuildMovie(movie));
  }

  // Eight sound files of 3 seconds: SDX2 stereo at 22,050 Hz and 16-bit PCM mono at 44,100 Hz.
  for (int s = 0; s < 8; ++s) {
    support::sound::AiffRecipe recipe;
    const bool sdx2 = s % 2 == 0;
    recipe.compressed = sdx2;
    recipe.compression = sdx2 ? "SDX2" : "NONE";
    recipe.channels = sdx2 ? 2 : 1;
    recipe.rate = sdx2 ? 22050 : 44100;
    const auto tone = support::sound::ToneSamples(static_cast<uint32_t>(recipe.rate),
                                                  recipe.channels, 3.0, 200.0 + 50.0 * s);
    recipe.data = sdx2 ? support::sound::EncodeSdx2(tone, 2) : support::sound::Pcm16(tone);
    ok &= support::WriteFile(
        (folder / ("sound/effect" + std::to_string(s) + (sdx2 ? ".aifc" : ".aiff"))).string(),
        support::sound::BuildAiff(recipe));
  }
  if (!ok) {
    std::fprintf(stderr, "make-bench-dump: cannot write into %s\n", folder.string().c_str());
    return 1;
  }
  if (argc == 3) {
    support::DiscRecipe recipe;
    recipe.root = DiscNodesOf(folder);
    if (!support::WriteFile(argv[2], support::BuildDisc(recipe).image)) {
      std::fprintf(stderr, "make-bench-dump: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
