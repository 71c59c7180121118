// "info FILE...": what each file is recognised as, its size and layout, the pictures and sound a
// stream carries, and, with --verbose, the loaders' result codes.
#include "cli/info_command.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "cli/disc_commands.h"
#include "cli/json.h"
#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "io/byte_reader.h"
#include "locate/read_file.h"
#include "locate/source_path.h"
#include "media/frame_timing.h"
#include "media/media.h"
#include "media/reasons.h"
#include "show/show_file.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

// Prints the sound tracks, the frame timing and the damage of a stream (into json when given).
void PrintStreamMedia(const StreamDescription& stream, JsonObject* json) {
  std::vector<JsonObject> tracks;
  for (const StreamTrackDescription& track : stream.tracks) {
    if (json != nullptr) {
      JsonObject& entry = tracks.emplace_back();
      entry.add("channel", uint32_t{track.channel});
      if (track.hasHeader) {
        entry.add("coding", track.codec)
            .add("rate", track.rate)
            .add("channels", track.channels)
            .add("duration", track.seconds);
      }
      entry.add("clock", track.clockTrack).add("default", track.byDefault);
      continue;
    }
    std::printf("  sound track %u: ", track.channel);
    if (!track.hasHeader) {
      std::printf("no sound header, %s\n",
                  Plural(static_cast<long long>(track.dataChunks), "chunk", "chunks").c_str());
      continue;
    }
    std::printf("%s, %u Hz, %s, %.3f s", track.codec.c_str(), track.rate,
                Plural(track.channels, "channel", "channels").c_str(), track.seconds);
    if (track.clockTrack) std::printf(", the clock track");
    if (track.byDefault) std::printf(", taken by default");
    std::printf("\n");
  }
  if (json != nullptr && !tracks.empty()) json->add("tracks", tracks);
  if (stream.filmTiming) {
    const FrameTiming& timing = *stream.filmTiming;
    const double last = timing.seconds(timing.ticks.size() - 1) - timing.seconds(0);
    if (json != nullptr) {
      json->add("frame_rate", timing.framesPerSecond)
          .add("duration", last + 1.0 / timing.framesPerSecond);
    } else {
      std::printf("  video timing: %s from %.3f s, %.3f frames per second %s, %.3f s\n",
                  Plural(static_cast<long long>(timing.ticks.size()), "frame", "frames").c_str(),
                  timing.seconds(0), timing.framesPerSecond,
                  timing.source == FrameTimingSource::ChunkTimes ? "from the frame times"
                                                                 : "from the film header",
                  last + 1.0 / timing.framesPerSecond);
    }
  }
  if (stream.brokenBlocks > 0) {
    if (json != nullptr) {
      json->add("damaged_blocks", stream.brokenBlocks)
          .add("first_damage_offset", stream.firstBrokenOffset);
    } else {
      std::printf(
          "  %s in damaged chunks, the first at 0x%llx\n",
          (Plural(static_cast<long long>(stream.brokenBlocks), "block ends", "blocks end")).c_str(),
          static_cast<unsigned long long>(stream.firstBrokenOffset));
    }
  }
}

// A line per channel of pictures a stream carries, and one per joined item that is no picture.
void PrintPictureChannels(const StreamDescription& stream) {
  for (const PictureChannelDescription& channel : stream.pictureChannels) {
    std::string kinds;
    const auto addKind = [&kinds](bool has, const char* name) {
      if (has) kinds += (kinds.empty() ? " (" : ", ") + std::string(name);
    };
    addKind(channel.celAnimation, "cel animation");
    addKind(channel.joinedImag, "joined IMAG pictures");
    addKind(channel.joinedCels, "joined cels");
    std::printf("  picture channel %u: %s%s", channel.channel,
                Plural(static_cast<long long>(channel.frames), "frame", "frames").c_str(),
                kinds.empty() ? "" : (kinds + ")").c_str());
    if (channel.frames > 0) {
      std::printf(", from %.3f s to %.3f s", channel.firstSeconds, channel.lastSeconds);
    }
    if (channel.damaged > 0) {
      std::printf(", %llu damaged, skipped", static_cast<unsigned long long>(channel.damaged));
    }
    std::printf("\n");
    for (const std::string& line : channel.notPictures) std::printf("  %s\n", line.c_str());
  }
}

// "  loader codes: ...": what the viewer's loaders, tried in their order, say of the file opened
// already.
void PrintLoaderCodes(std::shared_ptr<const ByteSource> source) {
  ViewerState viewer;
  const ShowResult shown = ShowSource(viewer, std::move(source));
  CloseStream(viewer.stream);
  std::printf("  loader codes: %s\n", LoaderCodes(shown).c_str());
}

