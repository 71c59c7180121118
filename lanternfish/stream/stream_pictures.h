// Pictures a stream carries besides its film: cel animations in "SANM" chunks (an "AHDR" header,
// an "ACCB" control block, then "FRME" frames each holding a "PDAT" and an optional "PLUT"), and
// IMAG pictures cut into "JOIN" chunks (a "JHDR" header, then "JDAT" pieces). Read from the whole
// stream in memory, one picture at a time, in stream order.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "formats/cel.h"
#include "formats/picture.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

enum class StreamPictureKind : int { CelFrame = 0, JoinedImag = 1 };

// Why a picture the stream holds was not decoded.
enum class StreamPictureResult : int {
  Decoded = 0,
  NoControlBlock = 1,  // a cel frame before any "ACCB" of its channel
  BadCel = 2,          // the frame's chunks do not make a cel that decodes
  Incomplete = 3,      // pieces of a joined picture are missing
  BadImag = 4,         // the joined bytes are no IMAG picture that loads
};

struct StreamPicture {
  StreamPictureKind kind = StreamPictureKind::CelFrame;
  StreamPictureResult result = StreamPictureResult::Decoded;
  uint64_t offset = 0;  // of the "FRME" chunk, or of the "JHDR" chunk
  uint32_t time = 0;    // the chunk's presentation time in stream ticks
  uint16_t channel = 0;
  uint32_t duration = 0;  // of a cel frame, as its chunk gives it
};

class StreamPictures {
 public:
  explicit StreamPictures(std::span<const uint8_t> stream);

  // Moves to the stream's next picture and decodes it into the picture when it can (see
  // info.result); false when the stream holds no further picture.
  bool next(CurrentPicture& picture, StreamPicture& info);

 private:
  // Per channel: the last control block as a "CCB " chunk, and the cel state whose palette a
  // frame without "PLUT" keeps.
  struct Animation {
    std::vector<uint8_t> ccb;
    CelState cel;
  };
  // A picture being joined from its pieces.
  struct Join {
    bool open = false;
    uint64_t offset = 0;
    uint32_t time = 0;
    uint16_t channel = 0;
    std::vector<uint8_t> bytes;  // as long as the header's total size
    uint64_t received = 0;       // bytes the pieces brought so far
  };

  void celFrame(const StreamChunk& chunk, CurrentPicture& picture, StreamPicture& info);
  void finishJoin(CurrentPicture& picture, StreamPicture& info);

  std::span<const uint8_t> stream_;
  ChunkWalk walk_;
  // A chunk met while a joined picture was still open: handled by the next call.
  bool held_ = false;
  StreamChunk heldChunk_;
  std::map<uint16_t, Animation> animations_;
  Join join_;
};

// The pictures a stream holds ("FRME" chunks of "SANM" and "JHDR" chunks of "JOIN"), without
// decoding them.
size_t CountStreamPictures(std::span<const uint8_t> stream);

}  // namespace lanternfish
