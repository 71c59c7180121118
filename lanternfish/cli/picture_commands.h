// The command line's picture writing: the file format of converted pictures and frames (BMP or
// PNG), and the commands that make 3DO cels and IMAG pictures from PNG or BMP files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/cel_writer.h"
#include "formats/picture.h"

namespace lanternfish {

enum class PictureFileFormat { Bmp, Png };

// ".bmp" or ".png".
const char* PictureFileExtension(PictureFileFormat format);
// "BMP" or "PNG".
const char* PictureFileFormatName(PictureFileFormat format);
// Creates or replaces the file; false, with the reason in error, when it cannot be written.
bool WritePictureFile(const CurrentPicture& picture, const std::string& path,
                      PictureFileFormat format, std::string& error);

// Six hexadecimal digits, optionally after '#'; nothing for any other text.
std::optional<uint32_t> ParseRgb(std::string text);

// A cel to make of a picture: the format asked for, coded or not when asked (else by depth), and
// the colour that stands for transparent pixels.
struct CelRequest {
  std::string in;
  std::string out;
  CelFormat format;
  std::optional<bool> coded;
  std::optional<uint32_t> transparent;
};
// Makes the cel; returns the exit status.
int MakeCel(const CelRequest& request);
// Makes a 16-bit IMAG picture of the picture in; returns the exit status.
int MakeImag(const std::string& in, const std::string& out);

}  // namespace lanternfish
