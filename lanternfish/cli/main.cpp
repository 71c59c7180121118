// lanternfish-cli: the viewer's loaders without the window, for scripts and servers. Converts
// pictures to the same BMP files the window saves, reports what a file is recognised as, unpacks
// BIG archives and writes the frames of a stream.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/big_archive.h"
#include "cli/disc_commands.h"
#include "cli/dump_command.h"
#include "cli/info_command.h"
#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "cli/picture_commands.h"
#include "cli/picture_frames.h"
#include "locate/source_path.h"
#include "show/show_file.h"

namespace lanternfish {

namespace {

constexpr const char* kVersion = "lanternfish-cli " LANTERNFISH_VERSION;

constexpr const char* kUsage =
    "Usage: lanternfish-cli COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  convert PATH... [--format png|bmp] [--out DIR]\n"
    "                       convert every file a loader accepts (CEL, IMAG, banner, the first\n"
    "                       frame of a stream) to NAME.bmp (or NAME.png) beside it, or into DIR\n"
    "                       (made when missing); a directory converts the files it holds (not\n"
    "                       its subdirectories)\n"
    "  info FILE...         show what each file is recognised as and its size; for a 3DO disc\n"
    "                       image its volume name, block count and files\n"
    "  list DISC [--long]   list the files and folders of a 3DO disc image (cooked or raw): kind,\n"
    "                       size, type and path; --long adds the block, the number of copies and\n"
    "                       what the file is recognised as; for a BIG archive its items, --long\n"
    "                       giving each item's byte offset in place of the block\n"
    "  extract ARCHIVE... [--out DIR]\n"
    "                       unpack BIG archives and 3DO disc images into the folder ext_NAME\n"
    "                       beside each (a disc image into DIR when given)\n"
    "  frames STREAM [--count N] [--out DIR] [--format png|bmp] [--channel N]\n"
    "                       write the frames of a stream as NAME_fr_K.bmp or .png (K from 0), N\n"
    "                       frames (default: the count its film header gives), into DIR (made\n"
    "                       when missing; default: beside the stream), ending at the last whole "
    "frame; a file of many\n"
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
    "  audio STREAM|SOUNDFILE OUT.wav [--track N]\n"
    "                       write a sound track of a stream (sound-only streams too), or an AIFF\n"
    "                       or AIFF-C sound file (PCM, SDX2), as 16-bit PCM WAV; N is the\n"
    "                       track's channel (default: the stream's clock track)\n"
    "  video STREAM OUT.mkv|OUT.mp4 [--track N|--all-tracks] [--channel N]\n"
    "                       write every frame of a stream once, in file order, with its\n"
    "                       sound, each at its chunk time (the cel animation or joined pictures\n"
    "                       of channel N, default the first, where there is no film): MKV holds\n"
    "                       lossless FFV1 RGB with FLAC, MP4 H.264 (yuv420p) with AAC; a frame\n"
    "                       of another size is scaled to the first frame's size in both; exit\n"
    "                       status 1 when the sound could not be read but the pictures were\n"
    "                       written, or when the stream ends before its last frame\n"
    "  dump SOURCE OUTDIR [--jobs N] [--video mp4|mkv] [--no-copy] [--force] [--quiet]\n"
    "                       turn every file of a folder (and its subfolders), BIG archive or\n"
    "                       disc image into ordinary files under OUTDIR, in the same tree:\n"
    "                       pictures as NAME.png, files of many cels and animations as\n"
    "                       NAME_fr_K.png, streams as NAME.mp4 (or .mkv) with NAME.track-N.wav\n"
    "                       per sound track, sound files as NAME.wav, archives unpacked under\n"
    "                       NAME/ and dumped in turn, anything else copied (not with --no-copy);\n"
    "                       OUTDIR/index.csv lists every file, what it was, its outputs and\n"
    "                       whether it failed. N workers (default: one per processor); a\n"
    "                       second run skips files already done (unless --force); a progress\n"
    "                       line on a terminal (not with --quiet)\n"
    "\n"
    "A file inside a 3DO disc image is named IMAGE//PATH (the path list prints), an item of a\n"
    "BIG archive ARCHIVE//ITEM (03.big, as extract names it), and an item of an archive inside a\n"
    "disc IMAGE//PATH//ITEM; every command reads such files as files on disk, and writes what\n"
    "would go beside one under the container's extraction folder (ext_IMAGE/PATH.png).\n"
    "\n"
    "Every command also takes --verbose (name the loaders' result codes, with what each\n"
    "means, where no loader accepts a file) and --help. An option's value follows it, or\n"
    "is joined to it with '=' (--count=5).\n"
    "\n"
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

// What a converted picture is announced as. The BMP lines keep the window's wording whatever the
// picture was; a PNG line says what it was drawn from.
const char* SavedKindName(ShownKind kind, PictureFileFormat format) {
  if (format == PictureFileFormat::Bmp) return "Cel";
  switch (kind) {
    case ShownKind::Imag:
      return "IMAG picture";
    case ShownKind::Banner:
      return "Banner";
    case ShownKind::Stream:
      return "Stream frame";
    case ShownKind::Cel:
    case ShownKind::Nothing:
      break;
  }
  return "Cel";
}

// Shows one file and saves it as the window's "Save" would, into outDir when given. Each file
// gets one message at most: why it could not be read or written, or, when it was named on the
// command line, that no loader accepts it. Returns false when that message was printed.
bool ConvertFile(ViewerState& viewer, const std::string& path, PictureFileFormat format,
                 const std::string& outDir, bool named, bool verbose, bool& converted) {
  converted = false;
  const ShowResult shown = ShowFile(viewer, path);
  // The cel loader is tried first: when it cannot open the file, no loader can.
  if (!shown.shown() && shown.celCode == CelResult::CannotOpen) {
    ReportFailure(path,
                  "cannot open: " + (shown.unread ? shown.unread->describe() : "not readable"));
    return false;
  }
  if (!shown.shown()) {
    if (!named) return true;
    const std::string damage = DamageNote(viewer, shown, path);
    ReportFailure(path, "not converted: " + (damage.empty() ? "no loader accepts it" : damage) +
                            (verbose ? " (" + LoaderCodes(shown) + ")" : std::string()));
    return false;
  }
  const std::string extension = PictureFileExtension(format);
  const std::string target =
      outDir.empty()
          ? OutputPathFor(path, extension)
          : (std::filesystem::path(outDir) / std::filesystem::path(path).filename()).string() +
                extension;
  std::string error;
  if (!WritePictureFile(viewer.picture, target, format, error)) {
    ReportFailure(path, "cannot write " + target + ": " + error);
    return false;
  }
  converted = true;
  std::printf("%s - %s saved as %s.\n", path.c_str(), SavedKindName(shown.kind, format),
              PictureFileFormatName(format));
  return true;
}

int Convert(const std::vector<std::string>& paths, PictureFileFormat format,
            const std::string& outDir, bool verbose) {
  ViewerState viewer;
  size_t converted = 0;
  size_t examined = 0;
  bool failed = false;
  for (const std::string& path : paths) {
    std::error_code error;
    std::vector<std::string> discFiles;
    const bool discFolder = DiscFolderFiles(path, discFiles);
    const bool folder = discFolder || std::filesystem::is_directory(path, error);
    // In a directory, files no loader accepts are simply not pictures.
    for (const std::string& file : folder ? (discFolder ? discFiles : DirectoryFiles(path))
                                          : std::vector<std::string>{path}) {
      bool done = false;
      ++examined;
      if (!ConvertFile(viewer, file, format, outDir, !folder, verbose, done)) failed = true;
      if (done) ++converted;
    }
  }
  CloseStream(viewer.stream);
  std::printf("Converted %zu of %s.\n", converted,
              Plural(static_cast<long long>(examined), "file", "files").c_str());
  return failed ? 1 : 0;
}

int Extract(const std::vector<std::string>& paths, const std::string& outDir) {
  BigArchiveState archive;
  bool failed = false;
  for (const std::string& path : paths) {
    ResetBigArchive(archive);
    ProbeBigArchive(archive, path);
    if (!archive.ready) {
      if (const Result<std::unique_ptr<ByteSource>> source = OpenSource(path); !source) {
        ReportFailure(path, "cannot open: " + source.reason());
        failed = true;
        continue;
      }
      if (const int status = ExtractDiscImage(path, outDir); status >= 0) {
        if (status != 0) failed = true;
        continue;
      }
      ReportFailure(path, "not a BIG archive");
      failed = true;
      continue;
    }
    const BigExtractSummary summary = ExtractBigArchive(archive, path);
    if (!summary.attempted) {
      const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
      ReportFailure(path, "cannot open: " + (source ? "not readable" : source.reason()));
      failed = true;
      continue;
    }
    std::printf("%s: %zu of %s extracted to %s\n", path.c_str(), summary.itemsWritten,
                Plural(static_cast<long long>(archive.items.Count()), "item", "items").c_str(),
                summary.folder.c_str());
    for (const std::string& failure : summary.failures) {
      ReportFailure(path, "cannot write " + failure);
    }
    if (summary.itemsSkipped > 0) failed = true;
  }
  return failed ? 1 : 0;
}

// What a command line holds once parsed: the operands in order, and the options given, each by
// its long name (a flag with an empty value).
struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;

