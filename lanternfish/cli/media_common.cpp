#include "cli/media_common.h"

#include <cstdio>

#include "locate/read_file.h"
#include "locate/source_path.h"
#include "stream/stream.h"

namespace lanternfish {

bool FileStartsLikeStream(const std::string& path) {
  uint8_t start[4] = {};
  return ReadFileStart(path, start) && StartsLikeStream(start);
}

bool ReadStreamFile(const std::string& path, FileImage& image, Report& report) {
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) {
    report.failure(path, "cannot open: " + source.reason());
    return false;
  }
  // "longer than N bytes", or why the read failed.
  Result<FileImage> read = ReadSourceImage(**source, kMaxStreamFileLength);
  if (!read) {
    report.failure(path, read.failure().describe());
    return false;
  }
  image = std::move(*read);
  return true;
}

bool DecodeChosenTracks(const std::string& path, std::span<const uint8_t> data,
                        const StreamContents& contents, const TrackChoice& choice,
                        std::vector<SoundTrack>& sounds, Report& report) {
  std::vector<const StreamSoundChannel*> chosen;
  if (choice.all) {
    for (const StreamSoundChannel& track : contents.tracks) chosen.push_back(&track);
  } else if (choice.byChannel) {
    const StreamSoundChannel* track = contents.track(choice.channel);
    if (track == nullptr) {
      report.failure(path, "no sound track " + std::to_string(choice.channel));
      return false;
    }
    chosen.push_back(track);
  } else if (const StreamSoundChannel* track = contents.defaultTrack()) {
    chosen.push_back(track);
  }
  if (chosen.empty()) {
    report.failure(path, "no sound track");
    return false;
  }
  bool ok = true;
  for (const StreamSoundChannel* track : chosen) {
    SoundTrack sound;
    std::string message;
    if (DecodeSoundTrack(data, *track, sound, message) != SoundResult::Ok) {
      report.failure(path, message);
      ok = false;
      continue;
    }
    for (const std::string& warning : sound.warnings) {
      report.failure(path, warning);
    }
    if (sound.samples.empty()) {
      report.failure(path, "sound track " + std::to_string(track->channel) + " holds no samples");
      ok = false;
      continue;
    }
    sounds.push_back(std::move(sound));
  }
  return ok;
}

}  // namespace lanternfish
