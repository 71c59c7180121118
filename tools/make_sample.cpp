// Writes the bundled sample: one track of each edition, each in its own folder with the texture
// family file or packet file it needs, ready for `trackloom AL1.TRK` run inside that folder, and a
// short demo movie (a stream of pictures with SDX2 stereo sound) and a small 3DO disc image for
// lanternfish-cli.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/bytes.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/imag_builder.h"
#include "support/sample.h"
#include "support/sound_builder.h"

namespace {

// A small disc: a cel (in two copies) and an IMAG picture under Art, the demo movie under
// Movies, a banner screen and a text file; the pictures are colour gradients.
std::vector<uint8_t> SampleDisc() {
  constexpr int32_t kWidth = 64;
  constexpr int32_t kHeight = 32;
  support::CelRecipe cel;
  cel.width = kWidth;
  cel.height = kHeight;
  cel.bitsPerPixel = 16;
  // Its pixels are colours themselves: a coded cel would look them up in a palette it lacks.
  cel.uncoded = true;
  support::ImagRecipe picture;
  picture.width = kWidth;
  picture.height = kHeight;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const auto red = static_cast<uint16_t>(x * 31 / (kWidth - 1));
      const auto blue = static_cast<uint16_t>(y * 31 / (kHeight - 1));
      cel.values.push_back(red << 10 | blue);
      picture.colours.push_back(static_cast<uint16_t>(blue << 10 | red << 5));
    }
  }
  // The picture the console shows while the disc starts.
  const std::vector<uint8_t> banner = support::BuildBannerScreen(picture);

  support::DiscRecipe recipe;
  recipe.volumeName = "SAMPLE";
  const std::string text = "A small generated 3DO disc for lanternfish-cli list and extract.\n";
  recipe.root = {
      support::DiscFolder("Art", {support::DiscFile("logo.cel", support::BuildCel(cel), 2),
                                  support::DiscFile("title.imag", support::BuildImag(picture))}),
      support::DiscFolder(
          "Movies",
          {support::DiscFile("demo.str", support::sound::BuildMovie(support::sound::DemoMovie()))}),
      support::DiscFile("BannerScreen", banner),
      support::DiscFile("ReadMe.txt", std::vector<uint8_t>(text.begin(), text.end()))};
  recipe.root[0].children[0].type = "cel ";
  recipe.root[0].children[1].type = "imag";
  return support::BuildDisc(recipe).image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr,
                 "Usage: make-sample DIRECTORY\n"
                 "Writes DIRECTORY/original, DIRECTORY/special and DIRECTORY/3do, each with a\n"
                 "synthetic track AL1.TRK and its texture family file or packet file, and\n"
                 "DIRECTORY/movie/demo.str, a 4-second stream with SDX2 stereo sound, and\n"
                 "DIRECTORY/disc/sample.iso, a small 3DO disc image.\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string root = argv[1];
  ::mkdir(root.c_str(), 0777);
  int status = 0;
  for (auto edition : {support::TrackEdition::Original, support::TrackEdition::Special,
                       support::TrackEdition::ThreeDO}) {
    const std::string directory = root + "/" + support::EditionName(edition);
    ::mkdir(directory.c_str(), 0777);
    if (!support::WriteSample(edition, directory, "AL1.TRK")) {
      std::fprintf(stderr, "make-sample: cannot write the sample into %s\n", directory.c_str());
      status = 1;
    }
  }
  const std::string movie = root + "/movie";
  ::mkdir(movie.c_str(), 0777);
  if (!support::streams::WriteBytes(movie + "/demo.str",
                                    support::sound::BuildMovie(support::sound::DemoMovie()))) {
    std::fprintf(stderr, "make-sample: cannot write the demo movie into %s\n", movie.c_str());
    status = 1;
  }
  const std::string disc = root + "/disc";
  ::mkdir(disc.c_str(), 0777);
  if (!support::WriteFile(disc + "/sample.iso", SampleDisc())) {
    std::fprintf(stderr, "make-sample: cannot write the disc image into %s\n", disc.c_str());
    status = 1;
  }
  return status;
}
