// Frames of every kind, walked and written one way: a film's frames, the cels of a file of many
// cels, and the cel animation frames and joined pictures a stream carries on its channels, each
// written as NAME_fr_K (NAME_ch_N_fr_K where a stream carries pictures on several channels).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/media_common.h"
#include "cli/picture_commands.h"
#include "cli/report.h"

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
// The same for a file opened already; -1 (nothing told) when it holds no frames.
int WriteMediaFrames(const FrameFiles& files, const Media& media, Report& report);

// The opened input's first line of trouble when it holds no frames: "not a stream", with
// --verbose the stream loader's code.
std::string NotAStreamNote(const OpenedMedia& opened, bool verbose);

}  // namespace lanternfish
