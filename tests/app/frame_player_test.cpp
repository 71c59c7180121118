// The window's player without the window: a sound file played, stopped and played on from where
// it was heard, and back at its start after its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_player.h"
#include "io/byte_source.h"
#include "media/media.h"
#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/sound_builder.h"

namespace lanternfish {
namespace {

namespace snd = support::sound;
using Bytes = std::vector<uint8_t>;

Media OpenBytes(const Bytes& bytes) {
  Result<Media> media = Media::Open(MemorySource(bytes), "file");
  EXPECT_TRUE(media.ok());
  return std::move(*media);
}

// 0.4 s of a 22,050 Hz stereo tone: 8,820 sample frames.
Bytes Tone() {
  snd::AiffRecipe recipe;
  recipe.data = snd::Pcm16(snd::ToneSamples(22050, 2, 0.4));
  return snd::BuildAiff(recipe);
}

TEST(FramePlayerSound, PlaysOnFromWhereItWasHeardAndFromTheStartAfterItsEnd) {
  const Bytes bytes = Tone();
  FramePlayer player;
  std::string problem;
  ASSERT_EQ(player.OpenSound(OpenBytes(bytes), problem), SoundFileResult::Decoded);
  EXPECT_EQ(player.kind(), FramePlayer::Kind::Sound);
  EXPECT_FALSE(player.hasFrames());
  ASSERT_NE(player.soundFile(), nullptr);
  EXPECT_EQ(player.soundFile()->sound->sampleFrames(), 8820u);
  CurrentPicture picture;
  EXPECT_FALSE(player.Next(picture));
  EXPECT_EQ(player.PositionText(), "");

  player.SetPlaying(true);
  EXPECT_EQ(player.SoundStarted(), 0);
  EXPECT_TRUE(player.SoundHeard(100000));  // 0.1 s: 2,205 sample frames
  EXPECT_EQ(player.resumeFrame(), 2205);
  EXPECT_EQ(player.PositionText(), "0:00.1");
  EXPECT_TRUE(player.MoveSoundCursor(320));
  EXPECT_EQ(player.soundCursor(), 80);
  EXPECT_FALSE(player.MoveSoundCursor(320));

  // "X", then "->": the device starts again where the sound was heard.
  player.SetPlaying(false);
  EXPECT_EQ(player.PositionText(), "");
  EXPECT_TRUE(player.MoveSoundCursor(320));
  EXPECT_EQ(player.soundCursor(), -1);
  player.SetPlaying(true);
  EXPECT_EQ(player.SoundStarted(), 2205);
  EXPECT_TRUE(player.SoundHeard(100000));
  EXPECT_EQ(player.resumeFrame(), 4410);
  EXPECT_EQ(player.PositionText(), "0:00.2");

  // The last sample heard: playing stops and the next "->" starts at the first.
  EXPECT_FALSE(player.SoundHeard(300000));
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.resumeFrame(), 0);
  player.SetPlaying(true);
  EXPECT_EQ(player.SoundStarted(), 0);
}

TEST(FramePlayerSound, OtherFilesAreNoSoundFile) {
  support::CelAnimationRecipe cels;
  cels.frames = {support::TwoPixelCel({0, 0}, {0x7C00}), support::TwoPixelCel({0, 0}, {0x03E0})};
  FramePlayer player;
  std::string problem;
  EXPECT_EQ(player.OpenSound(OpenBytes(support::BuildCelAnimation(cels)), problem),
            SoundFileResult::NotSound);
  EXPECT_FALSE(player.open());
  EXPECT_EQ(player.soundFile(), nullptr);
}

}  // namespace
}  // namespace lanternfish
