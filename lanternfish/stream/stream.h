// Stream files: the chunk walk to the film header and from frame to frame, decoding each frame's
// Cinepak data into the CurrentPicture. The stream's byte source stays open between frames.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/picture.h"
#include "io/byte_source.h"
#include "stream/cinepak.h"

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

// Values above these carry the Cinepak decoder's non-zero result (which shares 2 to 4 with the
// walk's own codes).
enum class NextFrameCode : int {
  Ok = 0,
  NotOpen = 1,
  NoFilmChunk = 2,
  ChunkTooLarge = 3,
  NotAFrame = 4,
  StripHeaderPastEnd = 5,  // from the decoder
  StripOutsideFrame = 8,   // from the decoder
};

// Frame sides above this are not allocated; a header that asks for more is not used.
constexpr int32_t kMaxFrameSide = 4096;
// Film chunks above this size are not read.
constexpr uint32_t kFilmChunkLimit = 1000000;
// The playback timer ticks every 10 ms.
constexpr uint64_t kTimerTicksPerSecond = 100;

// The open stream between frames; one instance, reset by CloseStream.
struct StreamState {
  bool open = false;
  std::shared_ptr<const ByteSource> source;  // the stream's bytes, wherever they lie
  uint64_t firstPosition = 0;     // where the walk starts again after the end of the file
  uint64_t currentPosition = 0;   // the chunk handled last
  uint64_t length = 0;            // of the file
  int32_t frameCount = 100;       // from the film header
  int32_t framesPlayed = 0;       // frames shown since playing started
  bool playing = false;           // set by "->", cleared by "X"
  int32_t delay = 0;              // remaining ticks of the shown frame
  uint32_t presentationTime = 0;  // of the frame decoded last, in stream ticks
  // Of the frame the walk meets next, when a frame chunk follows before the end of the file.
  std::optional<uint32_t> nextPresentationTime;
  std::unique_ptr<CinepakDecoder> decoder;
  std::vector<uint8_t> chunk;  // the film chunk being decoded, kept to be reused
};

// Timer ticks a decoded frame stays on screen. When the next frame's presentation time lies after
// this one's, the time between them, rounded to whole ticks and at least 1; otherwise the frame's
// duration, which counts timer ticks.
int32_t FrameDelayTicks(uint32_t duration, uint32_t presentationTime,
                        std::optional<uint32_t> nextPresentationTime);

// True when the first chunk is one a stream begins with: a control, filler, join, sound, cel
// animation or film chunk, or a bare film header (the first four bytes are enough).
bool StartsLikeStream(std::span<const uint8_t> start);

// Opens the stream whose bytes the source holds; a null source is a file that could not be opened
// (CannotOpen).
OpenStreamCode OpenStream(StreamState& stream, CurrentPicture& picture,
                          std::shared_ptr<const ByteSource> source);
NextFrameCode NextFrame(StreamState& stream, CurrentPicture& picture);
void CloseStream(StreamState& stream);

}  // namespace lanternfish
