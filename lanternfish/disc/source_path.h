// One way to name a file wherever it lives: a path on disk, or IMAGE//PATH for a file inside a
// 3DO disc image (the image a regular file, PATH the entry's path inside the disc). Outputs that
// would go beside a file inside a disc go to the same relative path under the disc's extraction
// folder instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disc/opera_disc.h"
#include "io/byte_source.h"

namespace lanternfish {

// Splits IMAGE//PATH at the first "//" whose left part is a regular file; false (both left
// empty) for an ordinary path.
bool SplitDiscPath(const std::string& path, std::string& image, std::string& inner);

// The bytes of a file on disk or inside a disc image; null when it cannot be opened, with the
// reason ("no such file", "is a directory", "permission denied", "not a 3DO disc image",
// "no such file in the disc").
std::unique_ptr<ByteSource> OpenSource(const std::string& path, std::string& reason);

// The disc image at imagePath, read once and kept while the file is unchanged; null when it cannot
// be opened or is no 3DO disc image, with the reason.
std::shared_ptr<const DiscImage> OpenDiscImage(const std::string& imagePath, std::string& reason);

// The folder a disc image is extracted to: its directory, then "ext_" + its name.
std::string DiscExtractFolder(const std::string& imagePath);

// Where an output named `path` + suffix lands: for a file on disk, beside it; for IMAGE//PATH,
// DiscExtractFolder(IMAGE)/PATH + suffix. Creates the missing folders of a disc output.
std::string OutputPathFor(const std::string& path, const std::string& suffix);

// The folder outputs named after `path` go to: the file's own folder on disk, or the matching
// folder under the disc's extraction folder (created when missing).
std::string OutputFolderFor(const std::string& path);

// For IMAGE//FOLDER (IMAGE// for the disc's root): true, with the IMAGE//PATH names of the files
// directly in that folder in name order. False for anything else.
bool DiscFolderFiles(const std::string& path, std::vector<std::string>& files);

}  // namespace lanternfish
