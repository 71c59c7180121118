// The page's view of the viewer core: a small C API the JavaScript module calls through the
// WebAssembly exports. One file is open at a time; the page asks what it is (a description as
// JSON), which frame to show (RGBA bytes, alpha 0 where the console draws nothing), its sound
// (interleaved 16-bit samples) and the sound as a WAV file. Paths are those of the worker's file
// system: a file the user gave, or IMAGE//PATH for a file inside a 3DO disc image.
#include "viewer_api.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/playback_frames.h"
#include "app/playback_sound.h"
#include "locate/source_path.h"
#include "media/frame_timing.h"
#include "media/limits.h"
#include "show/show_file.h"
#include "stream/sound.h"
#include "stream/stream_timing.h"

namespace lanternfish {
namespace {

enum class ViewKind { Nothing, Picture, Film, Animation, Sound };

const char* ViewKindName(ViewKind kind, ShownKind shown) {
  switch (kind) {
    case ViewKind::Picture:
      return ShownKindName(shown);
    case ViewKind::Film:
      return "movie";
    case ViewKind::Animation:
      return "animation";
    case ViewKind::Sound:
      return "sound";
    case ViewKind::Nothing:
      break;
  }
  return "nothing";
}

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

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The one open file and everything the page reads of it.
struct View {
  std::string path;
  ViewKind kind = ViewKind::Nothing;
  ShownKind shownKind = ShownKind::Nothing;  // what the picture loaders recognised
  ViewerState viewer;
  AnimationFrames animation;
  FrameTiming filmTiming;
  std::vector<double> frameSeconds;  // when each frame is shown, from the first frame's 0
  size_t frame = 0;                  // the frame decoded last
  TrackSound sound;
  double soundStart = 0;  // seconds of the frame clock at the first sample
  uint64_t size = 0;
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
void PaintRgba(View& view) {
  const CurrentPicture& picture = view.viewer.picture;
  const size_t count =
      picture.width > 0 && picture.height > 0
          ? static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)
          : 0;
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

std::string OpenStreamReason(OpenStreamCode code) {
  switch (code) {
    case OpenStreamCode::NoFilmHeader:
      return "a stream without a film header";
    case OpenStreamCode::NotAFilmHeader:
      return "a stream whose film header is damaged";
    case OpenStreamCode::UnknownCompression:
      return "a film of a compression other than Cinepak";
    case OpenStreamCode::FirstFrameFailed:
      return "a film whose first frame does not decode";
    default:
      return "";
  }
}

// The sound that goes with a stream's pictures; its reason as a message when it cannot play.
void AttachStreamSound(View& view, std::span<const uint8_t> stream) {
  std::string problem;
  if (DecodeStreamSound(stream, view.sound, problem) == StreamSoundResult::Undecodable) {
    view.messages.push_back(view.path + ": the sound cannot be played: " + problem);
  }
  if (view.sound.sound) view.soundStart = TickSeconds(view.sound.startTime);
}

// The frame times of a film, from the stream clock's 0 on; the first frame's time is where the
// page's clock starts, so the sound's start is taken relative to it.
void TimeFilm(View& view, const FileImage& image) {
  const StreamContents contents = FindStreamContents(image.file());
  view.filmTiming = FilmTiming(contents);
  view.frameSeconds.clear();
  for (size_t k = 0; k < view.filmTiming.ticks.size(); ++k) {
    view.frameSeconds.push_back(view.filmTiming.seconds(k));
  }
  if (view.frameSeconds.empty()) view.frameSeconds.push_back(0);
  const double origin = view.frameSeconds.front();
  for (double& s : view.frameSeconds) s -= origin;
  if (contents.brokenBlocks > 0) {
    char text[128];
    std::snprintf(text, sizeof text, ": %" PRIu64 " damaged blocks, the first at 0x%" PRIx64,
                  contents.brokenBlocks, contents.firstBrokenOffset);
    view.messages.push_back(view.path + text);
  }
  AttachStreamSound(view, image.file());
  view.soundStart -= origin;
  view.infoLines.push_back(std::string("Timing: ") +
                           (view.filmTiming.source == FrameTimingSource::ChunkTimes
                                ? "frame chunk times"
                                : "the film header's frame rate") +
                           ", " + Number(view.filmTiming.framesPerSecond) + " frames a second");
}

// Each animation frame's time, from the frame times the animation keeps (its ticks of 10 ms).
void TimeAnimation(View& view) {
  view.frameSeconds.clear();
  double at = 0;
  const size_t count = view.animation.frameCount();
  for (size_t i = 0; i < count; ++i) {
    view.frameSeconds.push_back(at);
    at += view.animation.delayTicks() / static_cast<double>(kTimerTicksPerSecond);
    if (i + 1 < count) view.animation.Next(view.viewer.picture);
  }
  if (count > 1) view.animation.Next(view.viewer.picture);  // back to the first frame
  view.frame = 0;
}

bool ReadWhole(View& view, FileImage& image) {
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(view.path);
  if (!source) {
    view.messages.push_back(view.path + ": " + source.reason());
    return false;
  }
  Result<FileImage> read = ReadSourceImage(**source, kMaxMediaFileLength);
  if (!read) {
    view.messages.push_back(view.path + ": " + read.failure().describe());
    return false;
  }
  image = std::move(*read);
  return true;
}

void Open(View& view, const std::string& path) {
  view.animation.Close();
  CloseStream(view.viewer.stream);
  view.path = path;
  view.kind = ViewKind::Nothing;
  view.frame = 0;
  view.frameSeconds = {0};
  view.filmTiming = {};
  view.sound = {};
  view.soundStart = 0;
  view.infoLines.clear();
  view.messages.clear();
  view.wav.clear();
  view.size = 0;
  {
    std::string reason;
    const auto source = OpenSource(path, reason);
    if (!source) {
      view.messages.push_back(path + ": " + reason);
      view.viewer.picture = {};
      PaintRgba(view);
      return;
    }
    view.size = source->size();
  }

  const ShowResult shown = ShowFile(view.viewer, path);
  view.shownKind = shown.kind;
  const bool animated = (shown.kind == ShownKind::Cel || !shown.shown()) &&
                        view.animation.Open(path, view.viewer.picture);
  if (animated) {
    view.kind = ViewKind::Animation;
    TimeAnimation(view);
    if (!view.animation.streamBytes().empty())
      AttachStreamSound(view, view.animation.streamBytes());
  } else if (shown.kind == ShownKind::Stream) {
    view.kind = ViewKind::Film;
    FileImage image;
    if (ReadWhole(view, image)) TimeFilm(view, image);
  } else if (shown.shown()) {
    view.kind = ViewKind::Picture;
  } else {
    FileImage image;
    std::string problem;
    if (ReadWhole(view, image)) {
      const SoundFileResult sound = DecodeSoundFile(image.file(), view.sound, problem);
      if (sound == SoundFileResult::Decoded) {
        view.kind = ViewKind::Sound;
        DrawWaveform(*view.sound.sound, view.viewer.picture);
        view.soundStart = 0;
      } else if (sound == SoundFileResult::Undecodable) {
        view.messages.push_back(path + ": the sound cannot be played: " + problem);
      }
    }
    if (view.kind == ViewKind::Nothing) {
      if (shown.celCode == CelResult::NoPixelData) {
        view.messages.push_back(path + ": a damaged cel: no pixel data");
      } else if (shown.celCode == CelResult::BadSize) {
        view.messages.push_back(path + ": a damaged cel: its size does not fit the file");
      } else if (shown.imagTried && shown.imagCode == ImagResult::BadSize) {
        view.messages.push_back(path + ": a damaged IMAG picture: too few pixel bytes");
      } else if (shown.streamTried && !OpenStreamReason(shown.streamCode).empty()) {
        view.messages.push_back(path + ": " + OpenStreamReason(shown.streamCode));
      } else if (shown.celUnsupportedDepth) {
        view.messages.push_back(path + ": a cel of a depth the cel engine has no form for");
      } else {
        view.messages.push_back(path + ": not a picture, stream, animation or sound file");
      }
      view.viewer.picture = {};
    }
  }
  PaintRgba(view);
}

// Decodes frames until `index` is the one shown; a film or animation only runs forward, so going
// back starts again from the first frame.
bool Seek(View& view, size_t index) {
  const size_t count = view.frameSeconds.size();
  if (count == 0 || index >= count) return false;
  if (index == view.frame) return true;
  if (view.kind != ViewKind::Film && view.kind != ViewKind::Animation) return false;
  if (index < view.frame) {
    if (view.kind == ViewKind::Film) {
      const ShowResult shown = ShowFile(view.viewer, view.path);
      if (shown.kind != ShownKind::Stream) return false;
    } else {
      view.animation.Close();
      if (!view.animation.Open(view.path, view.viewer.picture)) return false;
    }
    view.frame = 0;
  }
  while (view.frame < index) {
    if (view.kind == ViewKind::Film) {
      const NextFrameCode code = NextFrame(view.viewer.stream, view.viewer.picture);
      if (code != NextFrameCode::Ok) {
        char text[96];
        std::snprintf(text, sizeof text, ": frame %zu does not decode (code %d)", view.frame + 1,
                      static_cast<int>(code));
        view.messages.push_back(view.path + text);
      }
    } else if (!view.animation.Next(view.viewer.picture)) {
      char text[64];
      std::snprintf(text, sizeof text, ": frame %zu does not decode", view.frame + 1);
      view.messages.push_back(view.path + text);
    }
    ++view.frame;
  }
  PaintRgba(view);
  return true;
}

std::string Describe(View& view) {
  const CurrentPicture& picture = view.viewer.picture;
  std::string json = "{";
  json += "\"path\":" + JsonText(view.path);
  json += ",\"kind\":" + JsonText(ViewKindName(view.kind, view.shownKind));
  json += ",\"size\":" + std::to_string(view.size);
  json += ",\"width\":" + std::to_string(std::max(0, picture.width));
  json += ",\"height\":" + std::to_string(std::max(0, picture.height));
  std::vector<std::string> times;
  for (const double s : view.frameSeconds) times.push_back(Number(s));
  json += ",\"frameTimes\":" + JsonList(times, false);
  if (view.sound.sound) {
    const SoundTrack& sound = *view.sound.sound;
    json += ",\"sound\":{\"rate\":" + std::to_string(sound.sampleRate) +
            ",\"channels\":" + std::to_string(sound.channels) +
            ",\"frames\":" + std::to_string(sound.sampleFrames()) +
            ",\"start\":" + Number(view.soundStart) + "}";
  }
  json += ",\"info\":" + JsonList(view.infoLines, true);
  json += ",\"messages\":" + JsonList(view.messages, true);
  return json + "}";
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
  return index >= 0 && lanternfish::Seek(TheView(), static_cast<size_t>(index)) ? 1 : 0;
}

// Messages of frames decoded since the last call, as a JSON list, then forgotten.
EMSCRIPTEN_KEEPALIVE const char* lf_take_messages() {
  auto& view = TheView();
  view.described = lanternfish::JsonList(view.messages, true);
  view.messages.clear();
  return view.described.c_str();
}

EMSCRIPTEN_KEEPALIVE int lf_width() {
  return std::max(0, TheView().viewer.picture.width);
}
EMSCRIPTEN_KEEPALIVE int lf_height() {
  return std::max(0, TheView().viewer.picture.height);
}
EMSCRIPTEN_KEEPALIVE const uint8_t* lf_rgba() {
  return TheView().rgba.data();
}

// The sound's interleaved 16-bit samples and their count (all channels).
EMSCRIPTEN_KEEPALIVE const int16_t* lf_samples() {
  const auto& sound = TheView().sound.sound;
  return sound ? sound->samples.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int lf_sample_count() {
  const auto& sound = TheView().sound.sound;
  return sound ? static_cast<int>(std::min<size_t>(sound->samples.size(), INT32_MAX)) : 0;
}

// The sound as a 16-bit PCM WAV file; its size, 0 when there is no sound.
EMSCRIPTEN_KEEPALIVE int lf_make_wav() {
  auto& view = TheView();
  view.wav.clear();
  if (!view.sound.sound) return 0;
  view.wav = lanternfish::WavFile(*view.sound.sound);
  return static_cast<int>(std::min<size_t>(view.wav.size(), INT32_MAX));
}
EMSCRIPTEN_KEEPALIVE const uint8_t* lf_wav() {
  return TheView().wav.data();
}

// The entries of a 3DO disc image or a BIG archive as a JSON list of {path, dir}; an empty text
// for any other file. Only the disc's label and directories are read.
EMSCRIPTEN_KEEPALIVE const char* lf_list(const char* path) {
  auto& view = TheView();
  std::vector<std::string> entries;
  std::string reason;
  if (const auto disc = lanternfish::OpenDiscImage(path, reason)) {
    for (const auto& entry : disc->entries()) {
      entries.push_back("{\"path\":" + lanternfish::JsonText(entry.path) +
                        ",\"dir\":" + (entry.directory ? "true" : "false") + "}");
    }
    for (const auto& problem : disc->problems())
      view.messages.push_back(std::string(path) + ": " + problem);
    view.described = lanternfish::JsonList(entries, false);
    return view.described.c_str();
  }
  std::vector<std::string> items;
  if (lanternfish::DiscFolderFiles(std::string(path) + "//", items)) {
    const std::string prefix = std::string(path) + "//";
    for (const auto& item : items) {
      const std::string inner =
          item.compare(0, prefix.size(), prefix) == 0 ? item.substr(prefix.size()) : item;
      entries.push_back("{\"path\":" + lanternfish::JsonText(inner) + ",\"dir\":false}");
    }
    view.described = lanternfish::JsonList(entries, false);
    return view.described.c_str();
  }
  view.described.clear();
  return view.described.c_str();
}

}  // extern "C"
