// When each frame is shown: the one timing rule every frame source follows, and the rational
// times it gives. The window, the command line's frames, video and dump and the web page all take
// their frame times from here, so they pace one file alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/stream_timing.h"

namespace lanternfish {

// Seconds per tick, as a fraction num / den.
struct TimeBase {
  int64_t num = 1;
  int64_t den = 1;
  friend bool operator==(const TimeBase&, const TimeBase&) = default;
};

// A presentation time: ticks of a time base.
struct Timestamp {
  int64_t ticks = 0;
  TimeBase base;
  double seconds() const {
    return static_cast<double>(ticks) * static_cast<double>(base.num) /
           static_cast<double>(base.den);
  }
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// The stream clock: ticks of 184 sample frames at 44,100 Hz (about 1/239.674 s), for pictures
// and sound alike.
constexpr TimeBase kStreamClock{kTickSampleFrames, kTickSampleRate};
// Frames follow each other at this rate when the file gives no usable timing.
constexpr int64_t kDefaultFramesPerSecondWhole = 12;
constexpr double kDefaultFramesPerSecond = kDefaultFramesPerSecondWhole;
// An "ANIM" header's frame rate counts sixtieths of a second per frame.
constexpr int64_t kAnimRateUnitsPerSecond = 60;
// A film header's scale is taken as frames per second only in this range: the field is not
// reliably set, and a film outside it would not play on the console.
constexpr uint32_t kMinFilmScale = 1;
constexpr uint32_t kMaxFilmScale = 120;
// The window's playback timer ticks every 10 ms.
constexpr int64_t kPlaybackTicksPerSecond = 100;

// What the frames' times came from.
enum class FrameTimingSource {
  AnimRate,    // the "ANIM" header's rate
  ChunkTimes,  // the frame chunks' stream clock times, which rise from frame to frame
  FilmScale,   // the film header's scale, as frames per second
  Default,     // kDefaultFramesPerSecond
};

// What a frame sequence offers to time it; every field may be missing.
struct FrameTimingInput {
  size_t count = 0;
  std::optional<uint32_t> animRate;   // sixtieths of a second per frame; 0 is unusable
  std::vector<uint32_t> chunkTimes;   // stream ticks, one per frame when the frames have them
  std::optional<uint32_t> filmScale;  // frames per second, used only in its range
};

struct FrameTiming {
  FrameTimingSource source = FrameTimingSource::Default;
  TimeBase base;
  // Presentation time of each frame in ticks of base. Frames on the stream clock keep their
  // place on it (the first frame's time is its chunk time), so that sound starting on the same
  // clock stays in step; other frames start at 0.
  std::vector<int64_t> ticks;
  // The mean rate the times give (the rate itself for evenly spaced frames).
  double framesPerSecond = kDefaultFramesPerSecond;

  Timestamp time(size_t k) const { return {ticks[k], base}; }
  double seconds(size_t k) const { return time(k).seconds(); }
  // From the first frame to the end of the last, which lasts as long as the one before it (1 /
  // framesPerSecond for a single frame).
  double durationSeconds() const;
};

// True when every chunk time lies after the one before it. Equal times (the cels of one joined
// "ANIM" file share their chunk's time) give no pace, and times that fall are not a clock.
bool ChunkTimesRise(std::span<const uint32_t> times);

// The one timing rule: the "ANIM" header's rate when it is set; else the chunk times when there
// is one per frame and they rise (ChunkTimesRise; a single frame's time counts); else the film
// header's scale when it lies in its range; else kDefaultFramesPerSecond. Evenly spaced frames of
// a stream start at the first frame's chunk time.
FrameTiming TimeFrameSequence(const FrameTimingInput& input);

// A stream's film frames by the one timing rule: their chunk times, else the film header's scale.
FrameTiming FilmTiming(const StreamContents& contents);

// 10 ms playback ticks each frame stays on screen: the whole ticks between one frame's rounded
// start and the next one's, at least 1, so that a long run keeps the rate the times give; the
// last frame stays as long as the one before it, a single frame 1 / kDefaultFramesPerSecond.
std::vector<int32_t> PlaybackTicks(const FrameTiming& timing);

}  // namespace lanternfish