  bool flag(const std::string& name) const { return options.count(name) != 0; }
  const std::string* value(const std::string& name) const {
    const auto found = options.find(name);
    return found == options.end() ? nullptr : &found->second;
  }
};

// An option: its long name, and the name of its value (null for a flag).
struct KnownOption {
  const char* name;
  const char* valueName;
};

constexpr KnownOption kKnownOptions[] = {
    {"--format", "png|bmp"}, {"--out", "DIR"},
    {"--count", "N"},        {"--channel", "N"},
    {"--track", "N"},        {"--all-tracks", nullptr},
    {"--bpp", "N"},          {"--transparent", "RRGGBB"},
    {"--packed", nullptr},   {"--coded", nullptr},
    {"--uncoded", nullptr},  {"--lrform", nullptr},
    {"--long", nullptr},     {"--jobs", "N"},
    {"--video", "mp4|mkv"},  {"--no-copy", nullptr},
    {"--force", nullptr},    {"--quiet", nullptr},
};

const KnownOption* FindKnownOption(std::string_view name) {
  for (const KnownOption& known : kKnownOptions) {
    if (name == known.name) return &known;
  }
  return nullptr;
}

// Reads an option's value as a whole number from min to max; a usage error names the option.
bool NumberOption(const Arguments& args, const char* name, long long min, long long max,
                  long long& number, int& status) {
  const std::string* text = args.value(name);
  if (text == nullptr) return true;
  const auto parsed = std::from_chars(text->data(), text->data() + text->size(), number);
  if (parsed.ec == std::errc() && parsed.ptr == text->data() + text->size() && number >= min &&
      number <= max) {
    return true;
  }
  status = UsageError(std::string(name) + " needs a number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not '" + *text + "'");
  return false;
}

// --track and --channel name a stream channel: 0 to 65535.
bool ChannelOption(const Arguments& args, const char* name, std::optional<uint16_t>& channel,
                   int& status) {
  long long number = 0;
  if (!NumberOption(args, name, 0, 0xFFFF, number, status)) return false;
  if (args.value(name) != nullptr) channel = static_cast<uint16_t>(number);
  return true;
}

bool FormatOption(const Arguments& args, PictureFileFormat& format, int& status) {
  const std::string* text = args.value("--format");
  if (text == nullptr || *text == "bmp") return true;
  if (*text == "png") {
    format = PictureFileFormat::Png;
    return true;
  }
  status = UsageError("--format takes png or bmp, not '" + *text + "'");
  return false;
}

// The folder of --out, created with its parents when missing; false with the reason printed.
bool OutFolder(const Arguments& args, std::string& folder) {
  const std::string* text = args.value("--out");
  if (text == nullptr) return true;
  folder = *text;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    ReportFailure(folder,
                  "cannot create the folder: " +
                      (error ? error.message() : std::string("a file of that name is there")));
    return false;
  }
  return true;
}

