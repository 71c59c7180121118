// What the window's player reads of a selected file to play it: the frames of a file of many cels,
// of the pictures a stream carries or of a Cinepak film (its walk running round past the header),
// stepped past the last one and round to the first, their timing and the sound with them; a sound
// file's sound played from where it was heard; and an "ANIM" header's frame rate.
#include <algorithm>

#include "app/frame_player.h"
#include "fuzz_support.h"
#include "io/byte_source.h"
#include "media/frame_sources.h"
#include "viewer_fuzz.h"

namespace {

using namespace lanternfish;

std::optional<Media> OpenInput(const uint8_t* data, size_t size) {
  Result<Media> media = Media::Open(MemorySource({data, size}), "input.bin");
  if (!media) return std::nullopt;
  return std::move(*media);
}

void Play(FramePlayer& player, CurrentPicture& picture) {
  const size_t steps = std::min<size_t>(player.frameCount() + 2, 16);
  std::string problem;
  (void)player.FrameSound(problem);
  for (size_t i = 0; i < steps; ++i) {
    (void)player.Next(picture);
    (void)player.delayTicks();
    (void)player.streamTime();
    (void)player.nextStreamTime();
    (void)player.PositionText();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInput(data, size, "input.bin");
  (void)AnimHeaderFrameRate({data, size});
  FramePlayer player;
  CurrentPicture picture;
  if (player.Open(path, picture)) Play(player, picture);
  if (std::optional<Media> media = OpenInput(data, size)) {
    if (player.OpenFilm(std::move(*media), picture)) Play(player, picture);
  }
  if (std::optional<Media> media = OpenInput(data, size)) {
    std::string problem;
    if (player.OpenSound(std::move(*media), problem) == SoundFileResult::Decoded) {
      player.SetPlaying(true);
      (void)player.SoundStarted();
      (void)player.SoundHeard(250000);
      (void)player.MoveSoundCursor(320);
      (void)player.PositionText();
    }
  }
  return 0;
}
