// Writes the web page tests' files into a folder: colours.cel, walk.anim, movie30.str,
// damaged.cel, and packed.iso, a disc image holding a BIG archive of the cel and the animation.
#include <cstdio>
#include <string>

#include "support/big_builder.h"
#include "support/disc_builder.h"
#include "support/stream_builder.h"
#include "web/web_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-web-fixtures FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  namespace streams = support::streams;
  support::DiscRecipe packed;
  packed.root = {support::DiscFolder(
      "Data", {support::DiscFile("pack.big", support::BuildBig({support::web::ColourCel(),
                                                                support::web::Animation()}))})};
  const bool written =
      streams::WriteBytes(folder + "/colours.cel", support::web::ColourCel()) &&
      streams::WriteBytes(folder + "/walk.anim", support::web::Animation()) &&
      streams::WriteBytes(folder + "/movie30.str", support::web::Movie30(11.0)) &&
      streams::WriteBytes(folder + "/damaged.cel", support::web::DamagedCel()) &&
      streams::WriteBytes(folder + "/packed.iso", support::BuildDisc(packed).image);
  if (!written) {
    std::fprintf(stderr, "make-web-fixtures: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
