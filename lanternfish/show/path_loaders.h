// The viewer's loaders as the window calls them, by the selected file's path: the cel and IMAG
// loaders with their result codes, and the probe and extraction of a BIG archive. Each opens the
// path through the locate floor and hands the bytes to the decoders, which never see a path.
#pragma once

#include <string>

#include "archive/big_archive.h"
#include "formats/cel.h"
#include "formats/imag.h"
#include "formats/picture.h"
#include "io/byte_source.h"
#include "io/result.h"

namespace lanternfish {

// The file read whole for the picture loaders (at most kMaxPictureFileLength bytes). On failure
// code is CannotOpen (1) or TooLong (2), as the loaders number them, with the reason.
struct PictureFileRead {
  Result<FileImage> image = FileImage{};
  FileImageResult code = FileImageResult::Ok;
};
PictureFileRead ReadPictureFile(const std::string& path);
// The same from a file already opened.
PictureFileRead ReadPictureSource(const ByteSource& source);

// Reads and checks the file; fills the state and the picture's width and height. Does not decode.
CelResult LoadCel(CelState& cel, CurrentPicture& picture, const std::string& path);
// Reads an IMAG file or banner into the picture. form (optional) tells which of the two was seen.
ImagResult LoadImag(CurrentPicture& picture, const std::string& path, ImagForm* form = nullptr);

// Leaves the state untouched when the file cannot be opened.
void ProbeBigArchive(BigArchiveState& archive, const std::string& path);
// Unpacks the probed archive at path into "ext_" + its name beside it (for an archive inside a
// disc or another archive, under that one's extraction folder).
BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path);

}  // namespace lanternfish
