#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/family_builder.h"
#include "texture_run.h"
#include "textures/family_textures.h"

namespace trackloom {
namespace {

using support::BundleBuilder;
using support::ContainerBuilder;
using support::ExpandedPalette;
using support::FamilyBuilder;
using support::FamilyTagWord;
using support::GradientPalette;

std::vector<uint8_t> AsVector(const FamilyPalette& colours) {
  return {colours.begin(), colours.end()};
}

// The expanded colours of the 768 bytes at `offset` of a built file.
std::vector<uint8_t> ExpandedAt(const std::vector<uint8_t>& file, size_t offset) {
  return ExpandedPalette(Slice(file, offset, offset + 768));
}

// Stored triples that differ from the gradient, so a test sees which palette was taken.
std::vector<uint8_t> OtherPalette(uint8_t seed) {
  std::vector<uint8_t> rgb(768);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7 + seed) & 63);
  return rgb;
}

// Block 0 of three bundles; bundle e holds A000, B000, C000 images of widths 10 e + 1, + 2, + 3,
// stored in the order C, A, B so that only the tags tell them apart.
ContainerBuilder SceneryBlock() {
  ContainerBuilder block;
  for (uint16_t e = 0; e < 3; ++e) {
    const auto width = [e](uint16_t tagIndex) {
      return static_cast<uint16_t>(10 * e + tagIndex + 1);
    };
    block.entry(BundleBuilder()
                    .image("C000", width(2), 2)
                    .palette(GradientPalette())
                    .image("A000", width(0), 2)
                    .image("B000", width(1), 2)
                    .build());
  }
  return block;
}

TEST(LoadSceneryTexture, TextureNumberChoosesEntryAndTag) {
  TextureRun t;
  t.family(FamilyBuilder().block(0, SceneryBlock().build()).build());
  // n / 3 is the bundle, n mod 3 the tag: A000, B000, C000.
  for (int32_t n : {0, 1, 2, 3, 5, 7, 8}) {
    SCOPED_TRACE(n);
    const std::optional<FamilyTexture> texture = LoadSceneryTexture(*t.run, n);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, static_cast<uint32_t>(10 * (n / 3) + n % 3 + 1));
    EXPECT_EQ(texture->height, 2u);
    EXPECT_EQ(texture->indices, support::PatternIndices(static_cast<uint16_t>(texture->width), 2));
    EXPECT_EQ(AsVector(texture->colours), ExpandedPalette(GradientPalette()));
  }
}

TEST(LoadSceneryTexture, UpperCasePaletteTagAndLastImageEntryWin) {
  TextureRun t;
  const std::vector<uint8_t> other = OtherPalette(5);
  ContainerBuilder block;
  block.entry(BundleBuilder()
                  .image("A000", 4, 1)
                  .image("A000", 6, 1)  // a second A000 entry: the last one counts
                  .palette(other, "!PAL")
                  .build());
  t.family(FamilyBuilder().block(0, block.build()).build());
  const std::optional<FamilyTexture> texture = LoadSceneryTexture(*t.run, 0);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 6u);
  EXPECT_EQ(AsVector(texture->colours), ExpandedPalette(other));
}

