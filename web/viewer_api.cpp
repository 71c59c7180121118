// The page's view of the viewer core: a small C API the JavaScript module calls through the
// WebAssembly exports. One file is open at a time; the page asks what it is (a description as
// JSON), which frame to show (RGBA bytes, alpha 0 where the console draws nothing), its sound
// (interleaved 16-bit samples) and the sound as a WAV file. Paths are those of the worker's file
// system: a file the user gave, IMAGE//PATH for a file inside a 3DO disc image, ARCHIVE//ITEM for
// a packed file of a BIG archive, or both (IMAGE//PATH//ITEM).
#include "viewer_api.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/big_directory.h"
#include "disc/opera_disc.h"
#include "locate/source_path.h"
#include "media/frame_source.h"
#include "media/media.h"
#include "media/probe.h"
#include "media/reasons.h"
#include "sound/sound_track.h"
#include "stream/stream_timing.h"

namespace lanternfish {
namespace {

// Text for a JSON string: quotes, backslashes and control characters escaped.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items, bool quote) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += quote ? JsonText(items[i]) : items[i];
  }
  return out + "]";
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Count(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The one open file and everything the page reads of it: the opened media, the walk over its
// frames, and its sound.
struct View {
  std::string path;
  std::optional<Media> media;
  std::unique_ptr<FrameSource> frames;
  std::string kind = "nothing";
  std::vector<double> frameSeconds;  // when each frame is shown, from the first frame's 0
  uint64_t frame = 0;                // the frame shown
  std::shared_ptr<const SoundTrack> sound;
  double soundStart = 0;  // seconds of the frame clock at the first sample
  uint64_t size = 0;
  int32_t width = 0;  // of the picture painted last
  int32_t height = 0;
  std::vector<std::string> infoLines;
  std::vector<std::string> messages;
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> wav;
  std::string described;
};

View& TheView() {
  static View view;
  return view;
}

// The shown picture as RGBA bytes: the colours as the BMP and PNG files hold them, alpha 0 for
// a pixel the console would not draw.
void PaintRgba(View& view, const CurrentPicture& picture) {
  const bool sized = picture.width > 0 && picture.height > 0;
  const size_t count =
      sized ? static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) : 0;
  view.width = sized ? picture.width : 0;
  view.height = sized ? picture.height : 0;
  view.rgba.assign(count * 4, 0);
  if (picture.pixels.size() < count) return;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t word = picture.pixels[i];
    const uint32_t shown = DisplayPixel(word, picture.order);
    uint8_t* out = view.rgba.data() + 4 * i;
    out[0] = static_cast<uint8_t>(shown >> 16);
    out[1] = static_cast<uint8_t>(shown >> 8);
    out[2] = static_cast<uint8_t>(shown);
    out[3] = IsTransparentPixel(picture, word) ? 0 : 0xFF;
  }
}

// The kind as the page names it: what it does with the file (a picture, an animation, a movie,
// a sound) rather than how the file is stored.
std::string PageKind(const Media& media) {
  const MediaDescription& d = media.description();
  switch (d.kind) {
    case MediaKind::CelAnimation:
      return "animation";
    case MediaKind::Stream:
      if (d.stream && d.stream->film) return "movie";
      if (media.hasFrames()) return "animation";
      return "sound";
    case MediaKind::SoundFile:
      return "sound";
    case MediaKind::Cel:
      return d.problem.empty() ? "cel" : d.kindText;
    default:
      return MediaKindName(d.kind);
  }
}

