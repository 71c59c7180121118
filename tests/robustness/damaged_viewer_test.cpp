// Damaged cels, IMAG pictures, banners, streams and BIG archives through the viewer's path for a
// selected file (archive probe, loaders in order, frames of a stream, extraction): no crash, no
// hang, the input unchanged, and nothing written but the archive's own "ext_" folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "damage.h"
#include "show/show_file.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_builder.h"

namespace {

namespace fs = std::filesystem;
namespace st = support::streams;

// A 21x9 picture whose pixel values stay below the bit depth's range, for example (i*29) % 64 at 6
// bits, with 16 bits limited to 0x8000. Packed recipes turn every fifth pixel, from index 2 on,
// transparent. Only 8- and 16-bit unpacked cels are uncoded; all others get a 32-entry palette.
support::CelRecipe Gradient(int bits, bool packed) {
  support::CelRecipe recipe;
  recipe.width = 21;
  recipe.height = 9;
  recipe.bitsPerPixel = bits;
  recipe.packed = packed;
  recipe.uncoded = bits >= 8 && !packed;
  const int32_t limit = bits >= 16 ? 0x8000 : (1 << bits);
  for (int32_t i = 0; i < recipe.width * recipe.height; ++i)
    recipe.values.push_back(packed && i % 5 == 2 ? support::kTransparent : (i * 29) % limit);
  if (bits < 8 || !recipe.uncoded)
    for (uint16_t c = 0; c < 32; ++c) recipe.palette.push_back(static_cast<uint16_t>(c * 0x0421));
  return recipe;
}

// Ten cels (five depths, unpacked and packed), an 11x7 IMAG whose 77 colours fill it exactly, a
// banner from the same recipe, a four-frame 16x8 stream and a BIG archive.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Originals() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (int bits : {1, 4, 6, 8, 16})
    for (bool packed : {false, true})
      files.emplace_back("cel" + std::to_string(bits) + (packed ? "p" : "u"),
                         support::BuildCel(Gradient(bits, packed)));
  support::ImagRecipe imag;
  imag.width = 11;
  imag.height = 7;
  for (uint16_t i = 0; i < 77; ++i) imag.colours.push_back(static_cast<uint16_t>(i * 0x0431));
  files.emplace_back("imag", support::BuildImag(imag));
  files.emplace_back("banner", support::BuildBanner(imag));

  // 16x8 pixels make 4x2 blocks of 4x4, hence eight block indices per frame.
  const st::Bytes key = st::OneStripFrame(16, 8,
                                          {st::FlatGreyV1Codebook({0x10, 0x80, 0xF0}),
                                           st::CinepakChunk(0x3200, {0, 1, 2, 1, 0, 2, 1, 0})});
  const st::Bytes inter =
      st::OneStripFrame(16, 8, {st::CinepakChunk(0x3100, {0xAA, 0, 0, 0, 1, 2, 0, 1})}, 1);
  files.emplace_back("stream", st::FilmStream(16, 8, {key, inter, key, inter}));
  // Holds the bytes of "cel1u" (index 0) and "cel4p" (index 3), plus a short raw member, so
  // extraction has real pictures to write.
  files.emplace_back("big", support::BuildBig({files[0].second, files[3].second, {9, 8, 7, 6, 5}}));
  return files;
}

TEST(DamagedViewerFiles, EveryDamagedFileIsShownOrRefusedWithoutHarm) {
  size_t tried = 0;
  for (const auto& [name, original] : Originals()) {
    // Hot spots at 0, 16 and 64 focus half the overwrites on the headers. A fresh folder per
    // damaged copy means the directory check below sees only this file and its output.
    for (const auto& file : support::DamageFile(original, 40, 80, {0, 16, 64}, {}, 11)) {
      support::FixtureFolder folder;
      const std::string path = folder.write(name, file.bytes);
      const auto start = std::chrono::steady_clock::now();

      lanternfish::ViewerState viewer;
      // Follows the viewer's order: reset and probe the archive, then run the loaders. Streams are
      // stepped eight times, past their four frames, so reading runs beyond the end.
      lanternfish::ResetBigArchive(viewer.archive);
      lanternfish::ProbeBigArchive(viewer.archive, path);
      const lanternfish::ShowResult shown = lanternfish::ShowFile(viewer, path);
      if (shown.kind == lanternfish::ShownKind::Stream)
        for (int i = 0; i < 8; ++i) (void)lanternfish::NextFrame(viewer.stream, viewer.picture);
      // Whatever the damage, a shown picture must hold exactly width*height pixels.
      if (shown.shown()) {
        EXPECT_EQ(viewer.picture.pixels.size(), static_cast<size_t>(viewer.picture.width) *
                                                    static_cast<size_t>(viewer.picture.height))
            << name << " " << file.what;
      }
      if (viewer.archive.ready) (void)lanternfish::ExtractBigArchive(viewer.archive, path);
      lanternfish::CloseStream(viewer.stream);

      // The time bound covers the whole path, including extraction and closing the stream.
      EXPECT_LT(std::chrono::steady_clock::now() - start, support::kPerFileBound)
          << name << " " << file.what;
      EXPECT_EQ(support::ReadWholeFile(path), file.bytes) << name << " " << file.what;
      // Only the input and the archive's own "ext_" folder may exist afterwards.
      for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string entryName = entry.path().filename().string();
        EXPECT_TRUE(entryName == name || entryName == "ext_" + name)
            << name << " " << file.what << " wrote " << entryName;
      }
      ++tried;
    }
  }
  RecordProperty("damaged_viewer_files", static_cast<int>(tried));
}

}  // namespace