TEST(LoadSceneryTexture, WithoutPaletteTagTheWordsAfterTheIndicesChooseTheColours) {
  struct Case {
    uint32_t a, b;
    bool beforeImage;
  };
  const Case cases[] = {
      {256, 9, false},  // 256 eight bytes after the indices: after them, whatever follows
      {7, 9, true},     // neither 256 nor 0: the 768 bytes in front of the image
      {7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a * 100 + c.b);
    TextureRun t;
    std::vector<uint8_t> trailer(8, 0);
    support::Append32(trailer, c.a, false);
    support::Append32(trailer, c.b, false);
    const std::vector<uint8_t> after = OtherPalette(1);
    trailer.insert(trailer.end(), after.begin(), after.end());
    BundleBuilder bundle;
    bundle.raw(OtherPalette(2)).image("A000", 5, 3).raw(trailer);
    ContainerBuilder block;
    block.entry(bundle.build());
    FamilyBuilder family;
    family.block(0, block.build());
    const std::vector<uint8_t> file = family.build();
    t.family(file);

    const size_t start = family.blockOffset(0) + block.itemOffset(0);
    const size_t image = start + bundle.itemOffset(1);
    const std::optional<FamilyTexture> texture = LoadSceneryTexture(*t.run, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(AsVector(texture->colours), c.beforeImage ? ExpandedAt(file, image - 768)
                                                        : ExpandedAt(file, image + 16 + 15 + 16));
  }
}

TEST(LoadObjectTexture, WithoutPaletteTagTheImageOffsetChoosesTheColours) {
  struct Case {
    uint32_t imageOffset;
    bool beforeImage;
  };
  // 96 to 1023: the colours end where the image begins (from 672 bytes before the bundle for
  // 96); otherwise they follow the index data after 16 bytes.
  const Case cases[] = {{96, true}, {1023, true}, {95, false}, {1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageOffset);
    TextureRun t;
    BundleBuilder bundle;
    std::vector<uint8_t> trailer(16, 0);
    const std::vector<uint8_t> after = OtherPalette(3);
    trailer.insert(trailer.end(), after.begin(), after.end());
    bundle.padTo(c.imageOffset).image("0000", 7, 2).raw(trailer);
    ContainerBuilder block;
    block.raw(OtherPalette(4)).entry(bundle.build());
    FamilyBuilder family;
    family.block(1, block.build());
    const std::vector<uint8_t> file = family.build();
    t.family(file);

    const size_t start = family.blockOffset(1) + block.itemOffset(1);
    const size_t image = start + c.imageOffset;
    ASSERT_EQ(Le32At(file, start + 20), c.imageOffset);
    const std::optional<FamilyTexture> texture = LoadObjectTexture(*t.run, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 7u);
    EXPECT_EQ(AsVector(texture->colours), c.beforeImage ? ExpandedAt(file, image - 768)
                                                        : ExpandedAt(file, image + 16 + 14 + 16));
  }
}

TEST(LoadObjectTexture, SidesUpTo640AreAccepted) {
  struct Case {
    uint16_t width, height;
    bool loaded;
  };
  // 640 x 640 holds more than the 100,000 pixels of the original storage: it grows.
  const Case cases[] = {{640, 100, true}, {641, 16, false}, {16, 641, false}, {640, 640, true}};
  ContainerBuilder block;
  for (const Case& c : cases) {
    block.entry(
        BundleBuilder().image("0000", c.width, c.height).palette(GradientPalette()).build());
  }
  TextureRun t;
  t.family(FamilyBuilder().block(1, block.build()).build());
  for (uint16_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    const std::optional<FamilyTexture> texture = LoadObjectTexture(*t.run, n);
    ASSERT_EQ(texture.has_value(), cases[n].loaded);
    if (texture) {
      EXPECT_EQ(texture->indices.size(), size_t{cases[n].width} * cases[n].height);
    }
  }
}

TEST(LoadModelTexture, IdentifierFindsImageAndPaletteDefaultsToOffset24) {
  TextureRun t;
  BundleBuilder withoutPalette;
  withoutPalette.entry(200, support::ImageRecord(3, 1))
      .entry(FamilyTagWord("0000"), support::ImageRecord(5, 1))
      .entry(200, support::ImageRecord(4, 1))  // the last entry of an identifier counts
      .raw(OtherPalette(6));
  BundleBuilder withPalette;
  withPalette.entry(200, support::ImageRecord(9, 1)).palette(OtherPalette(8));
  ContainerBuilder block;
  block.entry(withoutPalette.build()).entry(withPalette.build());
  FamilyBuilder family;
  family.block(3, block.build());
  const std::vector<uint8_t> file = family.build();
  t.family(file);
  const size_t first = family.blockOffset(3) + block.itemOffset(0);
  const size_t second = family.blockOffset(3) + block.itemOffset(1);

  std::optional<FamilyTexture> texture = LoadModelTexture(*t.run, first, 200);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 4u);
  EXPECT_EQ(AsVector(texture->colours), ExpandedAt(file, first + 24 + 16));
  texture = LoadModelTexture(*t.run, first, FamilyTagWord("0000"));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 5u);
  texture = LoadModelTexture(*t.run, second, 200);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 9u);
  EXPECT_EQ(AsVector(texture->colours), ExpandedPalette(OtherPalette(8)));
  EXPECT_FALSE(LoadModelTexture(*t.run, first, 201));
}

// The searches made in one pass for all of a model's textures find what each search alone finds:
// the last match, a match whose value is the tag again, a tag word taken as a value, and the words
// examined running out (10 per directory entry; a match's value word is not counted).
TEST(SearchModelTextures, OnePassFindsWhatEachSearchFinds) {
  constexpr uint32_t A = 0x1000;  // tags that are also offsets of images 50 and 51 wide
  constexpr uint32_t B = 0x1100;
  constexpr uint32_t F = 0x2222;  // a word that is neither
  constexpr uint32_t kSmallImages = 0x1200;
  auto image = [](uint32_t k) { return kSmallImages + 0x40 * k; };  // k + 1 wide
  struct Case {
    uint32_t entries;
    std::vector<uint32_t> directory;
  };
  const Case cases[] = {
      {1, {A, image(1), B, image(2), A, image(3)}},
      {1, {A, A, A, image(1), B, B}},
      {1, {B, A, A, B, image(4)}},
      {1, {A, image(1), F, F, F, F, F, F, F, F, A, image(2), B, image(3)}},
      {1, {F, F, F, F, F, F, F, F, F, F, A, image(2)}},
      {2, {F, F, F, F, F, F, F, F, F, F, A, image(2), A, image(3)}},
  };
  const uint32_t ids[] = {A, B, image(1), image(2), F, 7};
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(c);
    std::vector<uint8_t> bundle;
    for (uint32_t word : {0u, 0u, cases[c].entries}) support::Append32(bundle, word, false);
    for (uint32_t word : cases[c].directory) support::Append32(bundle, word, false);
    bundle.resize(A);
    support::AppendBytes(bundle, support::ImageRecord(50, 1));
    bundle.resize(B);
    support::AppendBytes(bundle, support::ImageRecord(51, 1));
    for (uint16_t k = 0; k < 5; ++k) {
      bundle.resize(image(k));
      support::AppendBytes(bundle, support::ImageRecord(static_cast<uint16_t>(k + 1), 1));
    }
    ContainerBuilder block;
    block.entry(bundle);
    FamilyBuilder family;
    family.block(3, block.build());
    const std::vector<uint8_t> file = family.build();
    const size_t at = family.blockOffset(3) + block.itemOffset(0);

    TextureRun alone;
    alone.familyInMemory(file);
    TextureRun together;
    together.familyInMemory(file);
    SearchModelTextures(*together.run, at, ids);
    for (const uint32_t id : ids) {
      SCOPED_TRACE(id);
      const std::optional<FamilyTexture> expected = LoadModelTexture(*alone.run, at, id);
      const std::optional<FamilyTexture> found = LoadModelTexture(*together.run, at, id);
      ASSERT_EQ(found.has_value(), expected.has_value());
      if (found) {
        EXPECT_EQ(found->width, expected->width);
      }
    }
  }
}