// What "info" adds to the kind, size, picture size and times the page shows anyway.
std::vector<std::string> DescriptionLines(const MediaDescription& d) {
  std::vector<std::string> lines;
  if (d.cel) {
    const CelLayout& cel = *d.cel;
    lines.push_back("Cel: DepthCode " + std::to_string(cel.depthCode) + " (" +
                    std::to_string(cel.bitsPerPixel) + " bits per pixel), " +
                    (cel.packed ? "packed" : "unpacked") + ", " +
                    (cel.coded ? "coded" : "uncoded") +
                    (cel.leftRightForm ? ", left/right form (rows in pairs)" : ""));
  }
  if (d.imagLayout.size() > 2) lines.push_back("Layout: " + d.imagLayout.substr(2));
  if (d.soundFile) {
    const SoundFileDescription& sound = *d.soundFile;
    lines.push_back(std::string("Sound file: ") + (sound.compressed ? "AIFF-C" : "AIFF") + ", " +
                    sound.coding + (sound.compressed ? " (" + sound.compression + ")" : ""));
  }
  if (d.bigItems) lines.push_back("Archive: " + Count(*d.bigItems, "packed file", "packed files"));
  if (d.disc) {
    const DiscDescription& disc = *d.disc;
    lines.push_back("Disc: \"" + disc.volumeName + "\", " +
                    (disc.rawSectors ? "raw 2,352-byte sectors" : "2,048-byte blocks") + ", " +
                    Count(disc.labelBlocks, "block", "blocks") + " in the label, " +
                    std::to_string(disc.imageBlocks) + " in the image");
    lines.push_back("Contents: " + Count(disc.files, "file", "files") + " in " +
                    Count(disc.folders, "folder", "folders"));
    for (const std::string& problem : disc.problems) lines.push_back("Problem: " + problem);
  }
  if (!d.stream) return lines;
  const StreamDescription& stream = *d.stream;
  if (stream.film) {
    lines.push_back(
        "Film: Cinepak, " + Count(stream.filmFrames, "frame", "frames") +
        (stream.promisedFrames >= 0 &&
                 static_cast<uint64_t>(stream.promisedFrames) != stream.filmFrames
             ? " of the " + std::to_string(stream.promisedFrames) + " its header promises"
             : ""));
  }
  if (stream.filmTiming) {
    lines.push_back(std::string("Timing: ") +
                    (stream.filmTiming->source == FrameTimingSource::ChunkTimes
                         ? "from the frame times"
                         : "from the film header") +
                    ", " + Fixed(stream.filmTiming->framesPerSecond, 3) + " frames a second");
  }
  if (stream.cutFrameOffset) {
    lines.push_back("Cut short: the file ends inside the frame chunk at " +
                    HexOffset(*stream.cutFrameOffset));
  }
  for (const StreamTrackDescription& track : stream.tracks) {
    std::string line = "Sound track " + std::to_string(track.channel) + ": ";
    if (!track.hasHeader) {
      line += "no sound header, " + Count(track.dataChunks, "chunk", "chunks");
    } else {
      line += track.codec + ", " + std::to_string(track.rate) + " Hz, " +
              Count(track.channels, "channel", "channels") + ", " + Fixed(track.seconds, 3) + " s";
    }
    if (track.clockTrack) line += ", the clock track";
    if (track.byDefault) line += ", taken by default";
    lines.push_back(line);
  }
  for (const PictureChannelDescription& channel : stream.pictureChannels) {
    std::string line = "Picture channel " + std::to_string(channel.channel) + ": " +
                       Count(channel.frames, "picture", "pictures");
    if (channel.celAnimation) line += ", cel animation";
    if (channel.joinedImag) line += ", joined IMAG pictures";
    if (channel.joinedCels) line += ", joined cels";
    if (channel.frames > 0) {
      line += ", from " + Fixed(channel.firstSeconds, 3) + " s to " +
              Fixed(channel.lastSeconds, 3) + " s";
    }
    if (channel.damaged > 0) line += ", " + std::to_string(channel.damaged) + " damaged";
    lines.push_back(line);
    for (const std::string& other : channel.notPictures) lines.push_back("Skipped: " + other);
  }
  if (stream.brokenBlocks > 0) {
    lines.push_back("Damage: " + Count(stream.brokenBlocks, "block ends", "blocks end") +
                    " in damaged chunks, the first at " + HexOffset(stream.firstBrokenOffset));
  }
  return lines;
}

// The sound the page plays with the file; its reason as a message when it has sound that cannot
// be played.
void AttachSound(View& view) {
  const Media& media = *view.media;
  if (!media.hasSound()) return;
  Result<std::shared_ptr<const SoundTrack>> sound = media.sound();
  if (!sound) {
    view.messages.push_back(view.path +
                            ": the sound cannot be played: " + sound.failure().describe());
    return;
  }
  view.sound = *sound;
  for (const std::string& warning : view.sound->warnings)
    view.messages.push_back(view.path + ": " + warning);
}

// The frames' times from the first frame's 0 on, and the sound's start on the same clock: a
// stream's frames and sound share the stream clock, which the first frame's time starts.
void TimeFrames(View& view) {
  const FrameTiming& timing = view.frames->timing();
  const uint64_t count = view.frames->frameCount().value_or(timing.ticks.size());
  const size_t known = static_cast<size_t>(std::min<uint64_t>(count, timing.ticks.size()));
  view.frameSeconds.clear();
  const double origin = known > 0 ? timing.seconds(0) : 0;
  for (size_t k = 0; k < known; ++k) view.frameSeconds.push_back(timing.seconds(k) - origin);
  if (view.frameSeconds.empty()) view.frameSeconds.push_back(0);
  if (view.sound) view.soundStart = TickSeconds(view.sound->startTime) - origin;
}

