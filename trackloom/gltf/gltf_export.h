// The whole track as one glTF 2.0 binary file: every model file of the run that holds faces or
// lines becomes a mesh and a node of its name, with its materials and the pictures they show
// embedded as PNG. It reads only what the run wrote, after every other output is written.
#pragma once

#include <string>

namespace trackloom {

struct Run;

// Writes the file at `path` (replaced in one step); false when it could not be written (reported
// on stderr, the run then incomplete).
bool WriteTrackGlb(Run& run, const std::string& path);

}  // namespace trackloom
