// PNG output of convert and frames, checked against the BMP files by an independent decoder, and
// the make-cel and make-imag commands run as the user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "formats/cel.h"
#include "formats/imag.h"
#include "formats/picture.h"
#include "formats/picture_input.h"
#include "formats/png_writer.h"
#include "show/path_loaders.h"
#include "support/cel_builder.h"
#include "support/ffmpeg_tool.h"
#include "support/imag_builder.h"
#include "support/stream_builder.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using support::streams::RunProgram;

int Cli(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), LANTERNFISH_CLI);
  return RunProgram(arguments);
}

// Every depth, packed (with transparent pixels) and unpacked, coded and uncoded.
std::vector<std::pair<std::string, std::vector<uint8_t>>> PictureFixtures() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (int bits : {1, 2, 4, 6, 8, 16}) {
    for (bool packed : {false, true}) {
      support::CelRecipe recipe;
      recipe.width = 13;
      recipe.height = 5;
      recipe.bitsPerPixel = bits;
      recipe.packed = packed;
      recipe.uncoded = bits >= 8 && packed;
      const int32_t limit = bits >= 16 ? 0x8000 : (1 << bits);
      for (int32_t i = 0; i < recipe.width * recipe.height; ++i) {
        recipe.values.push_back(packed && i % 7 == 3 ? support::kTransparent : (i * 37) % limit);
      }
      for (uint16_t c = 0; c < 32; ++c) recipe.palette.push_back(static_cast<uint16_t>(c * 0x0421));
      files.emplace_back("cel" + std::to_string(bits) + (packed ? "p" : "u"),
                         support::BuildCel(recipe));
    }
  }
  support::ImagRecipe imag;
  imag.width = 3;
  imag.height = 3;
  imag.colours = {0x7C00, 0x03E0, 0x001F, 1, 2, 3, 0x7FFF, 0x4210, 0x0842};
  files.emplace_back("picture.imag", support::BuildImag(imag));
  std::vector<uint8_t> banner = support::BuildBanner(imag);
  banner.resize(std::max<size_t>(banner.size(), 84 + 18), 0);
  files.emplace_back("title.banner", banner);
  // A disc's banner screen ends with its pixels, too short for the banner form's size check.
  files.emplace_back("BannerScreen", support::BuildBannerScreen(imag));
  using namespace support::streams;
  const Bytes first =
      OneStripFrame(16, 4, {FlatGreyV1Codebook({0x40}), CinepakChunk(0x3200, {0, 0, 0, 0})});
  const Bytes second =
      OneStripFrame(16, 4, {FlatGreyV1Codebook({0x80}), CinepakChunk(0x3200, {0, 0, 0, 0})});
  files.emplace_back("film.stream", FilmStream(16, 4, {first, second}));
  return files;
}

// Decodes every file with ffmpeg, in one run, into FILE.FORMAT raw pixels for each pixel format
// asked (rgb24, rgba).
bool FfmpegDecode(const std::string& ffmpeg, const std::vector<std::string>& files,
                  const std::vector<std::string>& pixelFormats) {
  std::vector<std::string> arguments = {ffmpeg, "-v", "error", "-y"};
  for (const std::string& file : files) arguments.insert(arguments.end(), {"-i", file});
  for (size_t i = 0; i < files.size(); ++i) {
    for (const std::string& format : pixelFormats) {
      arguments.insert(arguments.end(), {"-map", std::to_string(i) + ":v", "-f", "rawvideo",
                                         "-pix_fmt", format, files[i] + "." + format});
    }
  }
  return RunProgram(arguments) == 0;
}

// The PNG holds the BMP's colours, and alpha 0 exactly where the BMP's fourth byte marks a pixel
// no decoder wrote and, for a cel drawn without BGND, where the colour is black.
void ExpectPngMatchesBmp(const std::string& bmp, const std::string& png, bool blackIsTransparent) {
  SCOPED_TRACE(png);
  const std::vector<uint8_t> fromBmp = support::ReadWholeFile(bmp + ".rgb24");
  ASSERT_FALSE(fromBmp.empty());
  EXPECT_EQ(support::ReadWholeFile(png + ".rgb24"), fromBmp);

  const std::vector<uint8_t> bmpBytes = support::ReadWholeFile(bmp);
  const std::vector<uint8_t> rgba = support::ReadWholeFile(png + ".rgba");
  const int32_t width = bmpBytes.at(18) | (bmpBytes.at(19) << 8);
  const int32_t height = bmpBytes.at(22) | (bmpBytes.at(23) << 8);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(width * height * 4));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // BMP rows are stored bottom-up.
      const size_t at = 54 + static_cast<size_t>(((height - 1 - y) * width + x) * 4);
      const bool black =
          bmpBytes.at(at) == 0 && bmpBytes.at(at + 1) == 0 && bmpBytes.at(at + 2) == 0;
      const bool transparent = bmpBytes.at(at + 3) == 0xFF || (blackIsTransparent && black);
      const uint8_t alpha = rgba[static_cast<size_t>((y * width + x) * 4 + 3)];
      ASSERT_EQ(alpha, transparent ? 0 : 0xFF) << x << "," << y;
    }
  }
}