void Open(View& view, const std::string& path) {
  view = View{.path = path};
  view.frameSeconds = {0};
  Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) {
    view.messages.push_back(path + ": " + source.reason());
    return;
  }
  view.size = (*source)->size();
  Result<Media> media = Media::Open(std::shared_ptr<const ByteSource>(std::move(*source)), path);
  if (!media) {
    view.messages.push_back(path + ": " + media.failure().describe());
    return;
  }
  view.media.emplace(std::move(*media));
  const MediaDescription& description = view.media->description();
  view.kind = PageKind(*view.media);
  view.infoLines = DescriptionLines(description);
  if (!description.problem.empty()) view.messages.push_back(path + ": " + description.problem);
  if (description.stream && description.stream->brokenBlocks > 0) {
    view.messages.push_back(
        path + ": " + Count(description.stream->brokenBlocks, "damaged block", "damaged blocks") +
        ", the first at " + HexOffset(description.stream->firstBrokenOffset));
  }
  AttachSound(view);
  if (!view.media->hasFrames()) return;
  Result<std::unique_ptr<FrameSource>> frames = view.media->frames();
  if (!frames) {
    view.messages.push_back(path + ": " + frames.failure().describe());
    return;
  }
  view.frames = std::move(*frames);
  TimeFrames(view);
  Result<const VideoFrame*> first = view.frames->frame(0);
  if (first.ok() && *first != nullptr) {
    PaintRgba(view, (*first)->picture);
  } else if (!first.ok()) {
    view.messages.push_back(path +
                            ": the first frame does not decode: " + first.failure().describe());
  }
}

// Decodes frame `index` and paints it; a film's frames build on the ones before, so the frame
// source walks to it (from the first frame again when going back). A frame that does not decode
// leaves the picture shown before and a message.
bool Seek(View& view, uint64_t index) {
  if (index >= view.frameSeconds.size()) return false;
  if (index == view.frame) return true;
  if (!view.frames) return false;
  Result<const VideoFrame*> frame = view.frames->frame(index);
  view.frame = index;
  if (!frame.ok()) {
    view.messages.push_back(view.path + ": frame " + std::to_string(index + 1) +
                            " does not decode: " + frame.failure().describe());
  } else if (*frame != nullptr) {
    PaintRgba(view, (*frame)->picture);
  }
  return true;
}

std::string Describe(const View& view) {
  std::string json = "{";
  json += "\"path\":" + JsonText(view.path);
  json += ",\"kind\":" + JsonText(view.kind);
  json += ",\"size\":" + std::to_string(view.size);
  json += ",\"width\":" + std::to_string(view.width);
  json += ",\"height\":" + std::to_string(view.height);
  std::vector<std::string> times;
  for (const double s : view.frameSeconds) times.push_back(Fixed(s, 6));
  json += ",\"frameTimes\":" + JsonList(times, false);
  if (view.sound) {
    const SoundTrack& sound = *view.sound;
    json += ",\"sound\":{\"rate\":" + std::to_string(sound.sampleRate) +
            ",\"channels\":" + std::to_string(sound.channels) +
            ",\"frames\":" + std::to_string(sound.sampleFrames()) +
            ",\"start\":" + Fixed(view.soundStart, 6) + "}";
  }
  json += ",\"info\":" + JsonList(view.infoLines, true);
  json += ",\"messages\":" + JsonList(view.messages, true);
  return json + "}";
}

// The entry of a listing: its path inside the container, whether it holds entries, and whether
// it is an archive (a file that holds them).
std::string ListEntry(const std::string& path, bool folder, bool archive = false) {
  return "{\"path\":" + JsonText(path) + ",\"dir\":" + (folder ? "true" : "false") +
         (archive ? ",\"archive\":true}" : "}");
}

// The packed files of a BIG archive, their paths under prefix ("" for the archive itself,
// "PATH//" for one inside a disc).
void ListBigItems(const std::vector<BigItem>& items, const std::string& prefix,
                  std::vector<std::string>& entries) {
  for (const BigItem& item : items) {
    if (!item.directory) entries.push_back(ListEntry(prefix + item.name, false));
  }
}

