// Frames of every kind, walked and written one way: a film's frames, the cels of a file of many
// cels, and the cel animation frames and joined pictures a stream carries on its channels, each
// written as NAME_fr_K (NAME_ch_N_fr_K where a stream carries pictures on several channels).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/picture_commands.h"
#include "cli/report.h"
#include "stream/stream.h"
#include "stream/stream_pictures.h"

namespace lanternfish {

// Where and how frames go: K from 0, at most count of them per channel (all when negative).
struct FrameFiles {
  std::string source;
  std::string outDir;  // empty: beside the source
  long long count = -1;
  PictureFileFormat format = PictureFileFormat::Bmp;
  std::optional<uint16_t> channel;  // of the pictures a stream carries: only this one
  bool verbose = false;             // name the loader's code when the file holds no frames
};

// The most frames --count asks for.
constexpr long long kMaxFrameCount = 100000000;

// Writes the frames of the file: the cels of a file of many cels, a film's frames, or the
// pictures a stream carries, telling report what it wrote and what failed. Returns the exit
// status.
int WriteFrames(const FrameFiles& files, Report& report = Report::Console());

// A film's frames, each once, in file order. The walk ends where it would run round to the first
// frame again, and before a frame chunk that the file cuts short; a frame that does not decode is
// reported on stderr and passed over.
class FilmFrames {
 public:
  // Frames that do not decode are told to report.
  OpenStreamCode open(const std::string& path, Report& report);
  // Moves to the next frame; false at the end of the film.
  bool next();
  const CurrentPicture& picture() const { return picture_; }
  // The frame chunk's offset in the file.
  uint64_t offset() const { return offset_; }
  // The number of frames the film header gives.
  int32_t promised() const { return promised_; }
  // Whole frame chunks met so far, those that do not decode among them.
  long long held() const { return held_; }
  // Where the file cuts the film short inside a frame chunk, once the walk has met it.
  std::optional<uint64_t> cutFrame() const { return cutFrame_; }
  // "; the file ends inside the frame at 0x..." once the walk has met the cut; else empty.
  std::string cutNote() const;
  // "the film header promises N frames, the stream holds M", with the cut where there is one.
  std::string shortfall() const;
  void close();

 private:
  std::string path_;
  Report* report_ = nullptr;
  StreamState stream_;
  CurrentPicture picture_;
  int32_t promised_ = 0;
  bool started_ = false;
  bool ended_ = false;
  uint64_t lastPosition_ = 0;
  uint64_t offset_ = 0;
  long long held_ = 0;
  std::optional<uint64_t> cutFrame_;
};

// Why a picture a stream carries was skipped, or what joined data of another type holds.
std::string StreamPictureProblem(const StreamPicture& info);

// What info says of a file that is no single picture: ", N frames" for a file of many cels or a
// stream that carries pictures, the kind of a stream no loader shows ("picture stream", "sound
// stream"), and a line per channel of carried pictures.
struct FramesOutline {
  std::string kind;   // empty: the file's kind as shown
  std::string note;   // appended to the first line
  std::string lines;  // printed after it, each ending in a line end
  long long frames = 0;
  bool any() const { return !kind.empty() || !note.empty(); }
};
FramesOutline OutlineFrames(const std::string& path, bool shownAsFilm);

// ", 16-bit row pairs" and the like: how an IMAG picture or banner lays its pixels out, with the
// size of its per-line colour tables when it has them; empty when the file does not load as one.
std::string ImagLayoutNote(const std::string& path);

}  // namespace lanternfish