TEST(CliPng, ConvertAndFramesWritePngWithTheBmpsPixels) {
  const std::string ffmpeg = support::streams::FindOnPath("ffmpeg");
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed: no independent PNG decoder";
  support::FixtureFolder folder;
  const auto fixtures = PictureFixtures();
  for (const auto& [name, bytes] : fixtures) folder.write(name, bytes);
  ASSERT_EQ(Cli({"convert", folder.path().string()}), 0);
  ASSERT_EQ(Cli({"convert", "--format", "png", folder.path().string()}), 0);
  const std::string stream = folder.file("film.stream");
  ASSERT_EQ(Cli({"frames", stream, "--format", "png"}), 0);
  ASSERT_EQ(Cli({"frames", stream}), 0);

  std::vector<std::string> pictures;
  for (const auto& [name, bytes] : fixtures) pictures.push_back(folder.file(name));
  for (int n : {0, 1}) pictures.push_back(stream + "_fr_" + std::to_string(n));
  std::vector<std::string> bmps, pngs;
  for (const std::string& picture : pictures) {
    bmps.push_back(picture + ".bmp");
    pngs.push_back(picture + ".png");
  }
  ASSERT_TRUE(FfmpegDecode(ffmpeg, bmps, {"rgb24"}));
  ASSERT_TRUE(FfmpegDecode(ffmpeg, pngs, {"rgb24", "rgba"}));
  // The fixture cels are drawn without BGND, and hold black pixels.
  for (const std::string& picture : pictures) {
    const bool cel = fs::path(picture).filename().string().starts_with("cel");
    ExpectPngMatchesBmp(picture + ".bmp", picture + ".png", cel);
  }
  EXPECT_EQ(Cli({"convert", "--format", "gif", stream}), 2);
  EXPECT_EQ(Cli({"frames", stream, "--format"}), 2);
}

// A picture with transparent pixels and fewer colours than any palette.
CurrentPicture SmallPalettePicture() {
  CurrentPicture picture;
  picture.width = 70;
  picture.height = 6;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const bool clear = (x > 20 && x < 30) || (y == 3 && x > 60);
      picture.pixels.push_back(
          clear ? kUnwrittenPixel : Rgb555ToColour(static_cast<uint16_t>(((x / 9) + y) * 0x0421)));
    }
  }
  return picture;
}

CurrentPicture LoadedCel(const std::string& path) {
  CelState cel;
  CurrentPicture picture;
  EXPECT_EQ(LoadCel(cel, picture, path), CelResult::Loaded);
  EXPECT_EQ(DecodeCel(cel, picture), DecodeCelResult::Decoded);
  return picture;
}

// The picture as a cel with transparent pixels holds it: the console would skip colour 000, so
// black is stored as the nearest other colour.
std::vector<uint32_t> WithAlmostBlack(std::vector<uint32_t> pixels) {
  for (uint32_t& p : pixels) {
    if (p == 0) p = Rgb555ToColour(0x0001);
  }
  return pixels;
}

