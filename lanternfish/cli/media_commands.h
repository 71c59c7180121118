// The commands over sound and a stream's timing: "audio" writes a stream's sound track or an AIFF
// sound file as a WAV file, "video" the pictures with their sound as a movie file (when the movie
// library is built in).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/media_common.h"

namespace lanternfish {

// Writes the chosen sound track of the stream as a WAV file; returns the exit status.
int WriteAudio(const std::string& path, const std::string& target, const TrackChoice& choice);
// Writes the stream's pictures (a film, or the pictures carried on pictureChannel, default the
// first channel that has any) with the chosen sound as a movie, telling report what it wrote and
// what failed; returns the exit status. verbose
// adds the loader's code where the stream holds no pictures.
int WriteVideo(const std::string& path, const std::string& target, const TrackChoice& choice,
               const std::optional<uint16_t>& pictureChannel, bool verbose,
               Report& report = Report::Console());
// The same for a file opened already.
int WriteVideo(const OpenedMedia& opened, const std::string& target, const TrackChoice& choice,
               const std::optional<uint16_t>& pictureChannel, bool verbose, Report& report);
// False when the program was built without the movie library (no libavformat).
bool MovieExportBuiltIn();

}  // namespace lanternfish
