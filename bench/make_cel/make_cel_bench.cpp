// make-cel's work on a 320 x 240 PNG picture of thousands of colours: read the PNG, choose a
// palette of 32 colours and each pixel's entry, pack the rows, lay out the file. The picture has
// smooth gradients (the quantizer's work), flat areas (repeat packets), noise (literal packets)
// and a transparent band (skip and end packets). The goal is under 20 ms on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/cel_writer.h"
#include "formats/picture.h"
#include "formats/picture_input.h"
#include "formats/png_writer.h"

namespace {

std::vector<uint8_t> TestPng() {
  lanternfish::CurrentPicture picture;
  picture.width = 320;
  picture.height = 240;
  uint32_t noise = 2463534242u;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      uint32_t r = static_cast<uint32_t>(x * 31 / 319);
      uint32_t g = static_cast<uint32_t>(y * 31 / 239);
      uint32_t b = static_cast<uint32_t>((x + y) * 31 / 558);
      if (x >= 200 && x < 260) r = g = b = 12;                                // flat
      if (y >= 180 && x < 100) r = noise & 31, g = (noise >> 5) & 31, b = 9;  // noise
      uint32_t word = r << 3 | g << 11 | b << 19;
      if (x >= 280 && y % 4 != 0) word = lanternfish::kUnwrittenPixel;  // transparent band
      picture.pixels.push_back(word);
    }
  }
  return lanternfish::EncodePng(picture);
}

void MakeCel(benchmark::State& state) {
  const std::vector<uint8_t> png = TestPng();
  const lanternfish::CelFormat format{8, true, true};
  size_t bytes = 0;
  for (auto _ : state) {
    lanternfish::InputPicture picture;
    lanternfish::CelPixels values;
    std::vector<uint8_t> cel;
    std::string error;
    if (!lanternfish::ReadInputPicture(png, 1000000, picture, error) ||
        !lanternfish::ChooseCelValues(picture, format, std::nullopt, values, error) ||
        !lanternfish::EncodeCel(values, cel, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes = cel.size();
    benchmark::DoNotOptimize(cel.data());
  }
  state.counters["cel_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(MakeCel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
