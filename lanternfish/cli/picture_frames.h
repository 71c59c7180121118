// The frames that are not a film's: the cels of a file of many cels, and the cel animation frames
// and joined IMAG pictures a stream carries, written as NAME_fr_K files like a film's frames.
#pragma once

#include <string>

#include "cli/picture_commands.h"

namespace lanternfish {

// Where and how frames go: NAME_fr_K with K from 0, at most count of them (all when negative).
struct FrameFiles {
  std::string source;
  std::string outDir;  // empty: beside the source
  long long count = -1;
  PictureFileFormat format = PictureFileFormat::Bmp;
};

// Writes every frame of a file of many cels (more than one, or led by an "ANIM" header or an
// "OFST" table). Returns the exit status, or -1 when the file is not such a file.
int WriteCelAnimationFrames(const FrameFiles& files);
// Writes the pictures a stream carries besides a film, in stream order. Returns the exit status,
// or -1 when the stream carries none.
int WriteStreamPictureFrames(const FrameFiles& files);
// ", N frames" for a file of many cels (more than one) or a stream that carries pictures, else
// empty.
std::string CarriedFramesNote(const std::string& path);

}  // namespace lanternfish
