// lanternfish-cli: the viewer's loaders without the window, for scripts and servers. Converts
// pictures to the same BMP files the window saves, reports what a file is recognised as, unpacks
// BIG archives and writes the frames of a stream.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/big_archive.h"
#include "cli/disc_commands.h"
#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/picture_commands.h"
#include "cli/picture_frames.h"
#include "disc/source_path.h"
#include "formats/bmp_writer.h"
#include "show/show_file.h"

namespace lanternfish {

namespace {

constexpr const char* kVersion = "lanternfish-cli " LANTERNFISH_VERSION;

constexpr const char* kUsage =
    "Usage: lanternfish-cli COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  convert PATH... [--format png|bmp]\n"
    "                       convert every file a loader accepts (CEL, IMAG, banner, the first\n"
    "                       frame of a stream) to NAME.bmp (or NAME.png) beside it; a directory\n"
    "                       converts the files it holds (not its subdirectories)\n"
    "  info FILE...         show what each file is recognised as, its size and the loaders'\n"
    "                       codes; for a 3DO disc image its volume name, block count and files\n"
    "  list DISC [--long]   list the files and folders of a 3DO disc image (cooked or raw): kind,\n"
    "                       size, type and path; --long adds the block, the number of copies and\n"
    "                       what the file is recognised as\n"
    "  extract ARCHIVE... [--out DIR]\n"
    "                       unpack BIG archives and 3DO disc images into the folder ext_NAME\n"
    "                       beside each (a disc image into DIR when given)\n"
    "  frames STREAM [--count N] [--out DIR] [--format png|bmp] [--channel N]\n"
    "                       write the frames of a stream as NAME_fr_K.bmp or .png (K from 0), N\n"
    "                       frames (default: the count its film header gives), into DIR (default:\n"
    "                       beside the stream), ending at the last whole frame; a file of many\n"
    "                       cels, or a stream of cel animations and joined pictures, gives every\n"
    "                       frame it holds, a stream of several picture channels each channel's\n"
    "                       as NAME_ch_C_fr_K (--channel N: channel N's alone)\n"
    "  make-cel IN OUT [--bpp 1|2|4|6|8|16] [--packed] [--coded|--uncoded] [--lrform]\n"
    "                [--transparent RRGGBB]\n"
    "                       make a 3DO cel of a PNG or BMP picture (default: 16 bits, unpacked;\n"
    "                       below 8 bits always coded, through a palette of at most 32 colours);\n"
    "                       --lrform stores 16-bit uncoded unpacked rows in pairs, as the frame\n"
    "                       buffer does (an odd last row is left out); pixels of alpha below 128\n"
    "                       or of the colour RRGGBB are transparent. A picture without\n"
    "                       transparent pixels is drawn with its black; in one with them, the\n"
    "                       console skips every pixel of colour 000, so transparent pixels are\n"
    "                       stored as 000 (or skipped by packets) and pure black becomes the\n"
    "                       nearest colour that is not 000 (almost black)\n"
    "  make-imag IN OUT     make a 16-bit IMAG picture of a PNG or BMP picture\n"
    "  audio STREAM OUT.wav [--track N]\n"
    "                       write a sound track of a stream (sound-only streams too) as 16-bit\n"
    "                       PCM WAV; N is the track's channel (default: the stream's clock track)\n"
    "  video STREAM OUT.mkv|OUT.mp4 [--track N|--all-tracks] [--channel N]\n"
    "                       write every frame of a stream once, in file order, with its\n"
    "                       sound, each at its chunk time (the cel animation or joined pictures\n"
    "                       of channel N, default the first, where there is no film): MKV holds\n"
    "                       lossless FFV1 RGB with FLAC, MP4 H.264 (yuv420p) with AAC; a frame\n"
    "                       of another size is scaled to the first frame's size in both; exit\n"
    "                       status 1 when the sound could not be read but the pictures were\n"
    "                       written, or when the stream ends before its last frame\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
#if !LANTERNFISH_PNG || !defined(LANTERNFISH_MOVIE)
    "\n"
    "Left out of this build, as it was made without their libraries (the Windows build):\n"
#endif
#if !LANTERNFISH_PNG
    "  PNG files (--format png; PNG pictures given to make-cel and make-imag), and the colour\n"
    "  quantizer make-cel needs for a coded cel of more colours than its palette holds\n"
#endif
#if !defined(LANTERNFISH_MOVIE)
    "  the video command\n"
#endif
    "\n"
    "Exit status: 0 when everything asked for succeeded; 1 when a file named on the command line\n"
    "was not accepted, or some output could not be written; 2 for a usage error.\n";

int UsageError(const char* message) {
  std::fprintf(stderr, "lanternfish-cli: %s\n", message);
  std::fputs("Try 'lanternfish-cli --help'.\n", stderr);
  return 2;
}

// The files of a directory in name order, taken before anything is written into it.
std::vector<std::string> DirectoryFiles(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kindError;
    if (it->is_regular_file(kindError)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Shows one file and saves it as the window's "Save" would. Returns false when it was shown but
// could not be written.
bool ConvertFile(ViewerState& viewer, const std::string& path, PictureFileFormat format,
                 bool& converted) {
  const ShowResult shown = ShowFile(viewer, path);
  converted = false;
  if (!shown.shown()) return true;
  const std::string target = OutputPathFor(path, PictureFileExtension(format));
  std::string error;
  if (!WritePictureFile(viewer.picture, target, format, error)) {
    std::fprintf(stderr, "lanternfish-cli: %s: cannot write %s: %s\n", path.c_str(), target.c_str(),
                 error.c_str());
    return false;
  }
  converted = true;
  std::printf("%s - Cel saved as %s.\n", path.c_str(), PictureFileFormatName(format));
  return true;
}

int Convert(const std::vector<std::string>& paths, PictureFileFormat format) {
  ViewerState viewer;
  size_t converted = 0;
  size_t examined = 0;
  bool failed = false;
  for (const std::string& path : paths) {
    std::error_code error;
    std::vector<std::string> discFiles;
    const bool discFolder = DiscFolderFiles(path, discFiles);
    if (discFolder || std::filesystem::is_directory(path, error)) {
      // In a directory, files no loader accepts are simply not pictures.
      for (const std::string& file : discFolder ? discFiles : DirectoryFiles(path)) {
        bool done = false;
        ++examined;
        if (!ConvertFile(viewer, file, format, done)) failed = true;
        if (done) ++converted;
      }
      continue;
    }
    bool done = false;
    ++examined;
    if (!ConvertFile(viewer, path, format, done)) failed = true;
    if (done) {
      ++converted;
    } else {
      std::fprintf(stderr, "lanternfish-cli: %s: not converted (no loader accepts it)\n",
                   path.c_str());
      failed = true;
    }
  }
  CloseStream(viewer.stream);
  std::printf("Converted %zu of %zu files.\n", converted, examined);
  return failed ? 1 : 0;
}

const char* CelCodeText(CelResult code) {
  switch (code) {
    case CelResult::Loaded:
      return "loaded";
    case CelResult::CannotOpen:
      return "cannot open";
    case CelResult::TooLong:
      return "longer than 100,000,000 bytes";
    case CelResult::NotACel:
      return "no \"CCB \" at the start";
    case CelResult::NoPixelData:
      return "no \"PDAT\"";
    case CelResult::BadSize:
      return "bad size";
  }
  return "";
}

const char* ImagCodeText(ImagResult code) {
  switch (code) {
    case ImagResult::Loaded:
      return "loaded";
    case ImagResult::CannotOpen:
      return "cannot open";
    case ImagResult::TooLong:
      return "longer than 100,000,000 bytes";
    case ImagResult::NotAnImage:
      return "no \"IMAG\" with \"PDAT\" and no banner signature";
    case ImagResult::BadSize:
      return "bad size";
  }
  return "";
}

bool Info(ViewerState& viewer, const std::string& path) {
  std::string reason;
  const std::unique_ptr<ByteSource> source = OpenSource(path, reason);
  if (!source) {
    std::printf("%s: cannot open\n", path.c_str());
    return false;
  }
  const uint64_t length = source->size();
  ResetBigArchive(viewer.archive);
  ProbeBigArchive(viewer.archive, path);
  const ShowResult shown = ShowFile(viewer, path);
  const CurrentPicture& picture = viewer.picture;

  // Files of many cels, and streams of pictures or sound that no loader shows.
  const FramesOutline outline = OutlineFrames(path, shown.kind == ShownKind::Stream);
  std::printf("%s: %ju bytes, %s", path.c_str(), static_cast<uintmax_t>(length),
              shown.celUnsupportedDepth                 ? "cel of an unsupported depth"
              : !shown.shown() && !outline.kind.empty() ? outline.kind.c_str()
                                                        : ShownKindName(shown.kind));
  if (shown.shown() || shown.celUnsupportedDepth) {
    std::printf(" %d x %d", picture.width, picture.height);
  }
  if (shown.kind == ShownKind::Cel || shown.celUnsupportedDepth) {
    const CelState& cel = viewer.cel;
    std::printf(", DepthCode %u (%d bits per pixel), %s, %s", cel.depthCode(),
                CelBitsPerPixel(cel.depthCode()), cel.packed() ? "packed" : "unpacked",
                cel.uncoded() ? "uncoded" : "coded");
  }
  if (shown.kind == ShownKind::Imag || shown.kind == ShownKind::Banner) {
    std::printf("%s", ImagLayoutNote(path).c_str());
  }
  if (shown.kind == ShownKind::Stream) {
    std::printf(", %d frames", viewer.stream.frameCount);
  }
  std::printf("%s", outline.note.c_str());
  if (viewer.archive.ready) {
    std::printf(", BIG archive of %zu packed files", viewer.archive.items.Count() - 1);
  }
  std::printf("\n  LoadCel %d (%s)", static_cast<int>(shown.celCode), CelCodeText(shown.celCode));
  if (shown.celCode == CelResult::Loaded && !shown.celUnsupportedDepth) {
    std::printf(", DecodeCel %d", static_cast<int>(shown.decodeCode));
  }
  if (shown.imagTried) {
    std::printf(", LoadImag %d (%s)", static_cast<int>(shown.imagCode),
                ImagCodeText(shown.imagCode));
  }
  if (shown.streamTried) std::printf(", OpenStream %d", static_cast<int>(shown.streamCode));
  std::printf("\n");
  std::fputs(outline.lines.c_str(), stdout);
  CloseStream(viewer.stream);
  const bool hasSound = PrintStreamMedia(path);
  return shown.shown() || viewer.archive.ready || hasSound || outline.any();
}

int InfoAll(const std::vector<std::string>& paths) {
  ViewerState viewer;
  bool failed = false;
  for (const std::string& path : paths) {
    bool discOk = true;
    if (PrintDiscInfo(path, discOk)) {
      if (!discOk) failed = true;
      continue;
    }
    if (!Info(viewer, path)) failed = true;
  }
  return failed ? 1 : 0;
}

int Extract(const std::vector<std::string>& paths, const std::string& outDir) {
  BigArchiveState archive;
  bool failed = false;
  for (const std::string& path : paths) {
    ResetBigArchive(archive);
    ProbeBigArchive(archive, path);
    if (!archive.ready) {
      if (const int status = ExtractDiscImage(path, outDir); status >= 0) {
        if (status != 0) failed = true;
        continue;
      }
      std::fprintf(stderr, "lanternfish-cli: %s: not a BIG archive\n", path.c_str());
      failed = true;
      continue;
    }
    const BigExtractSummary summary = ExtractBigArchive(archive, path);
    if (!summary.attempted) {
      std::fprintf(stderr, "lanternfish-cli: %s: cannot open\n", path.c_str());
      failed = true;
      continue;
    }
    std::printf("%s: %zu of %zu items extracted to %s\n", path.c_str(), summary.itemsWritten,
                archive.items.Count(), summary.folder.c_str());
    for (const std::string& failure : summary.failures) {
      std::fprintf(stderr, "lanternfish-cli: %s: cannot write %s\n", path.c_str(), failure.c_str());
    }
    if (summary.itemsSkipped > 0) failed = true;
  }
  return failed ? 1 : 0;
}

int FramesCommand(const std::vector<std::string>& args, PictureFileFormat format) {
  FrameFiles files;
  files.format = format;
  std::string& stream = files.source;
  long long& count = files.count;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--count" || arg == "--out" || arg == "--channel") {
      if (i + 1 >= args.size()) return UsageError("option needs a value");
      const std::string& value = args[++i];
      if (arg == "--out") {
        files.outDir = value;
        continue;
      }
      if (arg == "--channel") {
        uint32_t channel = 0;
        if (!ParseTrackNumber(value, channel)) {
          return UsageError("--channel needs a channel number from 0 to 65535");
        }
        files.channel = static_cast<uint16_t>(channel);
        continue;
      }
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), count);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || count < 0 ||
          count > 100000000) {
        return UsageError("--count needs a number from 0 to 100000000");
      }
    } else if (arg.starts_with("--")) {
      return UsageError("unknown option");
    } else if (stream.empty()) {
      stream = arg;
    } else {
      return UsageError("frames takes one stream");
    }
  }
  if (stream.empty()) return UsageError("frames needs a stream");
  return WriteFrames(files);
}

int Run(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    if (!MovieExportBuiltIn()) {
      std::fputs("\nThis build has no video command: it was built without libavformat.\n", stdout);
    }
    return 0;
  }
  if (command == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "audio") return AudioCommand(args);
  if (command == "video") return VideoCommand(args);
  if (command == "make-cel") return MakeCelCommand(args);
  if (command == "make-imag") return MakeImagCommand(args);
  PictureFileFormat format = PictureFileFormat::Bmp;
  if ((command == "convert" || command == "frames") && !TakeFormatOption(args, format)) {
    return UsageError("--format takes png or bmp");
  }
  if (command == "frames") return FramesCommand(args, format);
  if (command == "list") return ListCommand(args);
  std::string outDir;
  if (command == "extract" && !TakeOutOption(args, outDir)) {
    return UsageError("--out needs a folder");
  }
  if (command != "convert" && command != "info" && command != "extract") {
    return UsageError("unknown command");
  }
  if (args.empty()) return UsageError("no files given");
  if (command == "convert") return Convert(args, format);
  if (command == "info") return InfoAll(args);
  return Extract(args, outDir);
}

}  // namespace

}  // namespace lanternfish

int main(int argc, char** argv) {
  return lanternfish::Run(argc, argv);
}
