// Pictures a stream carries besides its film, each on its channel: cel animations in "SANM"
// chunks (an "AHDR" header, an "ACCB" control block, then "FRME" frames each holding a "PDAT" and
// an optional "PLUT"), and files joined from the pieces of "JOIN" chunks (a "JHDR" piece, then
// "JDAT" pieces, in stream order on their channel): an IMAG picture, or an "ANIM" file of many
// cels whose every cel is a frame. Read from the whole stream in memory, one picture at a time,
// in stream order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/cel_animation.h"
#include "formats/picture.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

enum class StreamPictureKind : int {
  CelFrame = 0,    // a "SANM" frame
  JoinedImag = 1,  // an IMAG picture joined from its pieces
  JoinedCel = 2,   // a cel of an "ANIM" file joined from its pieces
  JoinedData = 3,  // joined data of another type: no picture
};

// Why a picture the stream holds was not decoded.
enum class StreamPictureResult : int {
  Decoded = 0,
  NoControlBlock = 1,  // a cel frame before any "ACCB" of its channel
  BadCel = 2,          // the frame's chunks do not make a cel that decodes; an "ANIM" of no cel
  Incomplete = 3,      // the pieces of a join fall short of its total size
  BadImag = 4,         // the joined bytes are no IMAG picture that loads
  Oversized = 5,       // the pieces of a join exceed its total size, or it exceeds the stream
  Compressed = 6,      // joined data of a compression type other than 0 (none)
  StrayPiece = 7,      // "JDAT" pieces without the "JHDR" that opens their join
  NotAPicture = 8,     // joined data of a type other than "IMAG" and "ANIM", gathered whole
};

struct StreamPicture {
  StreamPictureKind kind = StreamPictureKind::CelFrame;
  StreamPictureResult result = StreamPictureResult::Decoded;
  uint64_t offset = 0;  // of the "FRME" chunk, or of the "JHDR" (the first stray "JDAT") chunk
  uint32_t time = 0;    // the chunk's presentation time in stream ticks
  uint16_t channel = 0;
  uint32_t duration = 0;     // of a cel frame, as its chunk gives it
  uint32_t dataType = 0;     // of joined data: "IMAG", "ANIM" or another type, as one word
  uint64_t totalSize = 0;    // of joined data, as its "JHDR" gives it
  uint64_t received = 0;     // of joined data, bytes its pieces brought
  uint32_t compression = 0;  // of joined data
};

class StreamPictures {
 public:
  // Only the pictures of the given channel, when one is given.
  explicit StreamPictures(std::span<const uint8_t> stream,
                          std::optional<uint16_t> channel = std::nullopt);

  // Moves to the stream's next picture and decodes it into the picture when it can (see
  // info.result; joined data of another type is reported with NotAPicture); false when the
  // stream holds no further picture.
  bool next(CurrentPicture& picture, StreamPicture& info);

 private:
  // Per channel: the last control block as a "CCB " chunk, and the cel state whose palette a
  // frame without "PLUT" keeps.
  struct Animation {
    std::vector<uint8_t> ccb;
    CelState cel;
  };
  // The join a channel's pieces go to.
  enum class JoinState { Closed, Open, Discarding };
  struct Join {
    JoinState state = JoinState::Closed;
    StreamPicture info;
    std::vector<uint8_t> bytes;
  };
  // A picture found and waiting to be handed out; joined IMAG bytes or a cel of the "ANIM" file
  // joined last are decoded when it is.
  struct Pending {
    StreamPicture info;
    std::vector<uint8_t> imag;
    size_t cel = 0;
  };

  void celFrame(const StreamChunk& chunk, CurrentPicture& picture, StreamPicture& info);
  void joinPiece(const StreamChunk& chunk);
  void piece(Join& join, std::span<const uint8_t> bytes, uint64_t declared);
  void finishJoin(Join& join);
  void report(Join& join, StreamPictureResult result);
  void handOut(Pending& pending, CurrentPicture& picture, StreamPicture& info);

  std::span<const uint8_t> stream_;
  std::optional<uint16_t> channel_;
  ChunkWalk walk_;
  bool walked_ = false;
  std::map<uint16_t, Animation> animations_;
  std::map<uint16_t, Join> joins_;
  std::vector<Pending> pending_;
  size_t nextPending_ = 0;
  // The "ANIM" file joined last, whose cels the pending pictures name.
  std::vector<uint8_t> anim_;
  CelAnimation animFrames_;
  CelState animCel_;
};

// One channel's pictures, in stream order, without their pixels: those that decode, and those
// reported and skipped (joined data of other types among them).
struct PictureChannel {
  uint16_t channel = 0;
  std::vector<StreamPicture> frames;
  std::vector<StreamPicture> skipped;
};

// Every channel that carries pictures, in channel order, with each frame's offset and time;
// each picture is decoded once to know that it decodes.
std::vector<PictureChannel> StreamPictureChannels(std::span<const uint8_t> stream);

// The identifier word of a joined data type as four characters, unprintable bytes as '?'.
std::string DataTypeName(uint32_t type);

}  // namespace lanternfish
