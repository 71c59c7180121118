// Cinepak decoding speed, built both natively and with Emscripten (run by node) so that run.sh
// can compare WebAssembly with native code on the same frames: a 320 x 240 movie of 120 frames
// whose every 4x4 block changes each frame, decoded whole again and again for about two seconds.
// Prints "frames per second: N".
#include <chrono>
#include <cstdio>
#include <vector>

#include "stream/cinepak.h"
#include "support/sound_builder.h"

int main() {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  std::vector<std::vector<uint8_t>> frames;
  for (int t = 0; t < 120; ++t) frames.push_back(support::sound::PatternFrame(kWidth, kHeight, t));
  auto decoder = lanternfish::CreateCinepakDecoder();
  // Called through a pointer, as the page's worker calls the decoder once a frame. A WebAssembly
  // engine compiles a function with its optimising compiler once it has been called often, and
  // never a loop inlined into main, which runs once: the optimiser must not inline the decoder.
  decltype(&lanternfish::DecodeCinepakFrame) volatile decode = &lanternfish::DecodeCinepakFrame;
  std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  long long decoded = 0;
  uint32_t sum = 0;
  while (Clock::now() - start < std::chrono::seconds(2)) {
    for (const auto& frame : frames) {
      const auto result =
          decode(decoder.get(), frame.data(), frame.size(), pixels.data(), kWidth, kHeight);
      if (result != lanternfish::CinepakResult::Decoded) {
        std::fprintf(stderr, "frame %lld does not decode\n", decoded);
        return 1;
      }
      sum += pixels[static_cast<size_t>(decoded % (kWidth * kHeight))];
      ++decoded;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("frames per second: %.1f (checksum %u)\n", static_cast<double>(decoded) / seconds,
              sum);
  return 0;
}