int ConvertCommand(const Arguments& args) {
  if (args.operands.empty()) return UsageError("convert needs files or folders");
  int status = 0;
  PictureFileFormat format = PictureFileFormat::Bmp;
  if (!FormatOption(args, format, status)) return status;
  std::string outDir;
  if (!OutFolder(args, outDir)) return 1;
  return Convert(args.operands, format, outDir, args.flag("--verbose"));
}

int InfoCommand(const Arguments& args) {
  if (args.operands.empty()) return UsageError("info needs files");
  return InfoAll(args.operands, args.flag("--verbose"));
}

int ExtractCommand(const Arguments& args) {
  if (args.operands.empty()) return UsageError("extract needs archives or disc images");
  const std::string* outDir = args.value("--out");
  return Extract(args.operands, outDir != nullptr ? *outDir : std::string());
}

int ListDiscCommand(const Arguments& args) {
  if (args.operands.empty()) return UsageError("list needs a disc image or BIG archive");
  if (args.operands.size() > 1) return UsageError("list takes one disc image or BIG archive");
  return ListCommand(args.operands[0], args.flag("--long"));
}

int FramesCommand(const Arguments& args) {
  if (args.operands.empty()) return UsageError("frames needs a stream");
  if (args.operands.size() > 1) return UsageError("frames takes one stream");
  FrameFiles files;
  files.source = args.operands[0];
  files.verbose = args.flag("--verbose");
  int status = 0;
  if (!FormatOption(args, files.format, status) ||
      !NumberOption(args, "--count", 0, kMaxFrameCount, files.count, status) ||
      !ChannelOption(args, "--channel", files.channel, status)) {
    return status;
  }
  if (!OutFolder(args, files.outDir)) return 1;
  return WriteFrames(files);
}

