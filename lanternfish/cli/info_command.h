// "info": what each file is, and the loaders' codes that convert shows with --verbose.
#pragma once

#include <string>
#include <vector>

#include "show/show_file.h"

namespace lanternfish {

// Describes each file (a disc image by its label); returns the exit status.
int InfoAll(const std::vector<std::string>& paths, bool verbose, bool json);
// The codes of the loaders ShowFile tried, each with what it means: "LoadCel 3 (no "CCB " at
// the start), LoadImag 3 (...)".
std::string LoaderCodes(const ShowResult& shown);
// "OpenStream 2 (no stream chunk at the start)": the stream loader's code and what it means.
std::string StreamCode(OpenStreamCode code);
// Why a file the cel loader recognised did not load, in terms of its data ("cel data ends at byte
// 1000, the header asks for 4096"), from what the loaders kept; empty otherwise.
std::string DamageNote(const ViewerState& viewer, const ShowResult& shown);

}  // namespace lanternfish
