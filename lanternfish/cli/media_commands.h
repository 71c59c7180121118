// The commands over sound and a stream's timing: "audio" writes a stream's sound track or an AIFF
// sound file as a WAV file, "video" the pictures with their sound as a movie file (when the movie
// library is built in), and the lines "info" adds for sound files, sound tracks and frame timing.
#pragma once

#include <string>
#include <vector>

namespace lanternfish {

int AudioCommand(const std::vector<std::string>& args);
int VideoCommand(const std::vector<std::string>& args);
// False when the program was built without the movie library (no libavformat).
bool MovieExportBuiltIn();
// Prints what an AIFF or AIFF-C sound file holds; false when it is none or cannot be read.
bool PrintSoundFile(const std::string& path);
// Prints the sound tracks and the frame timing of a stream file; false when it holds neither.
bool PrintStreamMedia(const std::string& path);

}  // namespace lanternfish
