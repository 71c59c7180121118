// "audio STREAM OUT.wav [--track N]" and the sound and timing lines of "info".
#include <cstdio>
#include <string>
#include <vector>

#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "io/output_file.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

const char* CodecName(const SoundTrack& track) {
  switch (track.codec()) {
    case SoundCodec::Pcm:
      return track.bitsPerSample == 8 ? "8-bit PCM" : "16-bit PCM";
    case SoundCodec::Sdx2:
      return "SDX2";
    case SoundCodec::Adp4:
      return "ADP4 (not supported)";
    case SoundCodec::Unknown:
      break;
  }
  return "unknown compression";
}

}  // namespace

bool PrintStreamMedia(const std::string& path) {
  if (!StartsLikeStream(path)) return false;
  FileImage image;
  if (ReadFileImage(path, kMaxStreamFileLength, image) != FileImageResult::Ok) return false;
  const StreamContents contents = FindStreamContents(image.file());
  const SoundTrack* chosen = contents.defaultTrack();
  for (const SoundTrack& track : contents.tracks) {
    std::printf("  sound track %u: ", track.channel);
    if (!track.hasHeader) {
      std::printf("no sound header, %llu chunks\n",
                  static_cast<unsigned long long>(track.dataChunks));
      continue;
    }
    const double seconds =
        track.sampleRate == 0 ? 0.0 : static_cast<double>(track.sampleFrames()) / track.sampleRate;
    std::printf("%s, %u Hz, %u channels, %.3f s", CodecName(track), track.sampleRate,
                track.channels, seconds);
    if (contents.hasStreamHeader && contents.clockChannel == track.channel) {
      std::printf(", the clock track");
    }
    if (&track == chosen) std::printf(", taken by default");
    std::printf("\n");
  }
  if (!contents.frames.empty()) {
    const FrameTiming timing = TimeFrames(contents);
    const double last = timing.seconds.back() - timing.seconds.front();
    std::printf("  video timing: %zu frames from %.3f s, %.3f frames per second %s, %.3f s\n",
                contents.frames.size(), timing.seconds.front(), timing.framesPerSecond,
                timing.fromChunkTimes ? "from the frame times" : "from the film header",
                last + 1.0 / timing.framesPerSecond);
  }
  if (contents.brokenBlocks > 0) {
    std::printf("  %llu blocks end in damaged chunks, the first at 0x%llx\n",
                static_cast<unsigned long long>(contents.brokenBlocks),
                static_cast<unsigned long long>(contents.firstBrokenOffset));
  }
  return !contents.tracks.empty();
}

int AudioCommand(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  TrackChoice choice;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--track") {
      if (i + 1 >= args.size()) return MediaUsageError("option needs a value");
      if (!ParseTrackNumber(args[++i], choice.channel)) {
        return MediaUsageError("--track needs a channel number from 0 to 65535");
      }
      choice.byChannel = true;
    } else if (arg.starts_with("--")) {
      return MediaUsageError("unknown option");
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return MediaUsageError("audio takes a stream and a WAV file");
  const std::string& path = paths[0];
  const std::string& target = paths[1];

  FileImage image;
  if (!ReadStreamFile(path, image)) return 1;
  const StreamContents contents = FindStreamContents(image.file());
  std::vector<DecodedSound> sounds;
  if (!DecodeChosenTracks(path, image.file(), contents, choice, sounds)) return 1;
  const DecodedSound& sound = sounds.front();
  const std::vector<uint8_t> wav = WavFile(sound);
  if (wav.empty()) {
    std::fprintf(stderr, "lanternfish-cli: %s: the sound is too long for a WAV file\n",
                 path.c_str());
    return 1;
  }
  std::string error;
  if (!WriteFileAtomically(target, wav, &error)) {
    std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", target.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s: %llu sample frames, %u Hz, %u channels written to %s\n", path.c_str(),
              static_cast<unsigned long long>(sound.sampleFrames()), sound.sampleRate,
              sound.channels, target.c_str());
  return 0;
}

}  // namespace lanternfish
