#include "app/playback_sound.h"

#include <algorithm>
#include <cmath>

#include "media/frame_timing.h"
#include "sound/aiff.h"
#include "stream/sound.h"
#include "stream/stream_pictures.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;
// Waveform colours in picture order (red in bits 0-7): a dark blue ground, a light green trace and
// a grey line for each band's silence.
constexpr uint32_t kWaveGround = 0x00301010u;
constexpr uint32_t kWaveTrace = 0x0080F080u;
constexpr uint32_t kWaveZero = 0x00606060u;

TrackSound TrackOf(SoundTrack&& decoded) {
  const uint32_t startTime = decoded.startTime;
  return {std::make_shared<SoundTrack>(std::move(decoded)), startTime, false};
}

}  // namespace

StreamSoundResult DecodeStreamSound(std::span<const uint8_t> stream, TrackSound& track,
                                    std::string& problem) {
  const StreamContents contents = FindStreamContents(stream);
  const StreamSoundChannel* chosen = contents.defaultTrack();
  if (chosen == nullptr) return StreamSoundResult::NoSound;
  SoundTrack decoded;
  if (DecodeSoundTrack(stream, *chosen, decoded, problem) != SoundResult::Ok) {
    return StreamSoundResult::Undecodable;
  }
  if (decoded.samples.empty() || decoded.channels == 0 || decoded.sampleRate == 0) {
    problem = "sound track " + std::to_string(chosen->channel) + " holds no samples";
    return StreamSoundResult::Undecodable;
  }
  track = TrackOf(std::move(decoded));
  track.timesFilm =
      contents.frames.size() >= 2 && FilmTiming(contents).source == FrameTimingSource::ChunkTimes;
  return StreamSoundResult::Ok;
}

bool DecodeSoundOnlyStream(std::span<const uint8_t> stream, TrackSound& track) {
  const StreamContents contents = FindStreamContents(stream);
  if (contents.tracks.empty() || !contents.frames.empty() || contents.hasFilmHeader) return false;
  CurrentPicture picture;
  StreamPicture info;
  if (StreamPictures(stream).next(picture, info)) return false;
  std::string problem;
  return DecodeStreamSound(stream, track, problem) == StreamSoundResult::Ok;
}

SoundFileResult DecodeSoundFile(std::span<const uint8_t> file, TrackSound& track,
                                std::string& problem) {
  if (!IsAiff(file)) {
    return DecodeSoundOnlyStream(file, track) ? SoundFileResult::Decoded
                                              : SoundFileResult::NotSound;
  }
  AiffInfo info;
  SoundTrack decoded;
  if (DecodeAiff(file, info, decoded, problem) != AiffResult::Ok) {
    return SoundFileResult::Undecodable;
  }
  if (decoded.samples.empty() || decoded.channels == 0 || decoded.sampleRate == 0) {
    problem = "no samples";
    return SoundFileResult::Undecodable;
  }
  auto sound = std::make_shared<SoundTrack>();
  sound->sampleRate = decoded.sampleRate;
  sound->channels = decoded.channels;
  sound->samples = std::move(decoded.samples);
  track = {std::move(sound), 0, false};
  return SoundFileResult::Decoded;
}

int64_t SampleFrameAt(double streamTicks, const TrackSound& track) {
  if (!track.sound) return 0;
  const double seconds = (streamTicks - track.startTime) * kTickSampleFrames / kTickSampleRate;
  return std::llround(seconds * track.sound->sampleRate);
}

double StreamTicksAfter(double originTicks, int64_t microseconds) {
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
  if (frames == 0 || bands == 0) return;
  const int32_t bandHeight = kWaveformHeight / bands;
  const auto put = [&picture](int32_t x, int32_t y, uint32_t colour) {
    picture.pixels[static_cast<size_t>(y) * kWaveformWidth + static_cast<size_t>(x)] = colour;
  };
  // A sample's row in its band: full scale reaches the band's edges.
  const auto row = [bandHeight](int32_t band, int32_t sample) {
    const int32_t middle = band * bandHeight + bandHeight / 2;
    const int32_t offset = sample * (bandHeight / 2 - 1) / 32768;
    return std::clamp(middle - offset, band * bandHeight, (band + 1) * bandHeight - 1);
  };
  for (int32_t band = 0; band < bands; ++band) {
    for (int32_t x = 0; x < kWaveformWidth; ++x) put(x, row(band, 0), kWaveZero);
  }
  for (int32_t x = 0; x < kWaveformWidth; ++x) {
    const uint64_t from = frames * static_cast<uint64_t>(x) / kWaveformWidth;
    const uint64_t to = std::max(from + 1, frames * static_cast<uint64_t>(x + 1) / kWaveformWidth);
    for (int32_t band = 0; band < bands; ++band) {
      int32_t low = 32767;
      int32_t high = -32768;
      for (uint64_t f = from; f < to && f < frames; ++f) {
        const int32_t sample = sound.samples[f * sound.channels + static_cast<uint64_t>(band)];
        low = std::min(low, sample);
        high = std::max(high, sample);
      }
      for (int32_t y = row(band, high); y <= row(band, low); ++y) put(x, y, kWaveTrace);
    }
  }
}

}  // namespace lanternfish
