// The media core: a byte source probed once and opened once. A Media knows its kind, describes
// itself as data (what "info" prints, in any form), gives its pictures through a FrameSource and
// its sound as one SoundTrack. It never sees a path: the caller opens the bytes and names them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/big_directory.h"
#include "io/byte_source.h"
#include "io/result.h"
#include "media/frame_source.h"
#include "media/frame_timing.h"
#include "media/probe.h"
#include "sound/sound_track.h"

namespace lanternfish {

class DiscImage;

// A cel's layout, from its header.
struct CelLayout {
  uint32_t depthCode = 0;
  int bitsPerPixel = 0;
  bool packed = false;
  bool coded = false;
  bool leftRightForm = false;  // unpacked 16-bit pixels in row pairs
};

// A disc image's label and tree.
struct DiscDescription {
  bool rawSectors = false;  // 2,352-byte sectors, else 2,048-byte blocks
  std::string volumeName;
  uint32_t labelBlocks = 0;  // the label's own count
  uint64_t imageBlocks = 0;  // the blocks the image file holds
  uint64_t files = 0;
  uint64_t folders = 0;
  std::vector<std::string> problems;  // "path: reason (block N)"
  bool damaged = false;               // something could not be read
};

// An AIFF or AIFF-C file's header.
struct SoundFileDescription {
  bool compressed = false;  // AIFF-C
  std::string coding;       // "16-bit PCM", "8-bit PCM", "SDX2"
  std::string compression;  // "NONE", "twos", "sowt", "SDX2", as stored
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint64_t sampleFrames = 0;
  double seconds = 0;
};

// A stream's sound track, as its header and data chunks describe it.
struct StreamTrackDescription {
  uint16_t channel = 0;
  bool hasHeader = false;  // without one, nothing but the chunk count is known
  uint64_t dataChunks = 0;
  std::string codec;  // "16-bit PCM", "8-bit PCM", "SDX2", "ADP4 (not supported)", ...
  uint32_t rate = 0;
  uint32_t channels = 0;
  double seconds = 0;
  bool clockTrack = false;  // the stream header names its channel as the clock
  bool byDefault = false;   // the track taken when none is chosen
};

// A channel of pictures a stream carries.
struct PictureChannelDescription {
  uint16_t channel = 0;
  uint64_t frames = 0;
  bool celAnimation = false;  // "SANM" frames among them
  bool joinedImag = false;    // IMAG pictures joined from "JOIN" pieces
  bool joinedCels = false;    // cels of a joined "ANIM" file
  double firstSeconds = 0;    // stream clock time of the first and the last frame
  double lastSeconds = 0;
  uint64_t damaged = 0;  // pictures reported and skipped
  // Joined data that is no picture, one line each ("joined ... on channel N, not a picture").
  std::vector<std::string> notPictures;
  // What the walk passed over, in its order: damaged pictures and joined data that is no picture,
  // each with its offset and what it is ("offset 0x1f4: joined IMAG of 40 bytes is incomplete:
  // its pieces bring 24, skipped"; "offset 0x0: joined TEXT of 8 bytes on channel 1, not a
  // picture").
  struct Skipped {
    uint64_t offset = 0;
    bool notAPicture = false;
    std::string text;
  };
  std::vector<Skipped> skipped;
};

// What a stream holds.
struct StreamDescription {
  bool film = false;           // a Cinepak film that opens
  int32_t promisedFrames = 0;  // the film header's frame count
  uint64_t filmFrames = 0;     // whole frame chunks found
  // Where the file ends inside a frame chunk, cutting the film short.
  std::optional<uint64_t> cutFrameOffset;
  // The times of the frame chunks found, whether or not the film opens.
  std::optional<FrameTiming> filmTiming;
  std::vector<StreamTrackDescription> tracks;
  std::vector<PictureChannelDescription> pictureChannels;
  uint64_t brokenBlocks = 0;  // blocks left early for a chunk size no chunk has
  uint64_t firstBrokenOffset = 0;
};

// Everything known about a file once it is opened: what "info" prints, as data.
struct MediaDescription {
  std::string name;  // the display name the caller gave
  uint64_t size = 0;
  MediaKind kind = MediaKind::None;
  // The kind as "info" names it: MediaKindName, or "picture stream" / "sound stream" for a
  // stream that carries pictures or only sound, "cel of an unsupported depth".
  std::string kindText;
  int32_t width = 0;  // of a picture, of a film's first frame, of the first carried picture
  int32_t height = 0;
  std::optional<uint64_t> frames;  // frames of an animation, a film (its header's count) or a
                                   // picture stream (all channels)
  std::optional<double> durationSeconds;  // of the frames, or of the sound when there are none
  // A cel's layout; for a file of cels, the layout of the cel it shows as where one picture is
  // shown (the cel it begins with, or the first cel behind its header), when that one decodes.
  std::optional<CelLayout> cel;
  // How an IMAG picture or banner lays its pixels out: ", 16-bit row pairs" and the like, with
  // " indexing N VDL colour tables" where it has them.
  std::string imagLayout;
  std::optional<uint64_t> bigItems;  // packed files of a BIG archive
  std::optional<DiscDescription> disc;
  std::optional<SoundFileDescription> soundFile;
  std::optional<StreamDescription> stream;
  // A file of a known kind that cannot be shown as such: "a cel of DepthCode 7, which has no
  // pixel format"; empty otherwise.
  std::string problem;
};

// Why Media::Open fails on bytes of no kind the probe knows.
inline constexpr const char* kNoMediaKind = "no 3DO kind";

class Media {
 public:
  // Probes the source and opens it as the first kind that opens. Fails with the reason (and
  // offset) of the first kind the probe named, or "no 3DO kind" when it named none; a source
  // that refuses a read fails with that. failedKind, when given, receives the kind whose failure
  // is returned (None when the probe named none): a cel's or IMAG picture's damage then carries
  // the offset where its data falls short, other failures of those kinds none.
  static Result<Media> Open(std::shared_ptr<const ByteSource> source, std::string name,
                            MediaKind* failedKind = nullptr);
  // The same for a source whose probe bytes (ReadProbeBytes) the caller has read already: nothing
  // is read again, and the media shares those bytes.
  static Result<Media> Open(std::shared_ptr<const ByteSource> source,
                            std::shared_ptr<const std::vector<uint8_t>> probeBytes,
                            std::string name, MediaKind* failedKind = nullptr);

