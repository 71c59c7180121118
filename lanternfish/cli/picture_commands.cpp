#include "cli/picture_commands.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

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

int CommandUsageError(const std::string& message) {
  std::fprintf(stderr, "lanternfish-cli: %s\n", message.c_str());
  std::fputs("Try 'lanternfish-cli --help'.\n", stderr);
  return 2;
}

int Failure(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "lanternfish-cli: %s: %s\n", path.c_str(), message.c_str());
  return 1;
}

// Six hexadecimal digits, optionally after '#'.
std::optional<uint32_t> ParseRgb(std::string text) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  uint32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.size() != 6 || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (WriteFileAtomically(path, bytes, &error)) return true;
  std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace

const char* PictureFileExtension(PictureFileFormat format) {
  return format == PictureFileFormat::Png ? ".png" : ".bmp";
}

const char* PictureFileFormatName(PictureFileFormat format) {
  return format == PictureFileFormat::Png ? "PNG" : "BMP";
}

bool TakeFormatOption(std::vector<std::string>& args, PictureFileFormat& format) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--format") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) return false;
    const std::string& value = args[++i];
    if (value == "png") {
      format = PictureFileFormat::Png;
    } else if (value == "bmp") {
      format = PictureFileFormat::Bmp;
    } else {
      return false;
    }
  }
  args = std::move(rest);
  return true;
}

bool WritePictureFile(const CurrentPicture& picture, const std::string& path,
                      PictureFileFormat format, std::string& error) {
  if (format == PictureFileFormat::Png) return WritePng(picture, path, &error);
  errno = 0;
  if (WriteBmp(picture, path)) return true;
  error = errno != 0 ? std::strerror(errno) : "a picture of too many pixels is not written";
  return false;
}

int MakeCelCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  CelFormat format;
  std::optional<bool> coded;
  std::optional<uint32_t> transparent;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--bpp" || arg == "--transparent") {
      if (i + 1 >= args.size()) return CommandUsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--transparent") {
        transparent = ParseRgb(value);
        if (!transparent) return CommandUsageError("--transparent needs a colour as RRGGBB");
        continue;
      }
      const auto parsed =
          std::from_chars(value.data(), value.data() + value.size(), format.bitsPerPixel);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) {
        return CommandUsageError("--bpp needs a number: 1, 2, 4, 6, 8 or 16");
      }
    } else if (arg == "--packed") {
      format.packed = true;
    } else if (arg == "--lrform") {
      format.leftRightForm = true;
    } else if (arg == "--coded" || arg == "--uncoded") {
      if (coded && *coded != (arg == "--coded")) {
        return CommandUsageError("--coded and --uncoded exclude each other");
      }
      coded = arg == "--coded";
    } else if (arg.starts_with("--")) {
      return CommandUsageError("unknown option " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return CommandUsageError("make-cel takes a picture and a cel file");
  const std::string& in = files[0];
  const std::string& out = files[1];
  // Depths below 8 bits are always coded; 8 and 16 bits keep colours unless asked for a palette.
  format.coded = coded.value_or(format.bitsPerPixel < 8);
  const std::string problem = CelFormatProblem(format);
  if (!problem.empty()) return Failure(in, problem);

  InputPicture picture;
  std::string error;
  CelPixels cel;
  std::vector<uint8_t> bytes;
  if (!ReadInputPictureFile(in, kMaxCelPixels, picture, error) ||
      !ChooseCelValues(picture, format, transparent, cel, error) || !EncodeCel(cel, bytes, error)) {
    return Failure(in, error);
  }
  if (cel.droppedLastRow) {
    std::fprintf(stderr,
                 "lanternfish-cli: %s: warning: row %d, the last, is left out: a left/right-form "
                 "cel holds rows in pairs\n",
                 in.c_str(), cel.height);
  }
  if (!WriteOutput(out, bytes)) return 1;
  std::printf("%s: %s, cel of %d x %d, %d bits per pixel, %s%s, ", in.c_str(), out.c_str(),
              cel.width, cel.height, format.bitsPerPixel, format.packed ? "packed" : "unpacked",
              format.leftRightForm ? " in left/right form" : "");
  if (format.coded) {
    std::printf("coded (%zu colours), %zu bytes\n", cel.palette.size(), bytes.size());
  } else {
    std::printf("uncoded, %zu bytes\n", bytes.size());
  }
  return 0;
}

int MakeImagCommand(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.starts_with("--")) return CommandUsageError("unknown option " + arg);
  }
  if (args.size() != 2) return CommandUsageError("make-imag takes a picture and an IMAG file");
  const std::string& in = args[0];
  const std::string& out = args[1];
  InputPicture picture;
  std::string error;
  std::vector<uint8_t> bytes;
  if (!ReadInputPictureFile(in, kMaxImagPixels, picture, error) ||
      !EncodeImag(picture, bytes, error)) {
    return Failure(in, error);
  }
  if (!WriteOutput(out, bytes)) return 1;
  std::printf("%s: %s, IMAG picture of %d x %d, %zu bytes\n", in.c_str(), out.c_str(),
              picture.width, picture.height, bytes.size());
  return 0;
}

}  // namespace lanternfish
