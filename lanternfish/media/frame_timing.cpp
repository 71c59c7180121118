/*
 * Turns what a frame sequence offers into one FrameTiming by a fixed order of preference: the
 * "ANIM" rate, then rising chunk times, then a film scale in its range, then the default rate.
 * TimeFrameSequence picks the case and EvenlySpaced builds the rational time base and ticks for
 * each rate case. FilmTiming feeds a stream's frame chunks through the same rule. durationSeconds
 * and PlaybackTicks only read a finished FrameTiming, so every caller paces frames from the same
 * ticks.
 */
#include "media/frame_timing.h"

#include <algorithm>
#include <cmath>

namespace lanternfish {

namespace {

// Evenly spaced frames at num / den frames per second from a start on the stream clock: the time
// base is 1 / (kStreamClock.den * num) s, fine enough for both.
// Frames off the stream clock (onClock false) start at 0.
FrameTiming EvenlySpaced(size_t count, int64_t num, int64_t den, bool onClock, uint32_t start,
                         FrameTimingSource source) {
  FrameTiming timing;
  timing.source = source;
  timing.framesPerSecond = static_cast<double>(num) / static_cast<double>(den);
  timing.ticks.resize(count);
  if (!onClock) {
    // Frame k at k * den / num seconds.
    timing.base = {den, num};
    // Exact for any rate: an "ANIM" rate of 5 gives num 60 and den 5, so the base is 5/60 s and
    // frame 3, at 3 ticks, lies at 0.25 s.
    for (size_t k = 0; k < count; ++k) timing.ticks[k] = static_cast<int64_t>(k);
    return timing;
  }
  // Only whole rates (den 1) start on the stream clock.
  timing.base = {1, kStreamClock.den * num};
  // A start of s stream ticks is s * kStreamClock.num / kStreamClock.den seconds, which is origin
  // ticks of this base. Each frame then adds den * kStreamClock.den ticks, which is den / num
  // seconds, so a scale of 12 steps 1/12 s.
  const int64_t origin = int64_t{start} * kStreamClock.num * num;
  for (size_t k = 0; k < count; ++k) {
    timing.ticks[k] = origin + static_cast<int64_t>(k) * den * kStreamClock.den;
  }
  return timing;
}

}  // namespace

double FrameTiming::durationSeconds() const {
  if (ticks.empty()) return 0;
  // Three frames at 0, 0.5 and 1.0 s give 1.0 s to the last start plus its 0.5 s step: 1.5 s.
  const double last = seconds(ticks.size() - 1) - seconds(0);
  const double step = ticks.size() >= 2 ? seconds(ticks.size() - 1) - seconds(ticks.size() - 2)
                                        : 1.0 / framesPerSecond;
  return last + step;
}

bool ChunkTimesRise(std::span<const uint32_t> times) {
  // Finding no pair whose later time fails to exceed the earlier one means the times rise
  // strictly; empty and single-element spans pass.
  return std::adjacent_find(times.begin(), times.end(), [](uint32_t earlier, uint32_t later) {
           return later <= earlier;
         }) == times.end();
}

FrameTiming TimeFrameSequence(const FrameTimingInput& input) {
  const size_t count = input.count;
  // A rate of 0 falls through to the rules below.
  if (input.animRate && *input.animRate > 0) {
    return EvenlySpaced(count, kAnimRateUnitsPerSecond, *input.animRate, false, 0,
                        FrameTimingSource::AnimRate);
  }
  const bool scaleUsable =
      input.filmScale && *input.filmScale >= kMinFilmScale && *input.filmScale <= kMaxFilmScale;
  // Chunk times count only when there is exactly one per frame; otherwise the frames start at 0,
  // off the stream clock.
  const bool timed = count > 0 && input.chunkTimes.size() == count;
  const uint32_t start = timed ? input.chunkTimes.front() : 0;
  if (timed && ChunkTimesRise(input.chunkTimes)) {
    FrameTiming timing;
    timing.source = FrameTimingSource::ChunkTimes;
    timing.base = kStreamClock;
    timing.ticks.assign(input.chunkTimes.begin(), input.chunkTimes.end());
    // The mean rate over the span: frames at 0, 0.5 and 1.0 s give 2 / 1.0 = 2 frames per second.
    // A single frame has no span, so it takes the usable scale or the default.
    timing.framesPerSecond = count >= 2 ? static_cast<double>(count - 1) /
                                              (timing.seconds(count - 1) - timing.seconds(0))
                             : scaleUsable ? static_cast<double>(*input.filmScale)
                                           : kDefaultFramesPerSecond;
    return timing;
  }
  // Times that do not rise still anchor evenly spaced frames at the first chunk time.
  if (scaleUsable) {
    return EvenlySpaced(count, *input.filmScale, 1, timed, start, FrameTimingSource::FilmScale);
  }
  return EvenlySpaced(count, kDefaultFramesPerSecondWhole, 1, timed, start,
                      FrameTimingSource::Default);
}

FrameTiming FilmTiming(const StreamContents& contents) {
  FrameTimingInput input;
  input.count = contents.frames.size();
  for (const FilmFrameTime& frame : contents.frames) input.chunkTimes.push_back(frame.time);
  if (contents.hasFilmHeader) input.filmScale = contents.filmScale;
  return TimeFrameSequence(input);
}

std::vector<int32_t> PlaybackTicks(const FrameTiming& timing) {
  const size_t count = timing.ticks.size();
  std::vector<int32_t> ticks(count, 1);
  // Each frame's start is rounded to whole 10 ms ticks, and durations are differences of rounded
  // starts, so rounding never adds up over a run. At 3 frames per second the starts 0, 33, 67 and
  // 100 give 33, 34 and 33 ticks.
  const auto due = [&timing](size_t k) {
    return std::llround(timing.seconds(k) * static_cast<double>(kPlaybackTicksPerSecond));
  };
  for (size_t k = 0; k + 1 < count; ++k) {
    // Frames whose starts round to the same tick still stay on screen for 1 tick.
    ticks[k] = static_cast<int32_t>(std::clamp<long long>(due(k + 1) - due(k), 1, INT32_MAX));
  }
  if (count >= 2) {
    ticks.back() = ticks[count - 2];
  } else if (count == 1) {
    // 100 / 12 rounds to 8 ticks. With no frames the vector stays empty.
    ticks.back() = static_cast<int32_t>(
        std::lround(static_cast<double>(kPlaybackTicksPerSecond) / kDefaultFramesPerSecond));
  }
  return ticks;
}

}  // namespace lanternfish
