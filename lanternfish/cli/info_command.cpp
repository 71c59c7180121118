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
#include "disc/source_path.h"
#include "show/show_file.h"
#include "stream/chunk_walk.h"

namespace lanternfish {

namespace {

const char* CodecName(const SoundTrack& track) {
  switch (track.codec()) {
    case SoundCodec::Pcm:
      return track.bitsPerSample == 8 ? "8-bit PCM" : "16-bit PCM";
    case SoundCodec::Sdx2:
      return "SDX2";
    case SoundCodec::Adp4:
      return "ADP4 (not supported)";
    case SoundCodec::Unknown:
      break;
  }
  return "unknown compression";
}

// Prints the sound tracks and the frame timing of a stream file (into json when given); false
// when it holds neither.
bool PrintStreamMedia(const std::string& path, JsonObject* json) {
  if (!FileStartsLikeStream(path)) return false;
  FileImage image;
  if (ReadFileImage(path, kMaxStreamFileLength, image) != FileImageResult::Ok) return false;
  const StreamContents contents = FindStreamContents(image.file());
  const SoundTrack* chosen = contents.defaultTrack();
  std::vector<JsonObject> tracks;
  for (const SoundTrack& track : contents.tracks) {
    const double seconds =
        track.sampleRate == 0 ? 0.0 : static_cast<double>(track.sampleFrames()) / track.sampleRate;
    const bool clock = contents.hasStreamHeader && contents.clockChannel == track.channel;
    if (json != nullptr) {
      JsonObject& entry = tracks.emplace_back();
      entry.add("channel", uint32_t{track.channel});
      if (track.hasHeader) {
        entry.add("coding", CodecName(track))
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
    std::printf("%s, %u Hz, %s, %.3f s", CodecName(track), track.sampleRate,
                Plural(track.channels, "channel", "channels").c_str(), seconds);
    if (clock) std::printf(", the clock track");
    if (&track == chosen) std::printf(", taken by default");
    std::printf("\n");
  }
  if (json != nullptr && !tracks.empty()) json->add("tracks", tracks);
  if (!contents.frames.empty()) {
    const FrameTiming timing = TimeFrames(contents);
    const double last = timing.seconds.back() - timing.seconds.front();
    if (json != nullptr) {
      json->add("frame_rate", timing.framesPerSecond)
          .add("duration", last + 1.0 / timing.framesPerSecond);
    } else {
      std::printf("  video timing: %s from %.3f s, %.3f frames per second %s, %.3f s\n",
                  Plural(static_cast<long long>(contents.frames.size()), "frame", "frames").c_str(),
                  timing.seconds.front(), timing.framesPerSecond,
                  timing.fromChunkTimes ? "from the frame times" : "from the film header",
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

const char* CelCodeText(CelResult code) {
  switch (code) {
    case CelResult::Loaded:
      return "loaded";
    case CelResult::CannotOpen:
      return "cannot open";
    case CelResult::TooLong:
      return "longer than 100,000,000 bytes";
    case CelResult::NotACel:
      return "no \"CCB \" at the start";
    case CelResult::NoPixelData:
      return "no \"PDAT\"";
    case CelResult::BadSize:
      return "bad size";
  }
  return "";
}

const char* ImagCodeText(ImagResult code) {
  switch (code) {
    case ImagResult::Loaded:
      return "loaded";
    case ImagResult::CannotOpen:
      return "cannot open";
    case ImagResult::TooLong:
      return "longer than 100,000,000 bytes";
    case ImagResult::NotAnImage:
      return "no \"IMAG\" with \"PDAT\" and no banner signature";
    case ImagResult::BadSize:
      return "bad size";
  }
  return "";
}

const char* StreamCodeText(OpenStreamCode code) {
  switch (code) {
    case OpenStreamCode::Ok:
      return "opened";
    case OpenStreamCode::CannotOpen:
      return "cannot open";
    case OpenStreamCode::NotAStream:
      return "no stream chunk at the start";
    case OpenStreamCode::NoFilmHeader:
      return "no film header";
    case OpenStreamCode::NotAFilmHeader:
      return "the film chunk is no film header";
    case OpenStreamCode::UnknownCompression:
      return "not Cinepak";
    case OpenStreamCode::FirstFrameFailed:
      return "the first frame does not decode";
  }
  return "";
}

}  // namespace

std::string StreamCode(OpenStreamCode code) {
  return "OpenStream " + std::to_string(static_cast<int>(code)) + " (" + StreamCodeText(code) + ")";
}

std::string LoaderCodes(const ShowResult& shown) {
  std::string codes = "LoadCel " + std::to_string(static_cast<int>(shown.celCode)) + " (" +
                      CelCodeText(shown.celCode) + ")";
  if (shown.celCode == CelResult::Loaded && !shown.celUnsupportedDepth) {
    codes += ", DecodeCel " + std::to_string(static_cast<int>(shown.decodeCode));
  }
  if (shown.imagTried) {
    codes += ", LoadImag " + std::to_string(static_cast<int>(shown.imagCode)) + " (" +
             ImagCodeText(shown.imagCode) + ")";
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
  if (shown.celCode == CelResult::BadSize) {
    const CelState& cel = viewer.cel;
    if (cel.dataAsked > 0) {
      return "cel data ends at byte " + std::to_string(cel.dataEnd) + ", the header asks for " +
             std::to_string(cel.dataAsked);
    }
    return "a cel of " + std::to_string(cel.width) + " x " + std::to_string(cel.height) +
           ", more than the " + std::to_string(kMaxCelPixels) + " pixels a cel may have";
  }
  if (!shown.imagTried || shown.imagCode != ImagResult::BadSize) return {};
  FileImage image;
  CurrentPicture picture;
  ImagDetails details;
  if (ReadFileImage(path, kMaxPictureFileLength, image) != FileImageResult::Ok) return {};
  LoadImagBytes(picture, image.file(), &details);
  const char* kind = details.form == ImagForm::Banner ? "banner" : "IMAG";
  if (details.dataAsked > 0) {
    return std::string(kind) + " pixel data ends at byte " + std::to_string(details.dataEnd) +
           ", the header asks for " + std::to_string(details.dataAsked);
  }
  return std::string(details.form == ImagForm::Banner ? "a banner" : "an IMAG picture") + " of " +
         std::to_string(picture.width) + " x " + std::to_string(picture.height) +
         ", more than the " + std::to_string(kMaxImagPixels) + " pixels it may have";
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
  std::string reason;
  const std::unique_ptr<ByteSource> source = OpenSource(path, reason);
  if (!source) {
    if (json != nullptr) json->add("error", "cannot open: " + reason);
    Failure(path, "cannot open: " + reason);
    return false;
  }
  const uint64_t length = source->size();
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
  if (!known) Failure(path, damage.empty() ? "no loader accepts it" : damage);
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
