// "audio STREAM|SOUNDFILE OUT.wav [--track N]": a sound track of a stream, or an AIFF or AIFF-C
// sound file, as a 16-bit PCM WAV file; and the line "info" gives for a sound file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/json.h"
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

int SoundFileAudio(const std::string& path, std::span<const uint8_t> file,
                   const std::string& target) {
  AiffInfo info;
  SoundTrack sound;
  std::string message;
  if (DecodeAiff(file, info, sound, message) != AiffResult::Ok) return ReportFailure(path, message);
  for (const std::string& warning : sound.warnings) ReportFailure(path, warning);
  if (sound.samples.empty()) return ReportFailure(path, "the sound file holds no samples");
  return WriteWav(path, target, sound.sampleRate, sound.channels, sound.samples);
}

}  // namespace

bool PrintSoundFile(const std::string& path, JsonObject* json) {
  uint8_t head[12] = {};
  if (!ReadFileStart(path, head) || !IsAiff(head)) return false;
  FileImage image;
  if (ReadFileImage(path, kMaxStreamFileLength, image) != FileImageResult::Ok) return false;
  AiffInfo info;
  std::string message;
  const AiffResult read = ReadAiff(image.file(), info, message);
  if (json != nullptr) {
    if (read != AiffResult::Ok) {
      json->add("error", message);
      return false;
    }
    json->add("coding", info.codingName())
        .add("rate", info.rate())
        .add("channels", info.channels)
        .add("sample_frames", info.frames())
        .add("duration", info.seconds());
    return true;
  }
  std::printf("  %s sound file: ", info.compressed ? "AIFF-C" : "AIFF");
  if (read != AiffResult::Ok) {
    std::printf("%s\n", message.c_str());
    return false;
  }
  std::printf(
      "%s, %u Hz, %s, %s, %.3f s\n", info.codingName(), info.rate(),
      Plural(info.channels, "channel", "channels").c_str(),
      Plural(static_cast<long long>(info.frames()), "sample frame", "sample frames").c_str(),
      info.seconds());
  return true;
}

int WriteAudio(const std::string& path, const std::string& target, const TrackChoice& choice) {
  FileImage image;
  if (!ReadStreamFile(path, image, Report::Console())) return 1;
  if (IsAiff(image.file())) {
    if (choice.byChannel) {
      return ReportFailure(path, "a sound file has one track; --track is for streams");
    }
    return SoundFileAudio(path, image.file(), target);
  }
  const StreamContents contents = FindStreamContents(image.file());
  std::vector<SoundTrack> sounds;
  if (!DecodeChosenTracks(path, image.file(), contents, choice, sounds, Report::Console()))
    return 1;
  const SoundTrack& sound = sounds.front();
  return WriteWav(path, target, sound.sampleRate, sound.channels, sound.samples);
}

}  // namespace lanternfish
