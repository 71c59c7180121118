// Writes COUNT cels of WIDTH x HEIGHT (default 64 x 64, the size of track textures) into a folder:
// depths 1, 2, 4, 6, 8 and 16 bits, packed and unpacked, coded and uncoded in turn, with pictures
// that give packed rows a mix of literal, repeat, skip and end packets.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/cel_builder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: make-bench-cels FOLDER [COUNT [WIDTH HEIGHT]]\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int width = argc > 4 ? std::atoi(argv[3]) : 64;
  const int height = argc > 4 ? std::atoi(argv[4]) : 64;
  if (width < 1 || height < 1 || width > 2048 || height > 2048) {
    std::fputs("make-bench-cels: WIDTH and HEIGHT must lie between 1 and 2048\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(folder);
  const int depths[] = {1, 2, 4, 6, 8, 16};
  std::vector<uint16_t> palette(32);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint16_t>(i * 0x0421u);

  for (int n = 0; n < count; ++n) {
    support::CelRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitsPerPixel = depths[n % 6];
    recipe.packed = (n / 6) % 2 == 1;
    recipe.uncoded = (n / 12) % 2 == 1;
    recipe.palette = palette;
    const uint32_t limit = recipe.bitsPerPixel == 16 ? 0x10000u : (1u << recipe.bitsPerPixel);
    recipe.values.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t noise = 2463534242u + static_cast<uint32_t>(n);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const int band = (x * 8 / width + y * 8 / height) % 4;
        int32_t value = 0;
        if (band == 0) {
          value = static_cast<int32_t>(noise % limit);  // literal stretches
        } else if (band == 1) {
          value = static_cast<int32_t>(static_cast<uint32_t>(y + n) % limit);  // long runs
        } else if (band == 2 && recipe.packed && y % 3 != 0) {
          value = support::kTransparent;  // skips, and row ends at the right edge
        } else {
          value = static_cast<int32_t>(static_cast<uint32_t>(x * 7 + y) / 5 % limit);
        }
        recipe.values.push_back(value);
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "cel_%04d.cel", n);
    const std::string path = (folder / name).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    const std::vector<uint8_t> bytes = support::BuildCel(recipe);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    if (std::fclose(out) != 0) return 1;
  }
  return 0;
}
