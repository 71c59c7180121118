/*
 * Turns pictures into files: a picture as BMP or PNG, colour text as a value, and input picture
 * files as cels or IMAG pictures. MakeCel and MakeImag read the input under a pixel limit, encode
 * it, write the bytes through WriteOutput, then print a one-line summary on stdout. A failing step
 * is printed on stderr against the input path and gives exit status 1; an output that cannot be
 * written is reported by WriteOutput.
 */
#include "cli/picture_commands.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "cli/messages.h"
#include "formats/bmp_writer.h"
#include "formats/cel.h"
#include "formats/cel_writer.h"
#include "formats/imag.h"
#include "formats/imag_writer.h"
#include "formats/picture_input.h"
#include "formats/png_writer.h"
#include "io/output_file.h"

namespace lanternfish {

namespace {

// The file is written through WriteFileAtomically; on failure the reason is printed here, so
// callers only return 1.
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (WriteFileAtomically(path, bytes, &error)) return true;
  CannotWrite(path, error);
  return false;
}

}  // namespace

const char* PictureFileExtension(PictureFileFormat format) {
  // Bmp is the only other format, so everything but Png gets ".bmp".
  return format == PictureFileFormat::Png ? ".png" : ".bmp";
}

const char* PictureFileFormatName(PictureFileFormat format) {
  return format == PictureFileFormat::Png ? "PNG" : "BMP";
}

std::optional<uint32_t> ParseRgb(std::string text) {
  // Only one leading '#' is dropped: "##123456" then fails the length check.
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  uint32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // All three checks are needed: six characters, a successful parse and the whole text consumed.
  // "#1A2b3C" gives 0x1A2B3C; "fff" and "+12345" give nothing.
  if (text.size() != 6 || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool WritePictureFile(const CurrentPicture& picture, const std::string& path,
                      PictureFileFormat format, std::string& error) {
  if (format == PictureFileFormat::Png) return WritePng(picture, path, &error);
  return WriteBmp(picture, path, &error);
}

int MakeCel(const CelRequest& request) {
  const std::string& in = request.in;
  const std::string& out = request.out;
  CelFormat format = request.format;
  const std::optional<bool>& coded = request.coded;
  const std::optional<uint32_t>& transparent = request.transparent;
  // Depths below 8 bits are always coded; 8 and 16 bits keep colours unless asked for a palette.
  format.coded = coded.value_or(format.bitsPerPixel < 8);
  // The format is checked before the input is read, and its problem is reported against the input
  // path.
  const std::string problem = CelFormatProblem(format);
  if (!problem.empty()) return ReportFailure(in, problem);

  InputPicture picture;
  std::string error;
  CelPixels cel;
  std::vector<uint8_t> bytes;
  // The chain stops at the first step that fails; each leaves its reason in error, so one report
  // covers all three.
  if (!ReadInputPictureFile(in, kMaxCelPixels, picture, error) ||
      !ChooseCelValues(picture, format, transparent, cel, error) || !EncodeCel(cel, bytes, error)) {
    return ReportFailure(in, error);
  }
  // The dropped row is only a warning: the cel is still written and the status stays 0.
  if (cel.droppedLastRow) {
    ReportFailure(in, "warning: row " + std::to_string(cel.height) +
                          ", the last, is left out: a left/right-form cel holds rows in pairs");
  }
  // The summary is printed only after the file is written.
  if (!WriteOutput(out, bytes)) return 1;
  std::printf("%s: %s, cel of %d x %d, %d bits per pixel, %s%s, ", in.c_str(), out.c_str(),
              cel.width, cel.height, format.bitsPerPixel, format.packed ? "packed" : "unpacked",
              format.leftRightForm ? " in left/right form" : "");
  // Coded cels also tell how many palette colours they hold, e.g. "coded (16 colours), 2048
  // bytes".
  if (format.coded) {
    std::printf("coded (%s), %s\n",
                Plural(static_cast<long long>(cel.palette.size()), "colour", "colours").c_str(),
                Plural(static_cast<long long>(bytes.size()), "byte", "bytes").c_str());
  } else {
    std::printf("uncoded, %s\n",
                Plural(static_cast<long long>(bytes.size()), "byte", "bytes").c_str());
  }
  return 0;
}

int MakeImag(const std::string& in, const std::string& out) {
  InputPicture picture;
  std::string error;
  std::vector<uint8_t> bytes;
  if (!ReadInputPictureFile(in, kMaxImagPixels, picture, error) ||
      !EncodeImag(picture, bytes, error)) {
    return ReportFailure(in, error);
  }
  if (!WriteOutput(out, bytes)) return 1;
  // The byte count here is the raw number, not worded through Plural.
  std::printf("%s: %s, IMAG picture of %d x %d, %zu bytes\n", in.c_str(), out.c_str(),
              picture.width, picture.height, bytes.size());
  return 0;
}

}  // namespace lanternfish