// Prints what an AIFF or AIFF-C file holds (into json when given).
void PrintSoundFile(const SoundFileDescription& sound, JsonObject* json) {
  if (json != nullptr) {
    json->add("coding", sound.coding)
        .add("rate", sound.rate)
        .add("channels", sound.channels)
        .add("sample_frames", sound.sampleFrames)
        .add("duration", sound.seconds);
    return;
  }
  std::printf(
      "  %s sound file: %s, %u Hz, %s, %s, %.3f s\n", sound.compressed ? "AIFF-C" : "AIFF",
      sound.coding.c_str(), sound.rate, Plural(sound.channels, "channel", "channels").c_str(),
      Plural(static_cast<long long>(sound.sampleFrames), "sample frame", "sample frames").c_str(),
      sound.seconds);
}

}  // namespace

std::string StreamCode(OpenStreamCode code) {
  return "OpenStream " + std::to_string(static_cast<int>(code)) + " (" + OpenStreamReason(code) +
         ")";
}

std::string LoaderCodes(const ShowResult& shown) {
  std::string codes = "LoadCel " + std::to_string(static_cast<int>(shown.celCode)) + " (" +
                      CelReason(shown.celCode) + ")";
  if (shown.celCode == CelResult::Loaded && !shown.celUnsupportedDepth) {
    codes += ", DecodeCel " + std::to_string(static_cast<int>(shown.decodeCode));
  }
  if (shown.imagTried) {
    codes += ", LoadImag " + std::to_string(static_cast<int>(shown.imagCode)) + " (" +
             ImagReason(shown.imagCode) + ")";
  }
  if (shown.streamTried) codes += ", " + StreamCode(shown.streamCode);
  return codes;
}

std::string DamageNote(const ViewerState& viewer, const ShowResult& shown) {
  const std::string tooLong = "longer than " + std::to_string(kMaxPictureFileLength) + " bytes";
  if (shown.celCode == CelResult::TooLong) return tooLong;
  if (shown.celUnsupportedDepth) {
    return "a cel of DepthCode " + std::to_string(viewer.cel.depthCode()) +
           ", which has no pixel format";
  }
  if (shown.celCode == CelResult::BadSize) return CelDamageText(viewer.cel);
  return {};
}

