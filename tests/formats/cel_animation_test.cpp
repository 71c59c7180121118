#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cel_animation.h"
#include "formats/cel_writer.h"
#include "support/anim_builder.h"
#include "support/cel_builder.h"

namespace lanternfish {
namespace {

using namespace support::pure;
using support::TwoPixelCel;

std::vector<std::vector<uint32_t>> DecodeAll(const std::vector<uint8_t>& file) {
  const CelAnimation animation = FindCelAnimationFrames(file);
  CelState cel;
  std::vector<std::vector<uint32_t>> frames;
  for (const CelFrameChunks& chunks : animation.frames) {
    CurrentPicture picture;
    EXPECT_EQ(DecodeCelChunks(cel, picture, chunks), CelFrameResult::Decoded);
    frames.push_back(picture.pixels);
  }
  return frames;
}

// Frame 0 brings palette red, green; frame 1 has none and keeps it; frame 2 brings its own.
support::CelAnimationRecipe ThreeFrames() {
  support::CelAnimationRecipe recipe;
  recipe.frames = {TwoPixelCel({1, 2}, {0, kRed, kGreen}), TwoPixelCel({2, 1}, {}),
                   TwoPixelCel({1, 1}, {0, kBlue})};
  return recipe;
}

TEST(CelAnimation, OneControlBlockDrawsEveryFrameWithTheLastPalette) {
  for (bool header : {false, true}) {
    support::CelAnimationRecipe recipe = ThreeFrames();
    recipe.animHeader = header;
    const std::vector<uint8_t> file = support::BuildCelAnimation(recipe);
    EXPECT_EQ(FindCelAnimationFrames(file).animHeader, header);
    const std::vector<std::vector<uint32_t>> expected = {
        {kRedWord, kGreenWord}, {kGreenWord, kRedWord}, {kBlueWord, kBlueWord}};
    EXPECT_EQ(DecodeAll(file), expected) << header;
  }
}

// A left/right-form cel among the cels of a file decodes as it does alone, and the next cel,
// in ordinary rows, is not taken for one.
TEST(CelAnimation, LeftRightFormFramesKeepTheirRowPairs) {
  InputPicture picture;
  picture.width = 2;
  picture.height = 2;
  picture.rgba = {0xF8, 0, 0, 0xFF, 0, 0xF8, 0, 0xFF, 0, 0, 0xF8, 0xFF, 0xF8, 0xF8, 0xF8, 0xFF};
  std::vector<uint8_t> file;
  for (bool leftRight : {true, false}) {
    CelPixels values;
    std::string error;
    std::vector<uint8_t> cel;
    ASSERT_TRUE(
        ChooseCelValues(picture, {16, false, false, leftRight}, std::nullopt, values, error));
    ASSERT_TRUE(EncodeCel(values, cel, error));
    file.insert(file.end(), cel.begin(), cel.end());
  }
  const std::vector<uint32_t> expected = {0x000000F8, 0x0000F800, 0x00F80000, 0x00F8F8F8};
  EXPECT_EQ(DecodeAll(file), (std::vector<std::vector<uint32_t>>{expected, expected}));
}

TEST(CelAnimation, AControlBlockPerFrameSetsEachFramesSizeAndDepth) {
  support::CelRecipe tall;
  tall.width = 1;
  tall.height = 2;
  tall.bitsPerPixel = 8;
  tall.uncoded = true;
  tall.values = {0xFF, 0x25};  // RRRGGGBB: 0xE0 0xE0 0xC0, then 0x20 0x20 0x40
  support::CelAnimationRecipe recipe;
  recipe.ccbPerFrame = true;
  recipe.frames = {TwoPixelCel({1, 2}, {0, kRed, kGreen}), tall, TwoPixelCel({2, 2}, {})};
  const std::vector<uint8_t> file = support::BuildCelAnimation(recipe);
  const CelAnimation animation = FindCelAnimationFrames(file);
  ASSERT_EQ(animation.frames.size(), 3u);
  CelState cel;
  CurrentPicture picture;
  ASSERT_EQ(DecodeCelChunks(cel, picture, animation.frames[1]), CelFrameResult::Decoded);
  EXPECT_EQ(picture.width, 1);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(picture.pixels, (std::vector<uint32_t>{0x00C0E0E0, 0x00402020}));
  // The third frame has no "PLUT": the first frame's palette is the last before it.
  ASSERT_EQ(DecodeCelChunks(cel, picture, animation.frames[2]), CelFrameResult::Decoded);
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.pixels, (std::vector<uint32_t>{kGreenWord, kGreenWord}));
}

TEST(CelAnimation, WhatIsAndIsNotAFrame) {
  const std::vector<uint8_t> single = support::BuildCel(TwoPixelCel({1, 2}, {0, kRed, kGreen}));
  const std::vector<std::vector<uint8_t>> chunks = support::SplitChunks(single);
  ASSERT_EQ(chunks.size(), 3u);  // CCB, PLUT, PDAT

  // A "PDAT" before any control block is no frame.
  std::vector<uint8_t> leadingPixels = chunks[2];
  leadingPixels.insert(leadingPixels.end(), single.begin(), single.end());
  // A chunk of size 0 ends the walk: the frame after it is not reached.
  std::vector<uint8_t> zeroSize = single;
  support::PutText(zeroSize, "XTRA");
  support::PutBE32(zeroSize, 0);
  zeroSize.insert(zeroSize.end(), chunks[2].begin(), chunks[2].end());
  // A file of other chunks, even one holding cel chunks further on, is no animation.
  std::vector<uint8_t> other = {'I', 'M', 'A', 'G', 0, 0, 0, 8};
  other.insert(other.end(), single.begin(), single.end());

  const struct {
    const char* name;
    std::vector<uint8_t> file;
    size_t frames;
  } cases[] = {
      {"single cel", single, 1}, {"pixels before the control block", leadingPixels, 1},
      {"size 0", zeroSize, 1},   {"other first chunk", other, 0},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindCelAnimationFrames(c.file).frames.size(), c.frames) << c.name;
  }
}

TEST(CelAnimation, CutFilesGiveFewerFramesAndNoCrash) {
  support::CelAnimationRecipe recipe = ThreeFrames();
  recipe.animHeader = true;
  const std::vector<uint8_t> whole = support::BuildCelAnimation(recipe);
  size_t lastCount = 0;
  for (size_t length = 0; length <= whole.size(); ++length) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
    const CelAnimation animation = FindCelAnimationFrames(cut);
    EXPECT_GE(animation.frames.size(), lastCount) << length;
    lastCount = animation.frames.size();
    CelState cel;
    for (const CelFrameChunks& chunks : animation.frames) {
      CurrentPicture picture;
      const CelFrameResult result = DecodeCelChunks(cel, picture, chunks);
      EXPECT_TRUE(result == CelFrameResult::Decoded || result == CelFrameResult::NotLoaded);
    }
  }
  EXPECT_EQ(lastCount, 3u);
}

}  // namespace
}  // namespace lanternfish
