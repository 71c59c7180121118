/*
 * Opens an input once and probes it as media, keeping either the Media or the reason it is none,
 * and decodes the sound tracks a TrackChoice picks. OpenMediaFile opens the source and passes it
 * to OpenMediaOf, whose OpenedMedia later commands read through media, unreadable, failure and
 * failedKind. DecodeChosenTracks sends every failure and warning to the Report and collects the
 * tracks that decode.
 */
#include "cli/media_common.h"

#include <cstdio>

#include "locate/source_path.h"
#include "stream/stream.h"

namespace lanternfish {

OpenedMedia OpenMediaFile(const std::string& path) {
  Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  // A source that cannot be opened is marked unreadable with a null source, so callers report the
  // reason without probing anything.
  if (!source) {
    OpenedMedia opened;
    opened.path = path;
    opened.unreadable = true;
    opened.failure = Fail("cannot open: " + source.reason());
    return opened;
  }
  return OpenMediaOf(std::move(*source), path);
}

OpenedMedia OpenMediaOf(std::shared_ptr<const ByteSource> source, const std::string& path,
                        std::shared_ptr<const std::vector<uint8_t>> probeBytes) {
  OpenedMedia opened;
  opened.path = path;
  opened.source = std::move(source);
  // Bytes the caller already read go to the overload that takes them, so they are not read again.
  Result<Media> media =
      probeBytes ? Media::Open(opened.source, std::move(probeBytes), path, &opened.failedKind)
                 : Media::Open(opened.source, path, &opened.failedKind);
  if (media) {
    opened.media = std::move(*media);
  } else {
    // The failure is kept even when the file is not unreadable, so callers can still tell the kind
    // it failed as.
    opened.failure = media.failure();
    // A read the file refused is no question of kind.
    opened.unreadable =
        opened.failedKind == MediaKind::None && opened.failure.reason != kNoMediaKind;
  }
  return opened;
}

bool DecodeChosenTracks(const Media& media, const TrackChoice& choice,
                        std::vector<std::shared_ptr<const SoundTrack>>& sounds, Report& report) {
  const std::string& path = media.name();
  std::vector<std::optional<uint32_t>> chosen;
  if (!media.hasSound()) {
    // With byChannel set and channel 3, the message is "no sound track 3"; with all set it is only
    // "no sound track".
    return report.failure(path, choice.byChannel && !choice.all
                                    ? "no sound track " + std::to_string(choice.channel)
                                    : std::string("no sound track")) == 0;
  }
  // When all is asked but the media has no stream description, the choice falls through to the
  // channel or the default track.
  if (choice.all && media.description().stream) {
    for (const StreamTrackDescription& track : media.description().stream->tracks) {
      chosen.emplace_back(track.channel);
    }
  } else if (choice.byChannel) {
    chosen.emplace_back(choice.channel);
  } else {
    // An empty optional asks media.sound for its default track.
    chosen.emplace_back();
  }
  bool ok = true;
  for (const std::optional<uint32_t>& channel : chosen) {
    const Result<std::shared_ptr<const SoundTrack>> sound = media.sound(channel);
    if (!sound) {
      report.failure(path, sound.reason());
      ok = false;
      // A track that fails does not stop the others; only the result turns false.
      continue;
    }
    // Warnings are told as failures but leave ok true.
    for (const std::string& warning : (*sound)->warnings) report.failure(path, warning);
    sounds.push_back(*sound);
  }
  return ok;
}

}  // namespace lanternfish
