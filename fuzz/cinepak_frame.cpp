// DecodeCinepakFrame on raw frame data. The first two bytes choose the picture size (up to
// 640 x 480); the rest is decoded twice into the same pixels, the second time over the codebooks
// the first left behind, as inter frames are.
#include <vector>

#include "stream/cinepak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t width = 1 + data[0] * 640 / 256;
  const int32_t height = 1 + data[1] * 480 / 256;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  auto decoder = lanternfish::CreateCinepakDecoder();
  for (int pass = 0; pass < 2; ++pass)
    (void)lanternfish::DecodeCinepakFrame(decoder.get(), data + 2, size - 2, pixels.data(), width,
                                          height);
  lanternfish::FreeCinepakDecoder(decoder);
  return 0;
}
