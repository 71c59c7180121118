// "audio STREAM|SOUNDFILE OUT.wav [--track N]": a sound track of a stream, or an AIFF or AIFF-C
// sound file, as a 16-bit PCM WAV file; and the line "info" gives for a sound file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "io/output_file.h"
#include "sound/aiff.h"

namespace lanternfish {

namespace {

int WriteWav(const std::string& path, const std::string& target, uint32_t sampleRate,
             uint32_t channels, std::span<const int16_t> samples) {
  const std::vector<uint8_t> wav = WavFile(sampleRate, channels, samples);
  if (wav.empty()) return ReportFailure(path, "the sound is too long for a WAV file");
  std::string error;
  if (!WriteFileAtomically(target, wav, &error)) return CannotWrite(target, error);
  std::printf(
      "%s: %s, %u Hz, %s written to %s\n", path.c_str(),
      Plural(static_cast<long long>(samples.size() / channels), "sample frame", "sample frames")
          .c_str(),
      sampleRate, Plural(channels, "channel", "channels").c_str(), target.c_str());
  return 0;
}

}  // namespace

int WriteAudio(const std::string& path, const std::string& target, const TrackChoice& choice) {
  const OpenedMedia opened = OpenMediaFile(path);
  if (!opened.media) {
    // An AIFF file whose header is refused says why; any other file has no sound track.
    return ReportFailure(path, opened.unreadable || opened.failedKind == MediaKind::SoundFile
                                   ? opened.failure.reason
                                   : std::string("no sound track"));
  }
  std::vector<std::shared_ptr<const SoundTrack>> sounds;
  if (!DecodeChosenTracks(*opened.media, choice, sounds, Report::Console()) || sounds.empty()) {
    return 1;
  }
  const SoundTrack& sound = *sounds.front();
  return WriteWav(path, target, sound.sampleRate, sound.channels, sound.samples);
}

}  // namespace lanternfish