int MakeCelCommand(const Arguments& args) {
  if (args.operands.size() != 2) return UsageError("make-cel takes a picture and a cel file");
  CelRequest request;
  request.in = args.operands[0];
  request.out = args.operands[1];
  if (const std::string* bpp = args.value("--bpp")) {
    constexpr int kDepths[] = {1, 2, 4, 6, 8, 16};
    const auto parsed =
        std::from_chars(bpp->data(), bpp->data() + bpp->size(), request.format.bitsPerPixel);
    if (parsed.ec != std::errc() || parsed.ptr != bpp->data() + bpp->size() ||
        std::find(std::begin(kDepths), std::end(kDepths), request.format.bitsPerPixel) ==
            std::end(kDepths)) {
      return UsageError("--bpp takes 1, 2, 4, 6, 8 or 16, not '" + *bpp + "'");
    }
  }
  if (const std::string* colour = args.value("--transparent")) {
    request.transparent = ParseRgb(*colour);
    if (!request.transparent) {
      return UsageError("--transparent needs a colour as RRGGBB, not '" + *colour + "'");
    }
  }
  if (args.flag("--coded") && args.flag("--uncoded")) {
    return UsageError("--coded and --uncoded exclude each other");
  }
  if (args.flag("--coded") || args.flag("--uncoded")) request.coded = args.flag("--coded");
  request.format.packed = args.flag("--packed");
  request.format.leftRightForm = args.flag("--lrform");
  return MakeCel(request);
}

int MakeImagCommand(const Arguments& args) {
  if (args.operands.size() != 2) return UsageError("make-imag takes a picture and an IMAG file");
  return MakeImag(args.operands[0], args.operands[1]);
}

// The sound tracks --track and --all-tracks choose.
bool TrackOptions(const Arguments& args, TrackChoice& choice, int& status) {
  std::optional<uint16_t> track;
  if (!ChannelOption(args, "--track", track, status)) return false;
  choice.all = args.flag("--all-tracks");
  choice.byChannel = track.has_value();
  choice.channel = track.value_or(0);
  if (choice.all && choice.byChannel) {
    status = UsageError("--track and --all-tracks exclude each other");
    return false;
  }
  return true;
}