namespace {

// How info shows a file: the words the viewer's loaders gave for what they show (a file of cels
// shows as the cel it begins with; a BIG archive, a sound file and a file no loader shows as
// "nothing"), and whether a picture's size and a cel's layout follow.
struct InfoView {
  std::string word;
  bool pictureSize = false;
  long long frames = -1;  // ", N frames" after the kind; none when negative
  std::string framesNote;
  const char* jsonKind = "other";
};

InfoView ViewOf(const MediaDescription& description) {
  InfoView view;
  view.word = "nothing";
  view.jsonKind = MediaKindName(description.kind);
  const std::optional<StreamDescription>& stream = description.stream;
  switch (description.kind) {
    case MediaKind::Cel:
      view.word = description.kindText;
      view.pictureSize = true;
      if (!description.problem.empty()) view.jsonKind = "cel";
      break;
    case MediaKind::Imag:
    case MediaKind::Banner:
      view.word = description.kindText;
      view.pictureSize = true;
      break;
    case MediaKind::CelAnimation: {
      const uint64_t frames = description.frames.value_or(0);
      if (description.cel) {
        view.word = "cel";
        view.pictureSize = true;
      }
      // A single cel is a picture, not an animation of one frame.
      if (frames >= 2) {
        view.frames = static_cast<long long>(frames);
        view.framesNote = ", " + Plural(view.frames, "frame", "frames");
      } else {
        view.jsonKind = description.cel ? "cel" : "other";
      }
      break;
    }
    case MediaKind::Stream:
      view.jsonKind = "stream";
      if (stream->film) {
        view.word = "stream";
        view.pictureSize = true;
        view.frames = stream->promisedFrames;
        view.framesNote = ", " + Plural(stream->promisedFrames, "frame", "frames");
      } else if (description.kindText != "stream") {
        // A picture stream or a sound stream; frames without a film that opens show nothing.
        view.word = description.kindText;
      }
      if (!stream->film && !stream->pictureChannels.empty()) {
        view.frames = static_cast<long long>(description.frames.value_or(0));
        view.framesNote = ", " + Plural(view.frames, "frame", "frames");
        if (stream->pictureChannels.size() > 1) {
          view.framesNote += " on " + std::to_string(stream->pictureChannels.size()) + " channels";
        }
      }
      break;
    case MediaKind::None:
    case MediaKind::DiscImage:
    case MediaKind::BigArchive:
    case MediaKind::SoundFile:
      break;
  }
  return view;
}

// Describes a file that opened as a media file; false when it is known as its kind but cannot be
// shown (a cel of a depth with no pixel format).
bool PrintMedia(const Media& media, const std::string& path, bool verbose, JsonObject* json) {
  const MediaDescription& description = media.description();
  const InfoView view = ViewOf(description);
  const std::optional<CelLayout>& cel = description.cel;
  if (json != nullptr) {
    json->add("size", description.size).add("kind", view.jsonKind);
    if (view.pictureSize) json->add("width", description.width).add("height", description.height);
    if (cel && view.pictureSize) {
      json->add("bits_per_pixel", cel->bitsPerPixel)
          .add("packed", cel->packed)
          .add("coded", cel->coded);
    }
    if (view.frames >= 0) json->add("frames", view.frames);
    if (description.bigItems) json->add("items", *description.bigItems);
    if (description.stream) PrintStreamMedia(*description.stream, json);
    if (description.soundFile) PrintSoundFile(*description.soundFile, json);
    if (!description.problem.empty()) json->add("error", description.problem);
    return description.problem.empty();
  }
  std::printf("%s: %s, %s", path.c_str(),
              Plural(static_cast<long long>(description.size), "byte", "bytes").c_str(),
              view.word.c_str());
  if (view.pictureSize) std::printf(" %d x %d", description.width, description.height);
  if (cel && view.pictureSize) {
    std::printf(", DepthCode %u (%d bits per pixel), %s, %s%s", cel->depthCode, cel->bitsPerPixel,
                cel->packed ? "packed" : "unpacked", cel->coded ? "coded" : "uncoded",
                cel->leftRightForm ? ", left/right form (rows in pairs)" : "");
  }
  std::printf("%s%s", description.imagLayout.c_str(), view.framesNote.c_str());
  if (description.bigItems) {
    std::printf(", BIG archive of %s",
                Plural(static_cast<long long>(*description.bigItems), "packed file", "packed files")
                    .c_str());
  }
  std::printf("\n");
  if (verbose) {
    // The loaders take the bytes the media holds already; a container's stay in its file.
    PrintLoaderCodes(media.bytes().empty()
                         ? media.source()
                         : std::shared_ptr<const ByteSource>(MemorySource(media.bytes())));
  }
  if (description.stream) {
    PrintPictureChannels(*description.stream);
    PrintStreamMedia(*description.stream, nullptr);
  }
  if (description.soundFile) PrintSoundFile(*description.soundFile, nullptr);
  // Standard output says what the file is; standard error that info could make nothing of it.
  if (!description.problem.empty()) ReportFailure(path, description.problem);
  return description.problem.empty();
}

// Describes a file that did not open as any kind: "nothing", with the damage of a cel or IMAG
// picture and what an AIFF file's header says is wrong.
void PrintUnknown(const std::shared_ptr<const ByteSource>& source, const Failure& failure,
                  MediaKind failedKind, const std::string& path, bool verbose, JsonObject* json) {
  const bool picture = failedKind == MediaKind::Cel || failedKind == MediaKind::Imag ||
                       failedKind == MediaKind::Banner;
  // A damaged picture, or a file of cels none of which decodes.
  const std::string damage = (picture && failure.offset) || failedKind == MediaKind::CelAnimation
                                 ? failure.reason
                                 : std::string();
  // A disc label whose root cannot be read is named as list and extract name it.
  const std::string why = failedKind == MediaKind::DiscImage ? failure.reason
                          : damage.empty()                   ? "no loader accepts it"
                                                             : damage;
  if (json != nullptr) {
    json->add("size", source->size()).add("kind", "other");
    if (failedKind == MediaKind::SoundFile) json->add("error", failure.reason);
    json->add("error", why);
    return;
  }
  std::printf("%s: %s, nothing\n", path.c_str(),
              Plural(static_cast<long long>(source->size()), "byte", "bytes").c_str());
  if (verbose) PrintLoaderCodes(source);
  if (!damage.empty()) std::printf("  %s\n", damage.c_str());
  if (failedKind == MediaKind::SoundFile) {
    uint8_t head[12] = {};
    const bool compressed =
        source->size() >= sizeof head && source->read(0, head) && ByteReader(head).tagAt(8, "AIFC");
    std::printf("  %s sound file: %s\n", compressed ? "AIFF-C" : "AIFF", failure.reason.c_str());
  }
  ReportFailure(path, why);
}

bool Info(const std::string& path, bool verbose, JsonObject* json) {
  Result<std::unique_ptr<ByteSource>> opened = OpenSource(path);
  if (!opened) {
    if (json != nullptr) json->add("error", "cannot open: " + opened.reason());
    ReportFailure(path, "cannot open: " + opened.reason());
    return false;
  }
  const std::shared_ptr<const ByteSource> source = std::move(*opened);
  MediaKind failedKind = MediaKind::None;
  const Result<Media> media = Media::Open(source, path, &failedKind);
  if (!media) {
    PrintUnknown(source, media.failure(), failedKind, path, verbose, json);
    return false;
  }
  if (media->kind() == MediaKind::DiscImage) {
    return PrintDiscInfo(path, *media->description().disc, media->description().size, json);
  }
  return PrintMedia(*media, path, verbose, json);
}

}  // namespace

int InfoAll(const std::vector<std::string>& paths, bool verbose, bool json) {
  bool failed = false;
  std::vector<JsonObject> objects;
  for (const std::string& path : paths) {
    JsonObject* object = nullptr;
    if (json) {
      object = &objects.emplace_back();
      object->add("path", path);
    }
    if (!Info(path, verbose, object)) failed = true;
  }
  if (json) std::fputs(JsonLines(objects).c_str(), stdout);
  return failed ? 1 : 0;
}

}  // namespace lanternfish