  Media(Media&&) noexcept;
  Media& operator=(Media&&) noexcept;
  ~Media();

  MediaKind kind() const;
  const MediaDescription& description() const;
  const std::string& name() const;

  // The file's bytes in memory; empty for a disc image or a BIG archive, which stay in their
  // source and are read on demand.
  std::span<const uint8_t> bytes() const;
  const std::shared_ptr<const ByteSource>& source() const;
  // A disc image's tree; null for other kinds.
  std::shared_ptr<const DiscImage> disc() const;
  // A BIG archive's directory, the directory item first; empty for other kinds.
  const std::vector<BigItem>& bigItems() const;

  // True when frames() gives pictures: a single picture, a file of cels, a film, or a stream's
  // carried pictures.
  bool hasFrames() const;
  // A fresh walk over the frames: of a film; else of the carried pictures of the given channel
  // (the first channel that carries a picture when none is given); else of the cels or the one
  // picture.
  Result<std::unique_ptr<FrameSource>> frames(std::optional<uint16_t> channel = std::nullopt) const;

  // True when sound() may give sound: an AIFF or AIFF-C file, or a stream with sound tracks.
  bool hasSound() const;
  // The decoded sound: a sound file's samples; a stream's track of the given channel, or its
  // default track (its clock track when that has sound data). Fails with the reason when there is
  // none or it cannot be decoded. Decoded once, then shared.
  Result<std::shared_ptr<const SoundTrack>> sound(
      std::optional<uint32_t> channel = std::nullopt) const;

 private:
  struct Impl;
  explicit Media(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lanternfish
