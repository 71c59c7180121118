// Pieces the frames, audio and video commands share: the input opened once as media, the choice of
// sound tracks, their decoding with the reasons on stderr.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/report.h"
#include "formats/picture.h"
#include "media/limits.h"
#include "media/media.h"
#include "stream/sound.h"
#include "stream/stream_timing.h"

namespace lanternfish {

// Streams are read whole; longer files are refused.
constexpr uint64_t kMaxStreamFileLength = kMaxMediaFileLength;

// Which sound tracks a command takes: the default one, the one of a channel, or all.
struct TrackChoice {
  bool all = false;
  bool byChannel = false;
  uint32_t channel = 0;
};

// An input file opened and probed once: its Media, or why it is none.
struct OpenedMedia {
  std::string path;
  std::shared_ptr<const ByteSource> source;  // the opened file, null when it cannot be opened
  std::optional<Media> media;
  bool unreadable = false;                 // the file could not be opened or read: failure says why
  Failure failure;                         // why it opened as no kind
  MediaKind failedKind = MediaKind::None;  // the kind it failed as
};
OpenedMedia OpenMediaFile(const std::string& path);
// The same for a file opened already, named by its path; with its probe bytes when the caller has
// read them already (ReadProbeBytes), which are then not read again.
OpenedMedia OpenMediaOf(std::shared_ptr<const ByteSource> source, const std::string& path,
                        std::shared_ptr<const std::vector<uint8_t>> probeBytes = nullptr);

// Decodes the chosen tracks of the media. Each failure and warning goes to report; false when a
// chosen track could not be decoded or none exists.
bool DecodeChosenTracks(const Media& media, const TrackChoice& choice,
                        std::vector<std::shared_ptr<const SoundTrack>>& sounds, Report& report);

}  // namespace lanternfish
