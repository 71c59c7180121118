// Movie files of a stream's pictures and sound: Matroska with lossless FFV1 (RGB) and FLAC for
// keeping, MP4 with H.264 (yuv420p) and AAC for sharing. The encoding itself is done by the
// lanternfish-movie module (libavformat and libavcodec), loaded on the first open; builds without
// those libraries leave both out.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "movie/movie_encoder.h"

namespace lanternfish {

// By the target's extension: ".mkv" or ".mp4" (any case); false for any other.
bool MovieContainerFor(const std::string& path, MovieContainer& container);

class MovieWriter {
 public:
  MovieWriter();
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Creates the file at path (the caller's temporary name) with a video stream of width x
  // height at about framesPerSecond (the encoders' rate control; each frame keeps its own time)
  // and one audio stream per sound. threads 0 lets the encoders choose. Fails with a message
  // when the encoder module cannot be loaded.
  bool open(const std::string& path, MovieContainer container, int32_t width, int32_t height,
            double framesPerSecond, std::span<const MovieSound> sounds, int threads,
            std::string& error);
  // Adds a stream frame (display order: blue in bits 0-7, red in 16-23) shown from seconds on;
  // a frame of another size is scaled to the first size.
  bool addFrame(const CurrentPicture& picture, double seconds, std::string& error);
  // Shows the last frame until endSeconds, writes the rest of the sound and the file's index,
  // and closes the file.
  bool finish(double endSeconds, std::string& error);

 private:
  std::unique_ptr<MovieEncoder> encoder_;
};

}  // namespace lanternfish
