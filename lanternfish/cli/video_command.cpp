// "video STREAM OUT.mkv|OUT.mp4 [--track N|--all-tracks] [--channel N]": the frames of a film, or
// the cel animation frames or joined pictures a stream carries on one channel, each at its chunk's
// time, with the sound tracks at their first chunk's time, in one movie file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/info_command.h"
#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"

#if defined(LANTERNFISH_MOVIE)
#include <functional>
#include <optional>

#include "cli/picture_frames.h"
#include "io/output_file.h"
#include "media/frame_timing.h"
#include "media/reasons.h"
#include "movie/movie_writer.h"
#endif

namespace lanternfish {

#if !defined(LANTERNFISH_MOVIE)

bool MovieExportBuiltIn() {
  return false;
}

int WriteVideo(const std::string&, const std::string&, const TrackChoice&,
               const std::optional<uint16_t>&, bool, Report&) {
  std::fputs(
      "lanternfish-cli: this build has no video command (it was built without libavformat)\n",
      stderr);
  return 2;
}

int WriteVideo(const OpenedMedia&, const std::string&, const TrackChoice&,
               const std::optional<uint16_t>&, bool, Report&) {
  return 2;
}

#else

bool MovieExportBuiltIn() {
  return true;
}

namespace {

// Frames that the stream gives the same time, or times out of order, are shown this far apart at
// least, so that each lasts a moment of its own in the movie.
constexpr double kMinFrameSpacing = 1e-6;

}  // namespace

int WriteVideo(const std::string& path, const std::string& target, const TrackChoice& choice,
               const std::optional<uint16_t>& pictureChannel, bool verbose, Report& report) {
  MovieContainer container = MovieContainer::Matroska;
  if (!MovieContainerFor(target, container)) {
    return UsageError("the movie file must end in .mkv or .mp4: " + target);
  }
  return WriteVideo(OpenMediaFile(path), target, choice, pictureChannel, verbose, report);
}

int WriteVideo(const OpenedMedia& opened, const std::string& target, const TrackChoice& choice,
               const std::optional<uint16_t>& pictureChannel, bool verbose, Report& report) {
  MovieContainer container = MovieContainer::Matroska;
  if (!MovieContainerFor(target, container)) {
    return UsageError("the movie file must end in .mkv or .mp4: " + target);
  }
  const std::string& path = opened.path;
  if (opened.unreadable) return report.failure(path, opened.failure.reason);
  const Media* media = opened.media ? &*opened.media : nullptr;
  const StreamDescription* stream =
      media != nullptr && media->description().stream ? &*media->description().stream : nullptr;

  // A film, or else the pictures the stream carries on the chosen channel (default: the first
  // that has any).
  const bool isFilm = stream != nullptr && stream->film;
  if (isFilm && pictureChannel) {
    report.failure(path, "a film has no picture channels (--channel)");
    return 1;
  }
  const PictureChannelDescription* carried = nullptr;
  if (!isFilm && stream != nullptr) {
    for (const PictureChannelDescription& channel : stream->pictureChannels) {
      if (channel.frames == 0 || (pictureChannel && channel.channel != *pictureChannel)) continue;
      carried = &channel;
      break;
    }
  }
  if (!isFilm && carried == nullptr) {
    if (pictureChannel && stream != nullptr && !stream->pictureChannels.empty()) {
      return report.failure(path, "no pictures on channel " + std::to_string(*pictureChannel));
    }
    const std::string code =
        verbose ? NotAStreamNote(opened, true).substr(std::string("not a stream").size()) : "";
    return report.failure(
        path, "no pictures to export" + code +
                  (media != nullptr && media->hasSound() ? "; 'audio' writes its sound" : ""));
  }
  Result<std::unique_ptr<FrameSource> > source =
      isFilm ? media->frames() : media->frames(carried->channel);
  if (!source) return report.failure(path, source.reason());
  FrameSource& frames = **source;
  const FrameTiming& timing = frames.timing();
  const double frameStep = 1.0 / timing.framesPerSecond;

  // The frames in order, each at its time on the stream clock; a film's frame that does not
  // decode is told and passed over. The first is taken before the movie is opened, for its size.
  const auto next = [&](const VideoFrame*& frame) {
    for (;;) {
      const Result<const VideoFrame*> got = frames.next();
      if (got) {
        frame = *got;
        return frame != nullptr;
      }
      report.failure(path, got.reason());
    }
  };
  const VideoFrame* frame = nullptr;
  if (!next(frame)) {
    report.failure(path, "no whole frame to export");
    return 1;
  }
  // The pictures passed over on the channel, told once the frames are known.
  bool pictureProblems = false;
  if (carried != nullptr) {
    for (const PictureChannelDescription::Skipped& other : carried->skipped) {
      if (other.notAPicture) continue;
      report.failure(path, other.text);
      pictureProblems = true;
    }
  }

  std::vector<std::shared_ptr<const SoundTrack> > sounds;
  bool soundOk = !media->hasSound() && !choice.byChannel && !choice.all;
  if (!soundOk) soundOk = DecodeChosenTracks(*media, choice, sounds, report);

  // The movie starts at the earliest of the first frame and the first sound.
  double origin = frame->time.seconds();
  for (const auto& sound : sounds) origin = std::min(origin, TickSeconds(sound->startTime));
  std::vector<MovieSound> movieSounds;
  for (const auto& sound : sounds) {
    movieSounds.push_back({sound.get(), TickSeconds(sound->startTime) - origin});
  }

  // The temporary file is made here, exclusively, so that the muxer only ever reopens a file of
  // ours; nothing is written through the PendingFile itself.
  PendingFile output(target);
  if (!output.open()) {
    report.cannotWrite(target, output.error());
    return 1;
  }
  MovieWriter writer;
  std::string error;
  if (!writer.open(output.temporaryPath(), container, frame->picture.width, frame->picture.height,
                   timing.framesPerSecond, movieSounds, 0, error)) {
    report.cannotWrite(target, error);
    return 1;
  }

  size_t written = 0;
  long long held = 0;  // a film's whole frame chunks met
  double lastSeconds = -1;
  bool ok = true;
  do {
    ++held;
    const double at = std::max(frame->time.seconds() - origin, lastSeconds + kMinFrameSpacing);
    if (!writer.addFrame(frame->picture, at, error)) {
      ok = false;
      break;
    }
    lastSeconds = at;
    ++written;
  } while (next(frame));
  if (ok) ok = writer.finish(lastSeconds + frameStep, error);
  if (ok && !output.commit()) {
    error = output.error();
    ok = false;
  }
  if (!ok) {
    report.cannotWrite(target, error);
    return 1;
  }
  report.wrote(target);
  std::string line = path + ": " + Plural(static_cast<long long>(written), "frame", "frames");
  if (carried != nullptr && stream->pictureChannels.size() > 1) {
    line += " of picture channel " + std::to_string(carried->channel);
  }
  for (const auto& sound : sounds) {
    char text[96];
    std::snprintf(text, sizeof text, ", %.3f s of sound (%u Hz, %s)",
                  static_cast<double>(sound->sampleFrames()) / sound->sampleRate, sound->sampleRate,
                  Plural(sound->channels, "channel", "channels").c_str());
    line += text;
  }
  report.result(line + " written to " + target);
  // A film that ends before the frames its header promises was cut short.
  bool filmShort = false;
  const long long chunks = static_cast<long long>(frames.frameCount().value_or(0));
  if (isFilm && chunks < stream->promisedFrames) {
    report.failure(
        path, "the film header promises " + Plural(stream->promisedFrames, "frame", "frames") +
                  ", the stream holds " + std::to_string(chunks) +
                  (stream->cutFrameOffset
                       ? "; the file ends inside the frame at " + HexOffset(*stream->cutFrameOffset)
                       : std::string()));
    filmShort = true;
  }
  return soundOk && !filmShort && !pictureProblems ? 0 : 1;
}

#endif

}  // namespace lanternfish