TEST(ReadFamilyPalette, ExpandsSixBitValuesIntoBlueGreenRed) {
  std::vector<uint8_t> file(2 + 768, 0);
  const uint8_t stored[] = {63, 0, 1, 1, 63, 0, 64, 65, 255};  // three red, green, blue triples
  std::copy(std::begin(stored), std::end(stored), file.begin() + 2);
  const std::optional<FamilyPalette> colours = ReadFamilyPalette(file, 2);
  ASSERT_TRUE(colours);
  const std::vector<uint8_t> expected = {4, 0, 252, 0, 252, 4, 252, 4, 0};
  EXPECT_EQ(Slice(AsVector(*colours), 0, 9), expected);
  EXPECT_FALSE(ReadFamilyPalette(file, 3));  // one byte short
}

TEST(FamilyReaders, DamagedOrMissingDataGivesNone) {
  TextureRun t;
  EXPECT_FALSE(LoadSceneryTexture(*t.run, 0));  // no family file
  EXPECT_FALSE(LoadObjectTexture(*t.run, 0));

  t.restart();
  ContainerBuilder scenery;
  scenery.entry(BundleBuilder().image("A000", 2, 2).palette(GradientPalette()).build());
  scenery.entry(BundleBuilder()
                    .image("A000", 2, 2)
                    .entryAt(FamilyTagWord("!pal"), 1u << 30)  // palette far outside the file
                    .build());
  scenery.entry(BundleBuilder().entryAt(FamilyTagWord("A000"), 1u << 30).build());
  t.family(FamilyBuilder().block(0, scenery.build()).build());
  EXPECT_TRUE(LoadSceneryTexture(*t.run, 0));
  EXPECT_FALSE(LoadSceneryTexture(*t.run, -1));
  EXPECT_FALSE(LoadSceneryTexture(*t.run, 1));   // no B000 in the bundle
  EXPECT_FALSE(LoadSceneryTexture(*t.run, 3));   // palette outside the file
  EXPECT_FALSE(LoadSceneryTexture(*t.run, 6));   // image outside the file
  EXPECT_FALSE(LoadSceneryTexture(*t.run, 30));  // entry outside the file
  EXPECT_FALSE(LoadObjectTexture(*t.run, 0));    // block 1 is empty
}

// Every prefix of a complete family file loads or refuses each texture without reading outside it.
TEST(FamilyReaders, EveryTruncationIsSafe) {
  ContainerBuilder scenery, objects, models;
  scenery.entry(BundleBuilder().image("A000", 3, 2).palette(GradientPalette()).build());
  objects.raw(std::vector<uint8_t>(700, 0))
      .entry(BundleBuilder().padTo(96).image("0000", 3, 2).build());
  models.entry(
      BundleBuilder().entry(77, support::ImageRecord(3, 2)).palette(GradientPalette()).build());
  FamilyBuilder family;
  family.block(0, scenery.build()).block(1, objects.build()).block(3, models.build());
  const std::vector<uint8_t> file = family.build();
  const uint64_t model = family.blockOffset(3) + models.itemOffset(0);

  TextureRun t;
  for (size_t length = 0; length <= file.size(); ++length) {
    t.familyInMemory(Slice(file, 0, length));
    (void)LoadSceneryTexture(*t.run, 0);
    (void)LoadObjectTexture(*t.run, 0);
    (void)LoadModelTexture(*t.run, model, 77);
  }
  t.family(file);
  t.restart();
  EXPECT_TRUE(LoadSceneryTexture(*t.run, 0));
  EXPECT_TRUE(LoadModelTexture(*t.run, model, 77));
}

}  // namespace
}  // namespace trackloom