bool EndsWith(const std::string& text, const char* ending) {
  const std::string_view tail(ending);
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

int AudioCommand(const Arguments& args) {
  if (args.operands.size() != 2) return UsageError("audio takes a stream and a WAV file");
  if (!EndsWith(args.operands[1], ".wav")) {
    return UsageError("the sound file must end in .wav: " + args.operands[1]);
  }
  TrackChoice choice;
  int status = 0;
  if (!TrackOptions(args, choice, status)) return status;
  return WriteAudio(args.operands[0], args.operands[1], choice);
}

int VideoCommand(const Arguments& args) {
  TrackChoice choice;
  std::optional<uint16_t> channel;
  int status = 0;
  if (!TrackOptions(args, choice, status) || !ChannelOption(args, "--channel", channel, status)) {
    return status;
  }
  if (args.operands.size() != 2) return UsageError("video takes a stream and a movie file");
  if (!EndsWith(args.operands[1], ".mkv") && !EndsWith(args.operands[1], ".mp4")) {
    return UsageError("the movie file must end in .mkv or .mp4: " + args.operands[1]);
  }
  return WriteVideo(args.operands[0], args.operands[1], choice, channel, args.flag("--verbose"));
}

// Every command: its name, the options it takes besides --verbose and --help, and what runs it.
struct Command {
  const char* name;
  std::vector<const char*> options;
  int (*run)(const Arguments&);
};

int DumpCommand(const Arguments& args) {
  if (args.operands.size() != 2) return UsageError("dump takes a source and an output folder");
  DumpOptions options;
  options.source = args.operands[0];
  options.outDir = args.operands[1];
  long long jobs = 0;
  int status = 0;
  if (!NumberOption(args, "--jobs", 1, 256, jobs, status)) return status;
  options.jobs = static_cast<unsigned>(jobs);
  if (const std::string* video = args.value("--video")) {
    if (*video != "mp4" && *video != "mkv") {
      return UsageError("--video takes mp4 or mkv, not '" + *video + "'");
    }
    options.mkv = *video == "mkv";
  }
  options.copy = !args.flag("--no-copy");
  options.force = args.flag("--force");
  options.quiet = args.flag("--quiet");
  return RunDump(std::move(options));
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"convert", {"--format", "--out"}, ConvertCommand},
      {"info", {}, InfoCommand},
      {"list", {"--long"}, ListDiscCommand},
      {"extract", {"--out"}, ExtractCommand},
      {"frames", {"--count", "--out", "--format", "--channel"}, FramesCommand},
      {"make-cel",
       {"--bpp", "--packed", "--coded", "--uncoded", "--lrform", "--transparent"},
       MakeCelCommand},
      {"make-imag", {}, MakeImagCommand},
      {"audio", {"--track"}, AudioCommand},
      {"video", {"--track", "--all-tracks", "--channel"}, VideoCommand},
      {"dump", {"--jobs", "--video", "--no-copy", "--force", "--quiet"}, DumpCommand},
  };
  return commands;
}

int PrintUsage() {
  std::fputs(kUsage, stdout);
  if (!MovieExportBuiltIn()) {
    std::fputs("\nThis build has no video command: it was built without libavformat.\n", stdout);
  }
  return 0;
}

// The option an unknown argument names, without a value given with '='.
std::string OptionName(const std::string& argument) {
  return argument.substr(0, argument.find('='));
}

// The parser reports an option given without its value as "--count: 1 required N missing".
std::string ParseErrorText(const std::string& message) {
  const size_t colon = message.find(':');
  if (colon != std::string::npos && message.find(" required ") != std::string::npos &&
      message.ends_with(" missing")) {
    if (const KnownOption* known = FindKnownOption(message.substr(0, colon))) {
      return std::string(known->name) + " needs a value: " + known->valueName;
    }
  }
  return message;
}

int Run(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h") return PrintUsage();
  if (name == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  const auto& commands = Commands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [name](const Command& known) { return name == known.name; });
  if (command == commands.end()) {
    if (name.starts_with("-")) return UsageError("unknown option " + std::string(name));
    return UsageError("unknown command '" + std::string(name) + "'");
  }

  // The command's name stands where the parser expects the program's.
  CLI::App parser;
  parser.set_help_flag();
  parser.allow_extras();
  parser.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  Arguments args;
  std::map<std::string, CLI::Option*> given;
  bool help = false;
  bool verbose = false;
  parser.add_flag("-h,--help", help);
  parser.add_flag("--verbose", verbose);
  for (const char* option : command->options) {
    const KnownOption* known = FindKnownOption(option);
    given[option] =
        known->valueName == nullptr
            ? parser.add_flag(option)
            : parser.add_option(option, args.options[option])->type_name(known->valueName);
  }
  parser.add_option("operands", args.operands);
  try {
    parser.parse(argc - 1, argv + 1);
  } catch (const CLI::ParseError& error) {
    return UsageError(ParseErrorText(error.what()));
  }
  if (help) return PrintUsage();
  for (const std::string& extra : parser.remaining()) {
    if (extra.size() > 1 && extra[0] == '-') {
      return UsageError(std::string(command->name) + " has no option " + OptionName(extra));
    }
  }
  for (const auto& [option, parsed] : given) {
    if (parsed->count() == 0) {
      args.options.erase(option);
    } else if (FindKnownOption(option)->valueName == nullptr) {
      args.options[option];
    }
  }
  if (verbose) args.options["--verbose"];
  return command->run(args);
}
}  // namespace

}  // namespace lanternfish

int main(int argc, char** argv) {
  return lanternfish::Run(argc, argv);
}
