// The window's player without the window: a Cinepak film paced by each frame's own duration (or
// the time to the next frame) and running round past its header to the first frame; a sound file
// played, stopped and played on from where it was heard, and back at its start after its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/film_walk.h"
#include "app/frame_player.h"
#include "io/byte_source.h"
#include "media/media.h"
#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/sound_builder.h"
#include "support/stream_builder.h"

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

// A film of 8 x 4 frames whose header promises frameCount; each frame a flat grey with its
// duration and stream time.
struct Frame {
  uint8_t grey;
  uint32_t duration;
  uint32_t time;
};
Bytes Film(uint32_t frameCount, const std::vector<Frame>& frames) {
  namespace st = support::streams;
  Bytes film = st::FilmHeaderChunk(8, 4, frameCount);
  for (const Frame& frame : frames) {
    const Bytes data = st::OneStripFrame(
        8, 4, {st::FlatGreyV1Codebook({frame.grey}), st::CinepakChunk(0x3200, Bytes(2, 0))});
    Bytes chunk = st::FrameChunk(data, frame.duration);
    st::PutBE32(chunk, 8, frame.time);
    st::Append(film, chunk);
  }
  return film;
}

uint32_t Grey(uint8_t level) {
  return 0x010101u * level;
}

TEST(FramePlayerFilm, EachFrameStaysItsOwnDurationAndTheWalkRunsRound) {
  const Bytes bytes = Film(10, {{0x10, 5, 0}, {0x20, 7, 0}, {0x30, 9, 0}});
  FramePlayer player;
  CurrentPicture picture;
  ASSERT_TRUE(player.OpenFilm(OpenBytes(bytes), picture));
  EXPECT_EQ(player.kind(), FramePlayer::Kind::Film);
  EXPECT_EQ(player.pacing(), FramePlayer::Pacing::OwnDuration);
  // Playing fetches as many frames as the header promises, whatever the file holds.
  EXPECT_EQ(player.frameCount(), 10u);
  EXPECT_EQ(player.counters().frameCount, 10);
  EXPECT_EQ(picture.pixels.at(0), Grey(0x10));
  EXPECT_EQ(player.delayTicks(), 5);
  EXPECT_EQ(player.PositionText(), "frame 1 of 10");

  // Frames 2 and 3 with their durations, the header met after the end (nothing decoded, the
  // picture kept, frame 0), then frame 1 again.
  struct Step {
    bool decoded;
    uint32_t pixel;
    int32_t delay;
    const char* position;
  };
  const Step steps[] = {{true, Grey(0x20), 7, "frame 2 of 10"},
                        {true, Grey(0x30), 9, "frame 3 of 10"},
                        {false, Grey(0x30), 9, "frame 0 of 10"},
                        {true, Grey(0x10), 5, "frame 1 of 10"}};
  for (const Step& step : steps) {
    EXPECT_EQ(player.Next(picture), step.decoded);
    EXPECT_EQ(picture.pixels.at(0), step.pixel);
    EXPECT_EQ(player.delayTicks(), step.delay);
    EXPECT_EQ(player.counters().delay, step.delay);
    EXPECT_EQ(player.PositionText(), step.position);
  }

  // The counters the timer advances are the walk's stream state.
  player.SetPlaying(true);
  ASSERT_NE(player.film(), nullptr);
  EXPECT_TRUE(player.film()->playing);
  player.counters().framesPlayed = 4;
  EXPECT_EQ(player.film()->framesPlayed, 4);
}

// Times that rise pace by the time to the next frame (24 stream ticks: 10 timer ticks), the last
// frame before the header by its own duration; while playing, the status line counts the time.
TEST(FramePlayerFilm, RisingTimesPaceByTheTimeToTheNextFrame) {
  const Bytes bytes = Film(3, {{0x10, 30, 100}, {0x20, 30, 124}, {0x30, 6, 148}});
  FramePlayer player;
  CurrentPicture picture;
  ASSERT_TRUE(player.OpenFilm(OpenBytes(bytes), picture));
  EXPECT_EQ(player.delayTicks(), 10);
  EXPECT_EQ(player.nextStreamTime(), std::optional<uint32_t>(124));
  player.SetPlaying(true);
  EXPECT_EQ(player.PositionText(), "frame 1 of 3 0:00.0");
  ASSERT_TRUE(player.Next(picture));
  EXPECT_EQ(player.delayTicks(), 10);
  EXPECT_EQ(player.PositionText(), "frame 2 of 3 0:00.1");
  ASSERT_TRUE(player.Next(picture));
  EXPECT_EQ(player.delayTicks(), 6);
  EXPECT_EQ(player.nextStreamTime(), std::nullopt);
}

// The walk as a frame source: frame k is k calls on from the first frame, whichever frame the
// walk stood on; each frame carries its stream time and its chunk's offset.
TEST(FramePlayerFilm, TheWalkGivesFrameKFromTheFirstFrame) {
  const Bytes bytes = Film(3, {{0x10, 1, 100}, {0x20, 1, 124}, {0x30, 1, 148}});
  StreamState stream;
  CurrentPicture picture;
  ASSERT_EQ(OpenStream(stream, picture, MemorySource(bytes)), OpenStreamCode::Ok);
  FilmWalk walk(stream, picture);
  EXPECT_FALSE(stream.open);
  EXPECT_EQ(walk.frameCount(), std::optional<uint64_t>(3));
  ASSERT_TRUE(walk.next().ok());
  ASSERT_TRUE(walk.next().ok());
  const Result<const VideoFrame*> afterLast = walk.next();  // the film header again
  ASSERT_FALSE(afterLast.ok());
  EXPECT_EQ(afterLast.failure().offset, std::optional<uint64_t>(0));
  for (const auto& [k, grey, time] :
       {std::tuple{1u, 0x20, 124}, std::tuple{0u, 0x10, 100}, std::tuple{2u, 0x30, 148}}) {
    const Result<const VideoFrame*> frame = walk.frame(k);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ((*frame)->index, k);
    EXPECT_EQ((*frame)->picture.pixels.at(0), Grey(static_cast<uint8_t>(grey)));
    EXPECT_EQ((*frame)->time, (Timestamp{time, kStreamClock}));
    EXPECT_GT((*frame)->offset, 0u);
  }
}

TEST(FramePlayerFilm, FilesWithoutAFilmDoNotOpenAsOne) {
  support::CelAnimationRecipe cels;
  cels.frames = {support::TwoPixelCel({0, 0}, {0x7C00}), support::TwoPixelCel({0, 0}, {0x03E0})};
  FramePlayer player;
  CurrentPicture picture;
  EXPECT_FALSE(player.OpenFilm(OpenBytes(support::BuildCelAnimation(cels)), picture));
  EXPECT_FALSE(player.open());
  EXPECT_FALSE(player.OpenFilm(OpenBytes(Tone()), picture));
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
