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
#include "cli/picture_frames.h"
#include "locate/read_file.h"
#include "locate/source_path.h"
#include "media/frame_timing.h"
#include "media/reasons.h"
#include "show/show_file.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

// Prints the sound tracks and the frame timing of a stream file (into json when given); false
// when it holds neither.
bool PrintStreamMedia(const std::string& path, JsonObject* json) {
  if (!FileStartsLikeStream(path)) return false;
  const Result<FileImage> imageRead = ReadFileImage(path, kMaxStreamFileLength);
  if (!imageRead) return false;
  const FileImage& image = *imageRead;
  const StreamContents contents = FindStreamContents(image.file());
  const StreamSoundChannel* chosen = contents.defaultTrack();
  std::vector<JsonObject> tracks;
  for (const StreamSoundChannel& track : contents.tracks) {
    const double seconds =
        track.sampleRate == 0 ? 0.0 : static_cast<double>(track.sampleFrames()) / track.sampleRate;
    const bool clock = contents.hasStreamHeader && contents.clockChannel == track.channel;
    if (json != nullptr) {
      JsonObject& entry = tracks.emplace_back();
      entry.add("channel", uint32_t{track.channel});
      if (track.hasHeader) {
        entry.add("coding", StreamCodecName(track))
            .add("rate", track.sampleRate)
            .add("channels", track.channels)
            .add("duration", seconds);
      }
      entry.add("clock", clock).add("default", &track == chosen);
      continue;
    }
    std::printf("  sound track %u: ", track.channel);
    if (!track.hasHeader) {
      std::printf("no sound header, %s\n",
                  Plural(static_cast<long long>(track.dataChunks), "chunk", "chunks").c_str());
      continue;
    }
    std::printf("%s, %u Hz, %s, %.3f s", StreamCodecName(track), track.sampleRate,
                Plural(track.channels, "channel", "channels").c_str(), seconds);
    if (clock) std::printf(", the clock track");
    if (&track == chosen) std::printf(", taken by default");
    std::printf("\n");
  }
  if (json != nullptr && !tracks.empty()) json->add("tracks", tracks);
  if (!contents.frames.empty()) {
    const FrameTiming timing = FilmTiming(contents);
    const double last = timing.seconds(timing.ticks.size() - 1) - timing.seconds(0);
    if (json != nullptr) {
      json->add("frame_rate", timing.framesPerSecond)
          .add("duration", last + 1.0 / timing.framesPerSecond);
    } else {
      std::printf("  video timing: %s from %.3f s, %.3f frames per second %s, %.3f s\n",
                  Plural(static_cast<long long>(contents.frames.size()), "frame", "frames").c_str(),
                  timing.seconds(0), timing.framesPerSecond,
                  timing.source == FrameTimingSource::ChunkTimes ? "from the frame times"
                                                                 : "from the film header",
                  last + 1.0 / timing.framesPerSecond);
    }
  }
  if (contents.brokenBlocks > 0) {
    if (json != nullptr) {
      json->add("damaged_blocks", contents.brokenBlocks)
          .add("first_damage_offset", contents.firstBrokenOffset);
    } else {
      std::printf(
          "  %s in damaged chunks, the first at 0x%llx\n",
          (Plural(static_cast<long long>(contents.brokenBlocks), "block ends", "blocks end"))
              .c_str(),
          static_cast<unsigned long long>(contents.firstBrokenOffset));
    }
  }
  return !contents.tracks.empty();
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

std::string DamageNote(const ViewerState& viewer, const ShowResult& shown,
                       const std::string& path) {
  const std::string tooLong = "longer than " + std::to_string(kMaxPictureFileLength) + " bytes";
  if (shown.celCode == CelResult::TooLong) return tooLong;
  if (shown.celUnsupportedDepth) {
    return "a cel of DepthCode " + std::to_string(viewer.cel.depthCode()) +
           ", which has no pixel format";
  }
  if (shown.celCode == CelResult::BadSize) return CelDamageText(viewer.cel);
  if (!shown.imagTried || shown.imagCode != ImagResult::BadSize) return {};
  CurrentPicture picture;
  ImagDetails details;
  const Result<FileImage> image = ReadFileImage(path, kMaxPictureFileLength);
  if (!image) return {};
  LoadImagBytes(picture, image->file(), &details);
  return ImagDamageText(details, picture);
}

namespace {

// The kind of a file as info's JSON names it: the words dump's index uses.
const char* JsonKind(const ShowResult& shown, const FramesOutline& outline, bool archive,
                     bool soundFile) {
  if (shown.celUnsupportedDepth) return "cel";
  if (shown.shown()) return outline.note.empty() ? ShownKindName(shown.kind) : "cel animation";
  if (!outline.kind.empty()) return "stream";
  if (!outline.note.empty()) return "cel animation";
  if (archive) return "BIG archive";
  if (soundFile) return "sound file";
  return "other";
}

bool Info(ViewerState& viewer, const std::string& path, bool verbose, JsonObject* json) {
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) {
    if (json != nullptr) json->add("error", "cannot open: " + source.reason());
    ReportFailure(path, "cannot open: " + source.reason());
    return false;
  }
  const uint64_t length = (*source)->size();
  ResetBigArchive(viewer.archive);
  ProbeBigArchive(viewer.archive, path);
  const ShowResult shown = ShowFile(viewer, path);
  const CurrentPicture& picture = viewer.picture;

  // Files of many cels, and streams of pictures or sound that no loader shows.
  const FramesOutline outline = OutlineFrames(path, shown.kind == ShownKind::Stream);
  const bool pictureSize = shown.shown() || shown.celUnsupportedDepth;
  const CelState& cel = viewer.cel;
  if (json != nullptr) {
    json->add("size", length);
    JsonObject details;
    const bool hasSound = PrintStreamMedia(path, &details) || PrintSoundFile(path, &details);
    json->add("kind", JsonKind(shown, outline, viewer.archive.ready, details.has("coding")));
    if (pictureSize) json->add("width", picture.width).add("height", picture.height);
    if (shown.kind == ShownKind::Cel || shown.celUnsupportedDepth) {
      json->add("bits_per_pixel", CelBitsPerPixel(cel.depthCode()))
          .add("packed", cel.packed())
          .add("coded", !cel.uncoded());
    }
    if (shown.kind == ShownKind::Stream) {
      json->add("frames", static_cast<long long>(viewer.stream.frameCount));
    } else if (!outline.note.empty()) {
      json->add("frames", outline.frames);
    }
    if (viewer.archive.ready) {
      json->add("items", static_cast<uint64_t>(viewer.archive.items.Count() - 1));
    }
    json->merge(details);
    CloseStream(viewer.stream);
    const bool known = shown.shown() || viewer.archive.ready || hasSound || outline.any();
    if (!known) {
      const std::string damage = DamageNote(viewer, shown, path);
      json->add("error", damage.empty() ? "no loader accepts it" : damage);
    }
    return known;
  }
  std::printf("%s: %s, %s", path.c_str(),
              Plural(static_cast<long long>(length), "byte", "bytes").c_str(),
              shown.celUnsupportedDepth                 ? "cel of an unsupported depth"
              : !shown.shown() && !outline.kind.empty() ? outline.kind.c_str()
                                                        : ShownKindName(shown.kind));
  if (pictureSize) std::printf(" %d x %d", picture.width, picture.height);
  if (shown.kind == ShownKind::Cel || shown.celUnsupportedDepth) {
    std::printf(", DepthCode %u (%d bits per pixel), %s, %s%s", cel.depthCode(),
                CelBitsPerPixel(cel.depthCode()), cel.packed() ? "packed" : "unpacked",
                cel.uncoded() ? "uncoded" : "coded",
                cel.leftRightForm() ? ", left/right form (rows in pairs)" : "");
  }
  if (shown.kind == ShownKind::Imag || shown.kind == ShownKind::Banner) {
    std::printf("%s", ImagLayoutNote(path).c_str());
  }
  if (shown.kind == ShownKind::Stream) {
    std::printf(", %s", Plural(viewer.stream.frameCount, "frame", "frames").c_str());
  }
  std::printf("%s", outline.note.c_str());
  if (viewer.archive.ready) {
    std::printf(", BIG archive of %s",
                Plural(static_cast<long long>(viewer.archive.items.Count() - 1), "packed file",
                       "packed files")
                    .c_str());
  }
  std::printf("\n");
  if (verbose) std::printf("  loader codes: %s\n", LoaderCodes(shown).c_str());
  std::string damage;
  if (!shown.shown() && !shown.celUnsupportedDepth) {
    damage = DamageNote(viewer, shown, path);
    if (!damage.empty()) std::printf("  %s\n", damage.c_str());
  }
  std::fputs(outline.lines.c_str(), stdout);
  CloseStream(viewer.stream);
  const bool hasSound = PrintStreamMedia(path, nullptr) || PrintSoundFile(path, nullptr);
  const bool known = shown.shown() || viewer.archive.ready || hasSound || outline.any();
  // Standard output says what the file is; standard error that info could make nothing of it.
  if (!known) ReportFailure(path, damage.empty() ? "no loader accepts it" : damage);
  return known;
}

}  // namespace

int InfoAll(const std::vector<std::string>& paths, bool verbose, bool json) {
  ViewerState viewer;
  bool failed = false;
  std::vector<JsonObject> objects;
  for (const std::string& path : paths) {
    JsonObject* object = nullptr;
    if (json) {
      object = &objects.emplace_back();
      object->add("path", path);
    }
    bool discOk = true;
    if (PrintDiscInfo(path, discOk, object)) {
      if (!discOk) failed = true;
      continue;
    }
    if (!Info(viewer, path, verbose, object)) failed = true;
  }
  if (json) std::fputs(JsonLines(objects).c_str(), stdout);
  return failed ? 1 : 0;
}

}  // namespace lanternfish
