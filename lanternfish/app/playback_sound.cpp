/*
 * Finds the sound of a stream or sound file and returns it as a TrackSound placed on the stream
 * clock. It converts stream ticks to sample frames and played microseconds back to stream ticks,
 * and paints a sound's waveform into a picture. The two decoders fill the track only on success,
 * and set problem only when there is sound that fails to decode. SampleFrameAt and
 * StreamTicksAfter share one ticks-to-seconds scale (kTickSampleFrames over kTickSampleRate), so
 * each undoes the other.
 */
#include "app/playback_sound.h"

#include <algorithm>
#include <cmath>

#include "media/frame_timing.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;
// Waveform colours in picture order (red in bits 0-7): a dark blue ground, a light green trace and
// a grey line for each band's silence.
constexpr uint32_t kWaveGround = 0x00301010u;
constexpr uint32_t kWaveTrace = 0x0080F080u;
constexpr uint32_t kWaveZero = 0x00606060u;

}  // namespace

StreamSoundResult DecodeStreamSound(const Media& stream, TrackSound& track, std::string& problem) {
  // NoSound leaves both track and problem as they were.
  if (stream.kind() != MediaKind::Stream || !stream.hasSound()) return StreamSoundResult::NoSound;
  const Result<std::shared_ptr<const SoundTrack>> sound = stream.sound();
  if (!sound) {
    problem = sound.failure().reason;
    return StreamSoundResult::Undecodable;
  }
  // The film's frames are paced by the sound's clock only when their times rise.
  const std::optional<StreamDescription>& contents = stream.description().stream;
  // The sound paces the film only when there are at least two film frames and their timing comes
  // from chunk times; otherwise the film keeps its own pacing.
  const bool timesFilm = contents && contents->filmFrames >= 2 && contents->filmTiming &&
                         contents->filmTiming->source == FrameTimingSource::ChunkTimes;
  track = {*sound, (*sound)->startTime, timesFilm};
  return StreamSoundResult::Ok;
}

SoundFileResult DecodeSoundFile(const Media& file, TrackSound& track, std::string& problem) {
  const std::optional<StreamDescription>& stream = file.description().stream;
  // A stream counts as a sound file only when it has no film, no film frames, no picture channels
  // and at least one track.
  const bool soundOnly = file.kind() == MediaKind::Stream && stream && !stream->film &&
                         stream->filmFrames == 0 && stream->pictureChannels.empty() &&
                         !stream->tracks.empty();
  if (file.kind() != MediaKind::SoundFile && !soundOnly) return SoundFileResult::NotSound;
  const Result<std::shared_ptr<const SoundTrack>> sound = file.sound();
  if (!sound) {
    problem = sound.failure().reason;
    return SoundFileResult::Undecodable;
  }
  track = {*sound, (*sound)->startTime, false};
  return SoundFileResult::Decoded;
}

int64_t SampleFrameAt(double streamTicks, const TrackSound& track) {
  if (!track.sound) return 0;
  // Ticks before startTime give negative seconds, and so a negative sample frame.
  const double seconds = (streamTicks - track.startTime) * kTickSampleFrames / kTickSampleRate;
  return std::llround(seconds * track.sound->sampleRate);
}

double StreamTicksAfter(double originTicks, int64_t microseconds) {
  // Microseconds become seconds, and seconds become ticks at kTickSampleRate / kTickSampleFrames,
  // the inverse of SampleFrameAt's scale.
  return originTicks + static_cast<double>(microseconds) / kMicrosecondsPerSecond *
                           kTickSampleRate / kTickSampleFrames;
}

void DrawWaveform(const SoundTrack& sound, CurrentPicture& picture) {
  picture.width = kWaveformWidth;
  picture.height = kWaveformHeight;
  picture.order = PixelOrder::Picture;
  picture.pixels.assign(static_cast<size_t>(kWaveformWidth) * kWaveformHeight, kWaveGround);
  const uint64_t frames = sound.sampleFrames();
  const auto bands = static_cast<int32_t>(std::min<uint32_t>(sound.channels, 2));
  // With no frames or no channels, only the dark ground is drawn.
  if (frames == 0 || bands == 0) return;
  const int32_t bandHeight = kWaveformHeight / bands;
  const auto put = [&picture](int32_t x, int32_t y, uint32_t colour) {
    picture.pixels[static_cast<size_t>(y) * kWaveformWidth + static_cast<size_t>(x)] = colour;
  };
  // A sample's row in its band: full scale reaches the band's edges.
  const auto row = [bandHeight](int32_t band, int32_t sample) {
    const int32_t middle = band * bandHeight + bandHeight / 2;
    // With two channels, bandHeight is 120 and the scale is 59. Sample 32767 gives offset 58 and
    // sample -32768 gives -59, so for band 0 (middle 60) the rows are 2 and 119, both inside the
    // band.
    const int32_t offset = sample * (bandHeight / 2 - 1) / 32768;
    return std::clamp(middle - offset, band * bandHeight, (band + 1) * bandHeight - 1);
  };
  for (int32_t band = 0; band < bands; ++band) {
    for (int32_t x = 0; x < kWaveformWidth; ++x) put(x, row(band, 0), kWaveZero);
  }
  for (int32_t x = 0; x < kWaveformWidth; ++x) {
    const uint64_t from = frames * static_cast<uint64_t>(x) / kWaveformWidth;
    // Every column covers at least one frame. For example, with 100 frames, column 5 has from 1
    // and to max(2, 1) = 2, so columns repeat frames.
    const uint64_t to = std::max(from + 1, frames * static_cast<uint64_t>(x + 1) / kWaveformWidth);
    for (int32_t band = 0; band < bands; ++band) {
      int32_t low = 32767;
      int32_t high = -32768;
      for (uint64_t f = from; f < to && f < frames; ++f) {
        const int32_t sample = sound.samples[f * sound.channels + static_cast<uint64_t>(band)];
        low = std::min(low, sample);
        high = std::max(high, sample);
      }
      // Rows grow downward, so the trace runs from the highest sample's row down to the lowest
      // sample's row.
      for (int32_t y = row(band, high); y <= row(band, low); ++y) put(x, y, kWaveTrace);
    }
  }
}

}  // namespace lanternfish
