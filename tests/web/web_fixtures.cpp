/*
 * Builds the web viewer's test inputs with the cel, animation and movie builders. A shared helper
 * turns a function of (x, y) into a packed, uncoded 16-bit cel recipe, which Animation uses once
 * per frame and ColourCel uses once. Movie30 gives a 320 x 240 film with one stereo tone track.
 * DamagedCel builds a whole 64 x 64 cel file and keeps only its first third.
 */
#include "web/web_fixtures.h"

#include "support/anim_builder.h"
#include "support/cel_builder.h"
#include "support/sound_builder.h"

namespace support::web {
namespace {

// A packed, uncoded 16-bit cel (colours as they stand) of the value at each place.
template <typename Value>
CelRecipe PackedCel(int32_t width, int32_t height, Value value) {
  CelRecipe cel;
  cel.width = width;
  cel.height = height;
  cel.bitsPerPixel = 16;
  cel.packed = true;
  cel.uncoded = true;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) cel.values.push_back(value(x, y));
  }
  return cel;
}

}  // namespace

std::vector<uint8_t> Animation() {
  CelAnimationRecipe recipe;
  recipe.animHeader = true;
  recipe.ccbPerFrame = true;
  for (int t = 0; t < 4; ++t) {
    recipe.frames.push_back(PackedCel(48, 32, [t](int32_t x, int32_t y) {
      // The square spans x from 8 + t to 23 + t and y from 8 to 23, so it moves one pixel right in
      // each frame.
      const bool square = x >= 8 + t && x < 24 + t && y >= 8 && y < 24;
      const bool border = x < 4 || y < 4 || x >= 44 || y >= 28;
      // The border wins over the square; elsewhere the value comes from the low five bits of x and
      // y.
      return border ? kTransparent : square ? pure::kRed : (x & 31) << 5 | (y & 31);
    }));
  }
  return BuildCelAnimation(recipe);
}

std::vector<uint8_t> Movie30(double seconds) {
  sound::MovieRecipe movie;
  movie.width = 320;
  movie.height = 240;
  movie.ticksPerFrame = 8;  // 240 ticks a second: 30 frames a second
  movie.filmScale = 30;
  // The count is truncated: 1.0 second gives 30 frames.
  movie.frameCount = static_cast<int>(seconds * 30);
  movie.streamHeader = true;
  movie.blockSize = 32768;
  sound::TrackRecipe track;
  track.rate = 22050;
  track.channels = 2;
  track.samples = sound::ToneSamples(track.rate, track.channels, seconds, 440.0);
  movie.tracks.push_back(std::move(track));
  return sound::BuildMovie(movie);
}

std::vector<uint8_t> ColourCel() {
  return BuildCel(PackedCel(40, 24, [](int32_t x, int32_t y) {
    const bool hole = x >= 14 && x < 26 && y >= 8 && y < 16;
    return hole ? kTransparent : (x * 31 / 39) << 10 | (y * 31 / 23) << 5 | 12;
  }));
}

std::vector<uint8_t> DamagedCel() {
  CelRecipe cel;
  cel.width = 64;
  cel.height = 64;
  cel.bitsPerPixel = 16;
  cel.values.assign(64 * 64, pure::kGreen);
  std::vector<uint8_t> file = BuildCel(cel);
  // Keeping a third of the bytes cuts into the pixel data that the header still asks for.
  file.resize(file.size() / 3);
  return file;
}

}  // namespace support::web
