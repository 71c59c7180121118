// "convert" turns every picture it is given (files, folders, folders inside discs, archive items)
// into the BMP or PNG file the window saves; "extract" unpacks BIG archives and disc images.
#pragma once

#include <string>
#include <vector>

#include "cli/picture_commands.h"

namespace lanternfish {

// Converts the files and the files of the folders named; the exit status.
int Convert(const std::vector<std::string>& paths, PictureFileFormat format,
            const std::string& outDir, bool verbose);
// Unpacks each BIG archive or disc image; the exit status.
int Extract(const std::vector<std::string>& paths, const std::string& outDir);

}  // namespace lanternfish