TEST(CliMakeCel, PicturesComeBackThroughTheViewer) {
  support::FixtureFolder folder;
  const CurrentPicture original = SmallPalettePicture();
  CurrentPicture picture = original;
  picture.pixels = WithAlmostBlack(original.pixels);
  const std::string png = folder.write("in.png", EncodePng(original));
  const std::string cel = folder.file("out.cel");
  for (const char* bits : {"8", "16", "4"}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(Cli({"make-cel", png, cel, "--bpp", bits, "--packed", "--coded"}), 0);
    EXPECT_EQ(LoadedCel(cel).pixels, picture.pixels);
  }
  // Unpacked, the transparent pixels are stored as colour 000.
  const std::string flat = folder.file("flat.cel");
  ASSERT_EQ(Cli({"make-cel", png, flat}), 0);
  std::vector<uint32_t> unpacked = picture.pixels;
  for (uint32_t& p : unpacked) {
    if (p == kUnwrittenPixel) p = 0;
  }
  EXPECT_EQ(LoadedCel(flat).pixels, unpacked);
  // The viewer's own BMP of the cel marks the transparent pixels; a cel made of it has them too.
  ASSERT_EQ(Cli({"convert", cel}), 0);
  const std::string again = folder.file("again.cel");
  ASSERT_EQ(Cli({"make-cel", cel + ".bmp", again, "--packed"}), 0);
  EXPECT_EQ(LoadedCel(again).pixels, picture.pixels);
  // A colour key makes the pixels of that colour transparent.
  ASSERT_EQ(Cli({"make-cel", png, again, "--packed", "--bpp", "8", "--transparent", "000000"}), 0);
  EXPECT_EQ(LoadedCel(again).pixels.at(0), kUnwrittenPixel);

  ASSERT_EQ(Cli({"make-imag", png, folder.file("out.imag")}), 0);
  CurrentPicture imag;
  ASSERT_EQ(LoadImag(imag, folder.file("out.imag")), ImagResult::Loaded);
  ASSERT_EQ(imag.pixels.size(), original.pixels.size());
  for (size_t i = 0; i < imag.pixels.size(); ++i) {
    // No transparency in an IMAG picture: a transparent pixel's colour (black) is kept.
    ASSERT_EQ(imag.pixels[i], original.pixels[i] == kUnwrittenPixel ? 0 : original.pixels[i]);
  }
}

TEST(CliMakeCel, LeftRightFormKeepsWholeRowPairs) {
  support::FixtureFolder folder;
  CurrentPicture picture;
  picture.width = 3;
  picture.height = 5;
  for (uint16_t i = 0; i < 15; ++i) picture.pixels.push_back(Rgb555ToColour(0x1000 | i));
  const std::string png = folder.write("in.png", EncodePng(picture));
  const std::string cel = folder.file("out.cel");
  // The odd last row is left out, with a warning.
  ASSERT_EQ(Cli({"make-cel", png, cel, "--lrform"}), 0);
  CelState state;
  CurrentPicture back;
  ASSERT_EQ(LoadCel(state, back, cel), CelResult::Loaded);
  ASSERT_EQ(DecodeCel(state, back), DecodeCelResult::Decoded);
  EXPECT_TRUE(state.leftRightForm());
  EXPECT_EQ(back.height, 4);
  const cli_test::RunResult info = cli_test::RunCli("info " + cli_test::Quoted(cel));
  EXPECT_NE(info.out.find(", cel 3 x 4, DepthCode 6 (16 bits per pixel), unpacked, uncoded, "
                          "left/right form (rows in pairs)\n"),
            std::string::npos)
      << info.out;
  EXPECT_EQ(back.pixels,
            std::vector<uint32_t>(picture.pixels.begin(), picture.pixels.begin() + 12));
  // The form is 16-bit, uncoded and unpacked only.
  for (const char* option : {"--packed", "--coded"}) {
    EXPECT_EQ(Cli({"make-cel", png, folder.file("no.cel"), "--lrform", option}), 1) << option;
  }
  EXPECT_EQ(Cli({"make-cel", png, folder.file("no.cel"), "--lrform", "--bpp", "8"}), 1);
  EXPECT_FALSE(fs::exists(folder.file("no.cel")));
}

TEST(CliMakeCel, RefusedPicturesWriteNothing) {
  support::FixtureFolder folder;
  const std::string png = folder.write("in.png", EncodePng(SmallPalettePicture()));
  CurrentPicture large;
  large.width = 1001;
  large.height = 1000;
  const std::string big = folder.write("big.png", EncodePng(large));
  const std::string text = folder.write("text.png", {'n', 'o', 't'});
  const std::string out = folder.file("out.cel");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  const Case cases[] = {
      {{"make-cel", folder.file("missing.png"), out}, 1},
      {{"make-cel", text, out}, 1},
      {{"make-cel", big, out}, 1},
      {{"make-cel", png, out, "--bpp", "4", "--uncoded"}, 1},
      {{"make-cel", png, out, "--bpp", "3", "--packed"}, 2},
      {{"make-cel", png, out, "--lrform", "--packed"}, 1},
      {{"make-cel", png, out, "--bpp", "eight"}, 2},
      {{"make-cel", png, out, "--transparent", "red"}, 2},
      {{"make-cel", png, out, "--coded", "--uncoded"}, 2},
      {{"make-cel", png}, 2},
      {{"make-imag", text, out}, 1},
      {{"make-imag", png}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size() > 3 ? c.arguments[3] : c.arguments[1]);
    EXPECT_EQ(Cli(c.arguments), c.exitCode);
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace lanternfish
