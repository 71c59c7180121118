// Writes a synthetic 3DO disc image for the extraction benchmark (run.sh): FOLDERS folders of
// FILES files each (default 32 x 100), of 4 KiB to 196 KiB each (about 330 MB in all with the
// defaults), directories of several blocks, a few files in two copies; cooked, or raw sectors
// with "raw".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/disc_builder.h"
#include "support/scratch.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: make-bench-disc IMAGE [FOLDERS FILES] [raw]\n", stderr);
    return 2;
  }
  const int folders = argc > 3 ? std::atoi(argv[2]) : 32;
  const int files = argc > 3 ? std::atoi(argv[3]) : 100;
  const bool raw = std::strcmp(argv[argc - 1], "raw") == 0;
  if (folders < 1 || files < 1 || folders > 1000 || files > 1000) {
    std::fputs("make-bench-disc: FOLDERS and FILES must lie between 1 and 1000\n", stderr);
    return 2;
  }
  support::DiscRecipe recipe;
  recipe.volumeName = "BENCH";
  uint32_t serial = 0;
  for (int f = 0; f < folders; ++f) {
    support::DiscNode folder = support::DiscFolder("Folder" + std::to_string(f), {});
    for (int n = 0; n < files; ++n, ++serial) {
      const size_t size = 4096 + (serial * 7919u) % (192u * 1024u);
      folder.children.push_back(support::DiscFile(
          "file" + std::to_string(n) + ".dat",
          support::PatternBytes(size, static_cast<uint8_t>(serial)), serial % 50 == 0 ? 2 : 1));
    }
    recipe.root.push_back(std::move(folder));
  }
  support::BuiltDisc built = support::BuildDisc(recipe);
  if (raw) built.image = support::RawSectors(built.image);
  if (!support::WriteFile(argv[1], built.image)) {
    std::fprintf(stderr, "make-bench-disc: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d files in %d folders, %zu bytes\n", argv[1], folders * files, folders,
              built.image.size());
  return 0;
}
