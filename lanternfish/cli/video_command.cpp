// "video STREAM OUT.mkv|OUT.mp4 [--track N|--all-tracks]": the frames our decoder paints, each
// at its frame chunk's time, with the sound tracks at their first chunk's time, in one movie file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/media_commands.h"
#include "cli/media_common.h"

#if defined(LANTERNFISH_MOVIE)
#include "io/output_file.h"
#include "movie/movie_writer.h"
#include "stream/chunk_walk.h"
#include "stream/stream.h"
#endif

namespace lanternfish {

#if !defined(LANTERNFISH_MOVIE)

bool MovieExportBuiltIn() {
  return false;
}

int VideoCommand(const std::vector<std::string>&) {
  std::fputs(
      "lanternfish-cli: this build has no video command (it was built without libavformat)\n",
      stderr);
  return 2;
}

#else

bool MovieExportBuiltIn() {
  return true;
}

namespace {

constexpr double kTickSeconds = static_cast<double>(kTickSampleFrames) / kTickSampleRate;

// A frame chunk the block walk did not reach (a stream laid out against the weaver's blocks):
// it is shown one frame step after the one before.
bool IsFrameChunk(const FileImage& image, uint64_t offset) {
  const uint32_t id = image.be32(offset);
  return (id == ChunkId("FILM") || id == ChunkId("EZFL")) &&
         image.be32(offset + 16) == ChunkId("FRME");
}

int Video(const std::string& path, const std::string& target, MovieContainer container,
          const TrackChoice& choice) {
  FileImage image;
  if (!ReadStreamFile(path, image)) return 1;
  const StreamContents contents = FindStreamContents(image.file());
  const FrameTiming timing = TimeFrames(contents);

  StreamState stream;
  CurrentPicture picture;
  const OpenStreamCode opened = OpenStream(stream, picture, path);
  if (opened != OpenStreamCode::Ok) {
    std::fprintf(stderr, "lanternfish-cli: %s: no pictures to export (OpenStream %d)%s\n",
                 path.c_str(), static_cast<int>(opened),
                 contents.tracks.empty() ? "" : "; 'audio' writes its sound");
    return 1;
  }

  std::vector<DecodedSound> sounds;
  bool soundOk = contents.tracks.empty() && !choice.byChannel && !choice.all;
  if (!soundOk) soundOk = DecodeChosenTracks(path, image.file(), contents, choice, sounds);

  // The movie starts at the earliest of the first frame and the first sound.
  double origin = timing.seconds.empty() ? 0.0 : timing.seconds.front();
  for (const DecodedSound& sound : sounds)
    origin = std::min(origin, sound.startTime * kTickSeconds);
  std::vector<MovieSound> movieSounds;
  for (const DecodedSound& sound : sounds) {
    movieSounds.push_back({&sound, sound.startTime * kTickSeconds - origin});
  }

  // The temporary file is made here, exclusively, so that the muxer only ever reopens a file of
  // ours; nothing is written through the PendingFile itself.
  PendingFile output(target);
  if (!output.open()) {
    std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", target.c_str(),
                 output.error().c_str());
    CloseStream(stream);
    return 1;
  }
  MovieWriter writer;
  std::string error;
  if (!writer.open(output.temporaryPath(), container, picture.width, picture.height,
                   timing.framesPerSecond, movieSounds, 0, error)) {
    std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", target.c_str(), error.c_str());
    CloseStream(stream);
    return 1;
  }

  // Every frame chunk once, in file order: the walk's position tells which chunk a decoded frame
  // came from, and going back means it ran round to the start.
  const double frameStep = 1.0 / timing.framesPerSecond;
  size_t written = 0;
  uint64_t lastPosition = 0;
  double lastSeconds = -1;
  bool ok = true;
  bool decoded = true;
  const size_t maxSteps = contents.frames.size() * 4 + 16;
  for (size_t steps = 0; steps < maxSteps; ++steps) {
    if (!decoded) {
      const uint64_t before = stream.currentPosition;
      decoded = NextFrame(stream, picture) == NextFrameCode::Ok;
      if (stream.currentPosition <= before && written > 0) break;
      continue;
    }
    decoded = false;
    const uint64_t position = stream.currentPosition;
    if (written > 0 && position <= lastPosition) break;
    const auto found = std::lower_bound(
        contents.frames.begin(), contents.frames.end(), position,
        [](const FilmFrameTime& frame, uint64_t offset) { return frame.offset < offset; });
    double seconds = lastSeconds + frameStep;
    if (found != contents.frames.end() && found->offset == position) {
      seconds = timing.seconds[static_cast<size_t>(found - contents.frames.begin())] - origin;
    } else if (!IsFrameChunk(image, position)) {
      // A chunk that is not a frame (a stream header met on the way) decodes nothing new.
      continue;
    }
    if (!writer.addFrame(picture, std::max(seconds, lastSeconds + 1e-6), error)) {
      ok = false;
      break;
    }
    lastSeconds = std::max(seconds, lastSeconds + 1e-6);
    lastPosition = position;
    ++written;
  }
  CloseStream(stream);
  if (ok) ok = writer.finish(lastSeconds + frameStep, error);
  if (ok && !output.commit()) {
    error = output.error();
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", target.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s: %zu frames", path.c_str(), written);
  for (const DecodedSound& sound : sounds) {
    std::printf(", %.3f s of sound (%u Hz, %u channels)",
                static_cast<double>(sound.sampleFrames()) / sound.sampleRate, sound.sampleRate,
                sound.channels);
  }
  std::printf(" written to %s\n", target.c_str());
  return soundOk ? 0 : 1;
}

}  // namespace

int VideoCommand(const std::vector<std::string>& args) {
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
    } else if (arg == "--all-tracks") {
      choice.all = true;
    } else if (arg.starts_with("--")) {
      return MediaUsageError("unknown option");
    } else {
      paths.push_back(arg);
    }
  }
  if (choice.all && choice.byChannel)
    return MediaUsageError("--track and --all-tracks exclude each other");
  if (paths.size() != 2) return MediaUsageError("video takes a stream and a movie file");
  MovieContainer container;
  if (!MovieContainerFor(paths[1], container)) {
    return MediaUsageError("the movie file must end in .mkv or .mp4");
  }
  return Video(paths[0], paths[1], container, choice);
}

#endif

}  // namespace lanternfish
