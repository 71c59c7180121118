// Whole files and their first bytes read by path, wherever the path leads (a file on disk, one
// inside a disc image or an archive), for the loaders that take bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/picture.h"
#include "formats/picture_input.h"
#include "io/result.h"

namespace lanternfish {

// The file read whole, the length limit applied before anything is allocated; or why not: the
// reason it cannot be opened, "longer than N bytes", or why the read failed ("cut short: 1000 of
// 5000 bytes" for a file that shrank while it was read).
Result<FileImage> ReadFileImage(const std::string& path, uint64_t maxLength);
// The first out.size() bytes of the file; or why not (a file shorter than that is cut short).
Result<void> ReadFileStart(const std::string& path, std::span<uint8_t> out);
// A PNG or BMP picture read from the file (files longer than 100,000,000 bytes are refused); false
// with the reason in error (no file name, no line end).
bool ReadInputPictureFile(const std::string& path, uint64_t maxPixels, InputPicture& picture,
                          std::string& error);

}  // namespace lanternfish
