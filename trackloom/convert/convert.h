// The entry point: command line, output directories, run context, output reset and the fixed
// order of the exporter steps. It stands on every step; nothing includes it but the program.
#pragma once

#include <string>

namespace trackloom {

struct Run;

// Derives TrackName (first 8 characters of the argument), TrackPrefix (first 3) and
// PacketFileName (TrackPrefix + "_PKT_000").
void SetRunContext(Run& run, const std::string& argument);

// Empties the sixteen appended-to outputs and clears the scratch records.
void OutputReset(Run& run);

// Runs every exporter step once, in order, over the loaded track.
void ConvertTrack(Run& run);

// The whole program: returns the exit code.
int TrackloomMain(int argc, char** argv);

}  // namespace trackloom
