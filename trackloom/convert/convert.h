// The entry point: command line, output directories, run context, output reset and the fixed
// order of the exporter steps. It stands on every step; nothing includes it but the program.
#pragma once

#include <string>

namespace trackloom {

struct Run;

// Derives TrackName (the whole argument), TrackFolder (the argument up to its last separator),
// TrackPrefix (the first 3 characters of the file's own name) and PacketFileName (TrackFolder +
// TrackPrefix + "_PKT_000"). For a file in the current directory named by at most 8 characters
// these are the first 8 and the first 3 characters of the argument.
void SetRunContext(Run& run, const std::string& argument);

// The glTF file of the run: the track file's name without its extension, + ".glb".
std::string GlbFileName(const Run& run);

// Empties the sixteen appended-to outputs and clears the scratch records.
void OutputReset(Run& run);

// Runs every exporter step once, in order, over the loaded track.
void ConvertTrack(Run& run);

// The whole program: returns the exit code.
int TrackloomMain(int argc, char** argv);

}  // namespace trackloom
