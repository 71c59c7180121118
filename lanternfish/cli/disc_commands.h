// The commands over 3DO disc images: "list" prints a disc's tree (or a BIG archive's items),
// "info" its label and counts, and "extract" unpacks the whole tree, as it unpacks BIG archives.
#pragma once

#include <cstdint>
#include <string>

#include "disc/opera_disc.h"
#include "io/result.h"
#include "locate/source_path.h"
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
// The disc image or BIG archive named by path (a file on disk or CONTAINER//PATH), opened once:
// the disc, or the opened file with why it is no disc image. Fails when it cannot be opened.
Result<OpenedImageFile> OpenContainer(const std::string& path);
// Why an opened file that is neither a disc image nor a BIG archive is none: a disc label without
// a readable root directory says so, any other file gets `otherwise`.
std::string NotContainerReason(const OpenedImageFile& opened, const std::string& otherwise);
// Extracts the disc image at path into outDir (default: ext_NAME beside it); the exit status.
int ExtractDiscImage(const std::string& path, const DiscImage& disc, const std::string& outDir);

}  // namespace lanternfish