// A disc's folders and files; a file that holds a BIG directory is a folder of its packed files
// (PATH//ITEM). Only the directories and the first bytes of each file are read.
void ListDisc(const DiscImage& disc, std::vector<std::string>& entries) {
  for (const DiscEntry& entry : disc.entries()) {
    std::vector<BigItem> items;
    if (!entry.directory) {
      const std::unique_ptr<ByteSource> file = disc.openFile(entry);
      if (file == nullptr || !ReadBigDirectory(*file, entry.name, items)) items.clear();
    }
    entries.push_back(ListEntry(entry.path, entry.directory || !items.empty(), !items.empty()));
    ListBigItems(items, entry.path + "//", entries);
  }
}

// The entries of a disc image or BIG archive at path; false for any other file. Only the first
// bytes tell a container, so other files are not read whole.
bool ListContainer(View& view, const std::string& path, std::vector<std::string>& entries) {
  Result<std::unique_ptr<ByteSource>> opened = OpenSource(path);
  if (!opened) return false;
  std::shared_ptr<const ByteSource> source(std::move(*opened));
  std::vector<uint8_t> head(static_cast<size_t>(std::min(source->size(), kProbeHeadLength)));
  if (!source->read(0, head)) return false;
  const MediaKind kind = Probe({head, source->size()});
  if (kind != MediaKind::DiscImage && kind != MediaKind::BigArchive) return false;
  Result<Media> media = Media::Open(source, path);
  if (!media) {
    view.messages.push_back(path + ": " + media.failure().describe());
    return false;
  }
  if (const std::shared_ptr<const DiscImage> disc = media->disc()) {
    ListDisc(*disc, entries);
    for (const std::string& problem : disc->problems())
      view.messages.push_back(path + ": " + problem);
    return true;
  }
  ListBigItems(media->bigItems(), "", entries);
  return media->kind() == MediaKind::BigArchive;
}

}  // namespace
}  // namespace lanternfish

using lanternfish::TheView;

extern "C" {

// Opens a file and shows its first frame; its description as JSON.
EMSCRIPTEN_KEEPALIVE const char* lf_open(const char* path) {
  auto& view = TheView();
  lanternfish::Open(view, path);
  view.described = lanternfish::Describe(view);
  return view.described.c_str();
}

// Shows frame `index` of the open file; 0 when there is no such frame.
EMSCRIPTEN_KEEPALIVE int lf_frame(int index) {
  return index >= 0 && lanternfish::Seek(TheView(), static_cast<uint64_t>(index)) ? 1 : 0;
}

// Messages of frames decoded since the last call, as a JSON list, then forgotten.
EMSCRIPTEN_KEEPALIVE const char* lf_take_messages() {
  auto& view = TheView();
  view.described = lanternfish::JsonList(view.messages, true);
  view.messages.clear();
  return view.described.c_str();
}

EMSCRIPTEN_KEEPALIVE int lf_width() {
  return TheView().width;
}
EMSCRIPTEN_KEEPALIVE int lf_height() {
  return TheView().height;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* lf_rgba() {
  return TheView().rgba.data();
}

// The sound's interleaved 16-bit samples and their count (all channels).
EMSCRIPTEN_KEEPALIVE const int16_t* lf_samples() {
  const auto& sound = TheView().sound;
  return sound ? sound->samples.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int lf_sample_count() {
  const auto& sound = TheView().sound;
  return sound ? static_cast<int>(std::min<size_t>(sound->samples.size(), INT32_MAX)) : 0;
}

// The sound as a 16-bit PCM WAV file; its size, 0 when there is no sound.
EMSCRIPTEN_KEEPALIVE int lf_make_wav() {
  auto& view = TheView();
  view.wav.clear();
  if (!view.sound) return 0;
  view.wav = lanternfish::WavFile(*view.sound);
  return static_cast<int>(std::min<size_t>(view.wav.size(), INT32_MAX));
}
EMSCRIPTEN_KEEPALIVE const uint8_t* lf_wav() {
  return TheView().wav.data();
}

// The entries of a 3DO disc image or a BIG archive as a JSON list of {path, dir}, a BIG archive
// inside a disc as a folder (with "archive") whose items are PATH//ITEM; an empty text for any
// other file.
EMSCRIPTEN_KEEPALIVE const char* lf_list(const char* path) {
  auto& view = TheView();
  std::vector<std::string> entries;
  if (lanternfish::ListContainer(view, path, entries)) {
    view.described = lanternfish::JsonList(entries, false);
  } else {
    view.described.clear();
  }
  return view.described.c_str();
}

}  // extern "C"
