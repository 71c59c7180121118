// Running the ffmpeg command-line tool from tests: found on PATH, started without a shell.
#pragma once

#include <string>
#include <vector>

namespace support::streams {

// The full path of an executable named on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

// Runs the program with the arguments (argv[0] included) and returns its exit status, or -1
// when it could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace support::streams
