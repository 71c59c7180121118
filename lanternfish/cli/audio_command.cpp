// "audio STREAM OUT.wav [--track N]": a sound track of a stream as a 16-bit PCM WAV file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "io/output_file.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

int WriteAudio(const std::string& path, const std::string& target, const TrackChoice& choice) {
  FileImage image;
  if (!ReadStreamFile(path, image)) return 1;
  const StreamContents contents = FindStreamContents(image.file());
  std::vector<DecodedSound> sounds;
  if (!DecodeChosenTracks(path, image.file(), contents, choice, sounds)) return 1;
  const DecodedSound& sound = sounds.front();
  const std::vector<uint8_t> wav = WavFile(sound);
  if (wav.empty()) {
    Failure(path, "the sound is too long for a WAV file");
    return 1;
  }
  std::string error;
  if (!WriteFileAtomically(target, wav, &error)) {
    CannotWrite(target, error);
    return 1;
  }
  std::printf(
      "%s: %s, %u Hz, %s written to %s\n", path.c_str(),
      Plural(static_cast<long long>(sound.sampleFrames()), "sample frame", "sample frames").c_str(),
      sound.sampleRate, Plural(sound.channels, "channel", "channels").c_str(), target.c_str());
  return 0;
}

}  // namespace lanternfish
