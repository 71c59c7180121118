// Every kind through one entry point: the probe and the media opening over the input's bytes,
// then what each surface asks of a Media: its description, a few frames stepped and one sought
// back, the sound.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "io/byte_source.h"
#include "media/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)lanternfish::ProbeKinds(
      {bytes.first(std::min<size_t>(size, lanternfish::kProbeHeadLength)), size});
  lanternfish::Result<lanternfish::Media> media =
      lanternfish::Media::Open(lanternfish::MemorySource(bytes), "input");
  if (!media) return 0;
  (void)media->description();
  if (media->hasFrames()) {
    lanternfish::Result<std::unique_ptr<lanternfish::FrameSource>> frames = media->frames();
    if (frames) {
      lanternfish::FrameSource& source = **frames;
      for (int k = 0; k < 6; ++k) {
        const lanternfish::Result<const lanternfish::VideoFrame*> frame = source.next();
        if (frame && *frame == nullptr) break;
      }
      (void)source.frame(1);
      (void)lanternfish::PlaybackTicks(source.timing());
    }
  }
  if (media->hasSound()) {
    if (const auto sound = media->sound(); sound) (void)lanternfish::WavFile(**sound);
  }
  return 0;
}
