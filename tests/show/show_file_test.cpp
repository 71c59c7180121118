/*
 * Writes fixture files into a scratch folder and feeds them to ShowFile, checking which kind of
 * picture or stream it settles on, the exit code, and what the shared ViewerState holds
 * afterwards. One ViewerState is reused across calls, so the tests also show what a new file
 * replaces or keeps: the stream is closed, the picture order and black's transparency follow the
 * new file, and a cel without a palette keeps the earlier palette. LoadCel and LoadImag are
 * checked against the byte limit and against paths that cannot be opened, with ShowFile's unread
 * reason for the same paths, and a BIG archive is probed and extracted by path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "show/show_file.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/scratch.h"
#include "support/stream_builder.h"

namespace lanternfish {
namespace {

// A 2x2 cel at 4 bits per pixel whose pixel values 1 to 4 index the palette when one is given; the
// palette test relies on pixel 3, value 4, taking palette entry 4.
std::vector<uint8_t> SmallCel(int depthCode, const std::vector<uint16_t>& palette = {}) {
  support::CelRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.bitsPerPixel = 4;
  recipe.depthCode = depthCode;
  recipe.palette = palette;
  recipe.values = {1, 2, 3, 4};
  return support::BuildCel(recipe);
}

std::vector<uint8_t> SmallImag() {
  support::ImagRecipe recipe;
  recipe.width = 3;
  recipe.height = 2;
  recipe.colours = {0x7C00, 0x03E0, 0x001F, 1, 2, 3};
  return support::BuildImag(recipe);
}

std::vector<uint8_t> TwoFrameStream() {
  return support::streams::TwoGreyFrameStream();
}

TEST(ShowFileDispatch, EachKindIsRecognisedInOrder) {
  support::FixtureFolder folder;
  support::ImagRecipe bannerRecipe;
  bannerRecipe.width = 2;
  bannerRecipe.height = 2;
  bannerRecipe.colours = {1, 2, 3, 4};
  std::vector<uint8_t> banner = support::BuildBanner(bannerRecipe);
  // Zeros are appended after the built banner until it is 92 bytes long; the banner screen below
  // gets no such padding and must still be shown as a banner.
  banner.resize(84 + 8, 0);

  // Begins with "CCB " but fails the cel's size check, and holds an IMAG picture after the block.
  std::vector<uint8_t> celThenImag = SmallCel(3);
  // Cut or padded to 80 bytes so that the IMAG picture appended below starts right after it.
  celThenImag.resize(80);
  celThenImag[72] = 0x7F;  // width far beyond the cel limit
  const std::vector<uint8_t> imag = SmallImag();
  // The dispatch must get past the refused cel and show this IMAG, width 3.
  celThenImag.insert(celThenImag.end(), imag.begin(), imag.end());

  // A cel of DepthCode 7 ends the dispatch even though the file also holds an IMAG picture.
  std::vector<uint8_t> depth7ThenImag = SmallCel(7);
  // The IMAG appended here must not be reached: the expected kind is Nothing.
  depth7ThenImag.insert(depth7ThenImag.end(), imag.begin(), imag.end());

  // A disc's banner screen ends with its pixels, 60 bytes short of what the banner form checks.
  support::ImagRecipe screenRecipe;
  screenRecipe.width = 3;
  screenRecipe.height = 3;
  screenRecipe.colours = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<uint8_t> bannerScreen = support::BuildBannerScreen(screenRecipe);

  // A width of -1 skips the width check; it is used for the text file, which no loader takes.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    ShownKind kind;
    int width;
  } cases[] = {
      {"cel", SmallCel(3), ShownKind::Cel, 2},
      {"IMAG", imag, ShownKind::Imag, 3},
      {"banner", banner, ShownKind::Banner, 2},
      {"banner screen", bannerScreen, ShownKind::Banner, 3},
      {"stream", TwoFrameStream(), ShownKind::Stream, 16},
      {"failing cel, then IMAG", celThenImag, ShownKind::Imag, 3},
      {"depth 7 cel", depth7ThenImag, ShownKind::Nothing, 2},
      {"text", {'h', 'e', 'l', 'l', 'o'}, ShownKind::Nothing, -1},
  };
  // One viewer serves every case, so a refused file must leave no pixels even right after a file
  // that was shown.
  ViewerState viewer;
  for (const auto& c : cases) {
    const ShowResult result = ShowFile(viewer, folder.write("file", c.file));
    EXPECT_EQ(result.kind, c.kind) << c.name;
    // code() is 1 exactly when nothing was shown and 0 otherwise.
    EXPECT_EQ(result.code(), c.kind == ShownKind::Nothing ? 1 : 0) << c.name;
    if (c.width >= 0) {
      // For the depth 7 cel this width is 2, the cel's own, though no pixels are kept.
      EXPECT_EQ(viewer.picture.width, c.width) << c.name;
    }
    if (c.kind == ShownKind::Nothing) {
      EXPECT_TRUE(viewer.picture.pixels.empty()) << c.name;
    } else {
      // A shown picture holds exactly width times height pixels, e.g. 3 x 2 = 6 for the IMAG.
      EXPECT_EQ(viewer.picture.pixels.size(),
                static_cast<size_t>(viewer.picture.width * viewer.picture.height))
          << c.name;
    }
  }
  // The transparency of black belongs to the cel it came with.
  ASSERT_EQ(ShowFile(viewer, folder.write("file", SmallCel(3))).kind, ShownKind::Cel);
  // Set by the cel and cleared by the banner screen shown next, so the flag is not left over from
  // the previous file.
  EXPECT_TRUE(viewer.picture.blackIsTransparent);
  ASSERT_EQ(ShowFile(viewer, folder.write("file", bannerScreen)).kind, ShownKind::Banner);
  EXPECT_FALSE(viewer.picture.blackIsTransparent);

  const ShowResult depth7 = ShowFile(viewer, folder.write("file", depth7ThenImag));
  // The result records why the dispatch stopped before IMAG and the stream were tried.
  EXPECT_TRUE(depth7.celUnsupportedDepth);
  EXPECT_FALSE(depth7.imagTried);
  EXPECT_FALSE(depth7.streamTried);
}

TEST(ShowFileDispatch, ANewFileClosesTheStreamAndKeepsThePalette) {
  support::FixtureFolder folder;
  std::vector<uint16_t> palette(32);
  // Entry i holds i in bits 10 to 14, so all 32 entries differ; entry 4 is 0x1000.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint16_t>(i << 10);
  ViewerState viewer;
  // This cel carries the palette; the second cel below has none.
  ASSERT_EQ(ShowFile(viewer, folder.write("pal.cel", SmallCel(3, palette))).kind, ShownKind::Cel);
  const ShowResult stream = ShowFile(viewer, folder.write("a.stream", TwoFrameStream()));
  ASSERT_EQ(stream.kind, ShownKind::Stream);
  // While a stream is shown the picture is in display order.
  EXPECT_EQ(viewer.picture.order, PixelOrder::Display);
  EXPECT_TRUE(viewer.stream.open);

  const ShowResult cel = ShowFile(viewer, folder.write("nopal.cel", SmallCel(3)));
  ASSERT_EQ(cel.kind, ShownKind::Cel);
  EXPECT_EQ(viewer.picture.order, PixelOrder::Picture);
  // Loading the cel closed the stream and put the picture back in picture order.
  EXPECT_FALSE(viewer.stream.open);
  EXPECT_TRUE(viewer.cel.pixelData.size() > 0);
  // Pixel 3 has value 4, so it takes entry 4 of the palette kept from the first cel.
  EXPECT_EQ(viewer.picture.pixels[3], Rgb555ToColour(palette[4]));
}

TEST(ShowFileDispatch, MissingFileReportsEveryLoader) {
  support::FixtureFolder folder;
  ViewerState viewer;
  // Nothing exists at this path, so every loader is tried and each reports CannotOpen.
  const ShowResult result = ShowFile(viewer, folder.file("absent"));
  EXPECT_EQ(result.kind, ShownKind::Nothing);
  EXPECT_EQ(result.celCode, CelResult::CannotOpen);
  EXPECT_TRUE(result.imagTried);
  EXPECT_EQ(result.imagCode, ImagResult::CannotOpen);
  EXPECT_TRUE(result.streamTried);
  EXPECT_EQ(result.streamCode, OpenStreamCode::CannotOpen);
}

// The loaders by path share the length limit, applied before reading, and a file that cannot be
// read gives the loaders' code 1 and, to the dispatch, the reason.
TEST(PathLoaders, LengthLimitAndUnopenableFiles) {
  support::FixtureFolder folder;
  const std::string atLimit = folder.write("at_limit", {'C', 'C', 'B', ' '});
  // Both files start with the cel's "CCB " tag and are zero-extended: one to exactly 100000000
  // bytes, one a byte over.
  std::filesystem::resize_file(atLimit, 100000000);
  const std::string overLimit = folder.write("over_limit", {'C', 'C', 'B', ' '});
  std::filesystem::resize_file(overLimit, 100000001);

  CelState cel;
  CurrentPicture picture;
  // Refused on length alone by both loaders.
  EXPECT_EQ(LoadCel(cel, picture, overLimit), CelResult::TooLong);
  EXPECT_EQ(LoadImag(picture, overLimit), ImagResult::TooLong);
  // Accepted by length; a block of zeros has no pixel chunk.
  EXPECT_EQ(LoadCel(cel, picture, atLimit), CelResult::NoPixelData);

  EXPECT_EQ(LoadCel(cel, picture, folder.file("missing")), CelResult::CannotOpen);
  EXPECT_EQ(LoadImag(picture, folder.file("missing")), ImagResult::CannotOpen);
  // A directory gets the same code as a missing file; ShowFile below tells the two apart by its
  // reason.
  EXPECT_EQ(LoadCel(cel, picture, folder.path().string()), CelResult::CannotOpen);

  ViewerState viewer;
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{folder.file("missing"), "no such file"},
               {folder.path().string(), "is a directory"},
               {overLimit, "longer than 100000000 bytes"}};
  for (const auto& c : cases) {
    const ShowResult shown = ShowFile(viewer, c.path);
    ASSERT_TRUE(shown.unread.has_value()) << c.path;
    EXPECT_EQ(shown.unread->reason, c.reason) << c.path;
  }
  // The file at the limit is read, so no unread reason is given.
  EXPECT_FALSE(ShowFile(viewer, atLimit).unread.has_value());
}

// A BIG archive probed and extracted by its path: into ext_NAME beside it; a path that cannot be
// opened leaves the last probe's result.
TEST(PathLoaders, BigArchiveByPath) {
  support::FixtureFolder folder;
  // Two groups holding three items in all, the count itemsWritten must report.
  const std::string good = folder.write("good.big", support::BuildBig({{1, 2}, {3}}));
  BigArchiveState archive;
  ProbeBigArchive(archive, good);
  ASSERT_TRUE(archive.ready);
  const BigExtractSummary summary = ExtractBigArchive(archive, good);
  EXPECT_EQ(summary.itemsWritten, 3u);
  // The extraction folder sits beside the archive, named ext_ plus the archive's file name.
  EXPECT_EQ(summary.folder, folder.file("ext_good.big"));
  EXPECT_TRUE(folder.exists("ext_good.big/1.big"));

  ProbeBigArchive(archive, folder.file("missing.big"));
  EXPECT_TRUE(archive.ready);
  EXPECT_EQ(archive.archiveName, "good.big");
  // The state is still ready, yet extraction by the missing path is not attempted.
  EXPECT_FALSE(ExtractBigArchive(archive, folder.file("missing.big")).attempted);
}

}  // namespace
}  // namespace lanternfish
