// Stream files: the chunk walk to the film header and from frame to frame, decoding each frame's
// Cinepak data into the CurrentPicture.
#pragma once

#include <cstdint>
#include <string>

#include "formats/picture.h"

namespace lanternfish {

enum class OpenStreamCode : int {
  Ok = 0,
  CannotOpen = 1,
  NotAStream = 2,
  NoFilmHeader = 4,
  NotAFilmHeader = 5,
  UnknownCompression = 6,
  FirstFrameFailed = 7,
};

// Other values than these carry the Cinepak decoder's non-zero result.
enum class NextFrameCode : int {
  Ok = 0,
  NotOpen = 1,
  NoFilmChunk = 2,
  ChunkTooLarge = 3,
  NotAFrame = 4,
};

struct CinepakDecoder;

// The open stream between frames; one instance, reset by CloseStream.
struct StreamState {
  bool open = false;
  // (the stream walk adds the open file, positions, length and its decoder here)
  int32_t frameCount = 100;   // from the film header
  int32_t framesPlayed = 0;   // frames shown since playing started
  bool playing = false;       // set by "->", cleared by "X"
  int32_t delay = 0;          // remaining ticks of the shown frame
};

OpenStreamCode OpenStream(StreamState& stream, CurrentPicture& picture, const std::string& path);
NextFrameCode NextFrame(StreamState& stream, CurrentPicture& picture);
void CloseStream(StreamState& stream);

}  // namespace lanternfish
