// Movie files of a stream's pictures and sound, through libavformat and libavcodec: Matroska
// with lossless FFV1 (RGB) and FLAC for keeping, MP4 with H.264 (yuv420p) and AAC for sharing.
// The only part of the viewer that needs those libraries; builds without them leave it out.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/picture.h"
#include "stream/sound.h"

namespace lanternfish {

enum class MovieContainer { Matroska, Mp4 };

// By the target's extension: ".mkv" or ".mp4" (any case); false for any other.
bool MovieContainerFor(const std::string& path, MovieContainer& container);

// One sound track of the movie and where its first sample plays, in seconds from the movie's
// start.
struct MovieSound {
  const DecodedSound* sound = nullptr;
  double startSeconds = 0;
};

class MovieWriter {
 public:
  MovieWriter();
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Creates the file at path (the caller's temporary name) with a video stream of width x
  // height at about framesPerSecond (the encoders' rate control; each frame keeps its own time)
  // and one audio stream per sound. threads 0 lets the encoders choose.
  bool open(const std::string& path, MovieContainer container, int32_t width, int32_t height,
            double framesPerSecond, std::span<const MovieSound> sounds, int threads,
            std::string& error);
  // Adds a stream frame (display order: blue in bits 0-7, red in 16-23) shown from seconds on;
  // a frame of another size is scaled to the first size.
  bool addFrame(const CurrentPicture& picture, double seconds, std::string& error);
  // Shows the last frame until endSeconds, writes the rest of the sound and the file's index,
  // and closes the file.
  bool finish(double endSeconds, std::string& error);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace lanternfish
