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
#include "movie/movie_writer.h"
#include "stream/stream_pictures.h"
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

#else

bool MovieExportBuiltIn() {
  return true;
}

namespace {

// Frames that the stream gives the same time, or times out of order, are shown this far apart at
// least, so that each lasts a moment of its own in the movie.
constexpr double kMinFrameSpacing = 1e-6;

// The pictures a movie is made of, one after the other, each at its time on the stream clock in
// seconds; false at the end.
using NextMovieFrame = std::function<bool(const CurrentPicture*& picture, double& seconds)>;

// The pictures a stream carries on the chosen channel (default: the first that has any), timed as
// film frames are: at their chunk times where these increase.
struct CarriedMovie {
  uint16_t channel = 0;
  size_t channelCount = 0;
  std::vector<StreamPicture> frames;
  FrameTiming timing;
};

bool ChooseCarriedPictures(std::span<const uint8_t> data, const std::optional<uint16_t>& wanted,
                           CarriedMovie& movie) {
  const std::vector<PictureChannel> channels = StreamPictureChannels(data);
  movie.channelCount = channels.size();
  for (const PictureChannel& channel : channels) {
    if (channel.frames.empty() || (wanted && channel.channel != *wanted)) continue;
    movie.channel = channel.channel;
    movie.frames = channel.frames;
    FrameTimingInput times;
    times.count = channel.frames.size();
    for (const StreamPicture& frame : channel.frames) times.chunkTimes.push_back(frame.time);
    movie.timing = TimeFrameSequence(times);
    return true;
  }
  return false;
}

}  // namespace

int WriteVideo(const std::string& path, const std::string& target, const TrackChoice& choice,
               const std::optional<uint16_t>& pictureChannel, bool verbose, Report& report) {
  MovieContainer container = MovieContainer::Matroska;
  if (!MovieContainerFor(target, container)) {
    return UsageError("the movie file must end in .mkv or .mp4: " + target);
  }
  FileImage image;
  if (!ReadStreamFile(path, image, report)) return 1;
  const StreamContents contents = FindStreamContents(image.file());

  // A film, or else the pictures the stream carries.
  FilmFrames film;
  const OpenStreamCode opened = film.open(path, report);
  CarriedMovie carried;
  if (opened == OpenStreamCode::Ok && pictureChannel) {
    report.failure(path, "a film has no picture channels (--channel)");
    return 1;
  }
  if (opened != OpenStreamCode::Ok &&
      !ChooseCarriedPictures(image.file(), pictureChannel, carried)) {
    if (pictureChannel && carried.channelCount > 0) {
      return report.failure(path, "no pictures on channel " + std::to_string(*pictureChannel));
    }
    const std::string code = verbose ? " (" + StreamCode(opened) + ")" : "";
    return report.failure(path, "no pictures to export" + code +
                                    (contents.tracks.empty() ? "" : "; 'audio' writes its sound"));
  }
  const bool isFilm = opened == OpenStreamCode::Ok;
  const FrameTiming timing = isFilm ? FilmTiming(contents) : carried.timing;
  const double frameStep = 1.0 / timing.framesPerSecond;

  // Each source gives its first picture before the movie is opened, for the movie's size.
  NextMovieFrame next;
  StreamPictures pictures(image.file(), carried.channel);
  CurrentPicture carriedPicture;
  size_t carriedIndex = 0;
  bool pictureProblems = false;
  double filmSeconds = timing.ticks.empty() ? 0.0 : timing.seconds(0) - frameStep;
  if (isFilm) {
    next = [&](const CurrentPicture*& picture, double& seconds) {
      if (!film.next()) return false;
      picture = &film.picture();
      const auto found = std::lower_bound(
          contents.frames.begin(), contents.frames.end(), film.offset(),
          [](const FilmFrameTime& frame, uint64_t offset) { return frame.offset < offset; });
      // A frame chunk the block walk did not reach (a stream laid out against the weaver's
      // blocks) is shown one frame step after the one before.
      seconds = found != contents.frames.end() && found->offset == film.offset()
                    ? timing.seconds(static_cast<size_t>(found - contents.frames.begin()))
                    : filmSeconds + frameStep;
      filmSeconds = seconds;
      return true;
    };
  } else {
    next = [&](const CurrentPicture*& picture, double& seconds) {
      StreamPicture info;
      while (pictures.next(carriedPicture, info)) {
        if (info.result == StreamPictureResult::NotAPicture) continue;
        if (info.result != StreamPictureResult::Decoded) {
          report.failure(path, StreamPictureProblem(info));
          pictureProblems = true;
          continue;
        }
        picture = &carriedPicture;
        seconds = carriedIndex < timing.ticks.size() ? timing.seconds(carriedIndex) : 0.0;
        ++carriedIndex;
        return true;
      }
      return false;
    };
  }
  const CurrentPicture* picture = nullptr;
  double seconds = 0;
  if (!next(picture, seconds)) {
    report.failure(path, "no whole frame to export");
    return 1;
  }

  std::vector<SoundTrack> sounds;
  bool soundOk = contents.tracks.empty() && !choice.byChannel && !choice.all;
  if (!soundOk) soundOk = DecodeChosenTracks(path, image.file(), contents, choice, sounds, report);

  // The movie starts at the earliest of the first frame and the first sound.
  double origin = seconds;
  for (const SoundTrack& sound : sounds) origin = std::min(origin, TickSeconds(sound.startTime));
  std::vector<MovieSound> movieSounds;
  for (const SoundTrack& sound : sounds) {
    movieSounds.push_back({&sound, TickSeconds(sound.startTime) - origin});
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
  if (!writer.open(output.temporaryPath(), container, picture->width, picture->height,
                   timing.framesPerSecond, movieSounds, 0, error)) {
    report.cannotWrite(target, error);
    return 1;
  }

  size_t written = 0;
  double lastSeconds = -1;
  bool ok = true;
  do {
    const double at = std::max(seconds - origin, lastSeconds + kMinFrameSpacing);
    if (!writer.addFrame(*picture, at, error)) {
      ok = false;
      break;
    }
    lastSeconds = at;
    ++written;
  } while (next(picture, seconds));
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
  if (!isFilm && carried.channelCount > 1) {
    line += " of picture channel " + std::to_string(carried.channel);
  }
  for (const SoundTrack& sound : sounds) {
    char text[96];
    std::snprintf(text, sizeof text, ", %.3f s of sound (%u Hz, %s)",
                  static_cast<double>(sound.sampleFrames()) / sound.sampleRate, sound.sampleRate,
                  Plural(sound.channels, "channel", "channels").c_str());
    line += text;
  }
  report.result(line + " written to " + target);
  // A film that ends before the frames its header promises was cut short.
  bool filmShort = false;
  if (isFilm && film.held() < film.promised()) {
    report.failure(path, film.shortfall());
    filmShort = true;
  }
  return soundOk && !filmShort && !pictureProblems ? 0 : 1;
}

#endif

}  // namespace lanternfish
