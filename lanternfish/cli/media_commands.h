// The commands over a stream's sound and timing: "audio" writes a sound track as a WAV file,
// "video" the pictures with their sound as a movie file (when the movie library is built in), and
// the lines "info" adds for a stream's sound tracks and frame timing.
#pragma once

#include <string>
#include <vector>

namespace lanternfish {

int AudioCommand(const std::vector<std::string>& args);
int VideoCommand(const std::vector<std::string>& args);
// False when the program was built without the movie library (no libavformat).
bool MovieExportBuiltIn();
// Prints the sound tracks and the frame timing of a stream file; false when it holds neither.
bool PrintStreamMedia(const std::string& path);

}  // namespace lanternfish
