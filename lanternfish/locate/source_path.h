// Turns what a user types into bytes: the one floor that knows paths. One way to name a file
// wherever it lives: a path on disk, IMAGE//PATH for a file inside a 3DO
// disc image (the image a regular file, PATH the entry's path inside the disc), ARCHIVE//ITEM for
// an item of a BIG archive (ITEM as extraction names it, "03.big"), and the two together for an
// archive inside a disc (IMAGE//Data/pack.big//03.big). Outputs that would go beside a file inside
// a container go to the same relative path under the container's extraction folder instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disc/opera_disc.h"
#include "io/byte_source.h"
#include "io/result.h"

namespace lanternfish {

// Splits CONTAINER//PATH at the first "//" whose left part is a regular file; false (both left
// empty) for an ordinary path. PATH may itself hold "//" (an archive inside a disc).
bool SplitDiscPath(const std::string& path, std::string& image, std::string& inner);

// The bytes of a file on disk, inside a disc image or inside a BIG archive, or why they cannot be
// had ("no such file", "is a directory", "permission denied", "not a 3DO disc image or BIG
// archive", "no such file in the disc", "no such item in the archive").
Result<std::unique_ptr<ByteSource>> OpenSource(const std::string& path);

// The disc image at imagePath, read once and kept while the file is unchanged, or why it cannot be
// opened ("no such file", kNotDiscImage for a file of another kind, kDiscWithoutRoot).
Result<std::shared_ptr<const DiscImage>> OpenDiscImage(const std::string& imagePath);

// A file on disk opened once to find whether it is a disc image: the disc (kept as OpenDiscImage
// keeps it), or the opened file with why it is none (kNotDiscImage, kDiscWithoutRoot). The file is
// null when the disc was kept from an earlier opening. Fails only when the file cannot be opened.
struct OpenedImageFile {
  std::shared_ptr<const DiscImage> disc;
  std::shared_ptr<const ByteSource> file;
  Failure notDisc;
};
Result<OpenedImageFile> OpenImageFile(const std::string& imagePath);

// What OpenSource gives for containerPath//inner, from the container OpenImageFile opened already:
// the container is not opened again.
Result<std::unique_ptr<ByteSource>> OpenInside(const OpenedImageFile& container,
                                               const std::string& containerPath,
                                               const std::string& inner);

// The folder a disc image is extracted to: its directory, then "ext_" + its name.
std::string DiscExtractFolder(const std::string& imagePath);

// The folder the contents of the container at `path` (a disc image or BIG archive) go to: "ext_"
// + its name beside it; for a container inside another, the same under that one's extraction
// folder (created when missing).
std::string ExtractFolderFor(const std::string& path);

// Where an output named `path` + suffix lands: for a file on disk, beside it; for
// CONTAINER//PATH, ExtractFolderFor(CONTAINER)/PATH + suffix. Creates the missing folders of an
// output inside a container.
std::string OutputPathFor(const std::string& path, const std::string& suffix);

// The folder outputs named after `path` go to: the file's own folder on disk, or the matching
// folder under the disc's extraction folder (created when missing).
std::string OutputFolderFor(const std::string& path);

// For IMAGE//FOLDER (IMAGE// for the disc's root): true, with the IMAGE//PATH names of the files
// directly in that folder in name order; for ARCHIVE// (a BIG archive on disk), its packed files
// in order. False for anything else.
bool DiscFolderFiles(const std::string& path, std::vector<std::string>& files);

}  // namespace lanternfish
