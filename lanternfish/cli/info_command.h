// "info": what each file is, and the loaders' codes that convert shows with --verbose.
#pragma once

#include <string>
#include <vector>

#include "show/show_file.h"

namespace lanternfish {

// Describes each file (a disc image by its label); returns the exit status.
int InfoAll(const std::vector<std::string>& paths, bool verbose);
// The codes of the loaders ShowFile tried, each with what it means: "LoadCel 3 (no "CCB " at
// the start), LoadImag 3 (...)".
std::string LoaderCodes(const ShowResult& shown);

}  // namespace lanternfish
