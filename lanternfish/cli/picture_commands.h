// The command line's picture writing: the file format of converted pictures and frames (BMP or
// PNG), and the commands that make 3DO cels and IMAG pictures from PNG or BMP files.
#pragma once

#include <string>
#include <vector>

#include "formats/picture.h"

namespace lanternfish {

enum class PictureFileFormat { Bmp, Png };

// ".bmp" or ".png".
const char* PictureFileExtension(PictureFileFormat format);
// "BMP" or "PNG".
const char* PictureFileFormatName(PictureFileFormat format);
// Removes every "--format png|bmp" from args; false for a missing or unknown value.
bool TakeFormatOption(std::vector<std::string>& args, PictureFileFormat& format);
// Creates or replaces the file; false, with the reason in error, when it cannot be written.
bool WritePictureFile(const CurrentPicture& picture, const std::string& path,
                      PictureFileFormat format, std::string& error);

// make-cel IN OUT [--bpp N] [--packed] [--coded|--uncoded] [--lrform] [--transparent RRGGBB]
int MakeCelCommand(const std::vector<std::string>& args);
// make-imag IN OUT
int MakeImagCommand(const std::vector<std::string>& args);

}  // namespace lanternfish
