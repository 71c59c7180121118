// The movie encoder behind MovieWriter. It is built as a module of its own (lanternfish-movie.so)
// that MovieWriter loads when a movie is first written: libavformat and libavcodec pull in about
// 140 shared libraries, whose loading would otherwise slow every start of lanternfish-cli.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/picture.h"
#include "stream/sound.h"

namespace lanternfish {

enum class MovieContainer { Matroska, Mp4 };

// One sound track of the movie and where its first sample plays, in seconds from the movie's
// start.
struct MovieSound {
  const SoundTrack* sound = nullptr;
  double startSeconds = 0;
};

// What MovieWriter asks of the module; see MovieWriter for what each call does.
class MovieEncoder {
 public:
  virtual ~MovieEncoder() = default;
  virtual bool open(const std::string& path, MovieContainer container, int32_t width,
                    int32_t height, double framesPerSecond, std::span<const MovieSound> sounds,
                    int threads, std::string& error) = 0;
  virtual bool addFrame(const CurrentPicture& picture, double seconds, std::string& error) = 0;
  virtual bool finish(double endSeconds, std::string& error) = 0;
};

// Raised whenever this interface or the types it passes change: a module from another build
// refuses to make an encoder instead of being called with a layout it does not know.
inline constexpr int kMovieEncoderInterface = 1;

}  // namespace lanternfish

// The module's one exported function: a new encoder, or null where interfaceVersion is not the
// module's own kMovieEncoderInterface.
extern "C" lanternfish::MovieEncoder* LanternfishNewMovieEncoder(int interfaceVersion);
inline constexpr const char* kMovieEncoderFactory = "LanternfishNewMovieEncoder";
