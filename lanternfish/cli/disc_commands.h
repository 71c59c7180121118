// The commands over 3DO disc images: "list" prints a disc's tree (or a BIG archive's items),
// "info" its label and counts, and "extract" unpacks the whole tree, as it unpacks BIG archives.
#pragma once

#include <cstdint>
#include <string>

#include "media/media.h"

namespace lanternfish {

class JsonObject;

// Lists a disc image's entries (of one folder for IMAGE//FOLDER), --long with their blocks, copies
// and kinds, or a BIG archive's items, --long with their offsets and kinds; json prints one JSON
// object per entry instead. The exit status.
int ListCommand(const std::string& path, bool longForm, bool json);
// Prints what info says of a disc image of size bytes (into json when given), its problems on
// stderr; false when the disc is damaged.
bool PrintDiscInfo(const std::string& path, const DiscDescription& disc, uint64_t size,
                   JsonObject* json);
// Extracts a disc image into outDir (default: ext_NAME beside it); -1 when the file is no disc
// image, else the exit status.
int ExtractDiscImage(const std::string& path, const std::string& outDir);

}  // namespace lanternfish
