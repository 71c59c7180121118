// The commands over 3DO disc images: "list" prints a disc's tree (or a BIG archive's items),
// "info" its label and counts, and "extract" unpacks the whole tree, as it unpacks BIG archives.
#pragma once

#include <string>

namespace lanternfish {

// Lists a disc image's entries, --long with their blocks, copies and kinds, or a BIG archive's
// items, --long with their offsets and kinds; the exit status.
int ListCommand(const std::string& path, bool longForm);
// Prints what info says of a disc image; false (nothing printed) when the file is none. ok turns
// false when the disc is damaged.
bool PrintDiscInfo(const std::string& path, bool& ok);
// Extracts a disc image into outDir (default: ext_NAME beside it); -1 when the file is no disc
// image, else the exit status.
int ExtractDiscImage(const std::string& path, const std::string& outDir);

}  // namespace lanternfish
