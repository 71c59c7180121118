// lanternfish-cli: the viewer's loaders without the window, for scripts and servers. Converts
// pictures to the same BMP files the window saves, reports what a file is recognised as, unpacks
// BIG archives and disc images, writes the frames and sound of streams and dumps whole trees.
//
// Every command and option is declared once, below, to CLI11: the parser checks the values (each
// with the message a user reads), and both the usage text and each command's --help are written
// from the same declarations.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/convert_command.h"
#include "cli/disc_commands.h"
#include "cli/dump_command.h"
#include "cli/info_command.h"
#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "cli/picture_commands.h"
#include "cli/picture_frames.h"

namespace lanternfish {

namespace {

// LANTERNFISH_VERSION must be a string literal from the build, because it is joined to this text
// at compile time; Run prints the result for --version.
constexpr const char* kVersion = "lanternfish-cli " LANTERNFISH_VERSION;

// The text after the list of commands in the usage text.
constexpr const char* kUsageEnd =
    "\n"
    "A file inside a 3DO disc image is named IMAGE//PATH (the path list prints), an item of a\n"
    "BIG archive ARCHIVE//ITEM (03.big, as extract names it), and an item of an archive inside a\n"
    "disc IMAGE//PATH//ITEM; every command reads such files as files on disk, and writes what\n"
    "would go beside one under the container's extraction folder (ext_IMAGE/PATH.png).\n"
    "\n"
    "Every command also takes --verbose (name the loaders' result codes, with what each\n"
    "means, where no loader accepts a file) and --help (that command's options). An option's\n"
    "value follows it, or is joined to it with '=' (--count=5).\n"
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

// The width the usage text is wrapped to, and the column descriptions start in.
constexpr size_t kTextWidth = 96;
// Option names and synopses shorter than this column are padded out to it, and longer ones push
// their description onto the next line, indented to it.
constexpr size_t kDescriptionColumn = 23;
// Stands for a blank that the wrapping of the usage text keeps.
constexpr char kBoundBlank = '\x01';

// Every value any command takes, typed; each command binds the options it declares.
struct Values {
  std::vector<std::string> operands;
  std::string format = "bmp";
  std::string out;
  // Stays -1 unless --count is given, because the validator for --count refuses anything below 0.
  long long count = -1;
  // Read only through ChannelOf and TracksOf, which check whether the option was given, so this
  // default 0 is never taken for channel 0.
  long long channel = 0;
  long long track = 0;
  // Stays 0 unless -j is given, because the validator for -j accepts only 1 to 256.
  long long jobs = 0;
  int bpp = 16;
  std::string transparent;
  std::string video = "mp4";
  // When both coded and uncoded stay false, neither flag was given, and RunMakeCel leaves the
  // request's own default in place.
  bool allTracks = false, packed = false, coded = false, uncoded = false, lrform = false;
  bool longForm = false, json = false, noCopy = false, force = false, quiet = false;
  bool verbose = false;
};

// Declared ahead of its definition because RunCommand takes a Command.
struct Command;
using RunCommand = int (*)(const Command&, const Values&);

// A command: its name, its operands as the usage text shows them, what it does, the CLI11
// subcommand its options are declared on, and what runs it.
struct Command {
  const char* name;
  const char* operands;
  const char* description;
  RunCommand run;
  // Stays null until Run creates the subcommand, and given() dereferences it, so given() may be
  // called only after that.
  CLI::App* app = nullptr;

  // Counts how many times the option appeared on the command line, so a default value does not
  // count. CLI11's get_option throws for a name not declared on this subcommand, so only a command
  // that declares the option may ask about it.
  bool given(const char* option) const { return app->get_option(option)->count() > 0; }
};

// The first usage message a validator wrote: CLI11 stops at the first value it refuses, and this
// is the text the user reads for it.
std::string& RefusedValue() {
  // Function-local static shared by every validator. It is written during parsing and read by
  // Run's catch handler after parse throws.
  static std::string message;
  return message;
}

// A validator of option name that passes a value when why() says nothing about it.
CLI::Validator Check(std::function<std::string(const std::string&)> why) {
  // A CLI11 validator passes a value by returning an empty string. The empty description keeps the
  // validator from adding anything to the help text.
  return CLI::Validator(
      [why = std::move(why)](std::string& value) {
        std::string message = why(value);
        // Only the first refusal is kept. CLI11 stops at the first value it refuses, so that
        // message describes the error the user actually made.
        if (!message.empty() && RefusedValue().empty()) RefusedValue() = message;
        return message;
      },
      "");
}

// A whole number from min to max.
CLI::Validator NumberFrom(const std::string& option, long long min, long long max) {
  return Check([option, min, max](const std::string& text) {
    long long number = 0;
    // from_chars refuses leading blanks and a '+', and reports values beyond long long as out of
    // range. The end-pointer test refuses trailing text, so "5x" is refused even though "5"
    // parses.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && number >= min &&
        number <= max) {
      return std::string();
    }
    return option + " needs a number from " + std::to_string(min) + " to " + std::to_string(max) +
           ", not '" + text + "'";
  });
}

// One of a few words: "--format takes png or bmp, not 'gif'".
CLI::Validator OneOf(const std::string& option, std::vector<std::string> choices) {
  std::string list;
  for (size_t i = 0; i < choices.size(); ++i) {
    // Builds the list of choices in readable form: {"png", "bmp"} gives "png or bmp", and three
    // choices a, b, c give "a, b or c".
    list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  }
  return Check([option, choices = std::move(choices), list](const std::string& text) {
    if (std::find(choices.begin(), choices.end(), text) != choices.end()) return std::string();
    return option + " takes " + list + ", not '" + text + "'";
  });
}

CLI::Option* AddNumber(CLI::App* app, const char* names, const char* what, long long& value,
                       long long min, long long max) {
  CLI::Option* option = app->add_option(names, value, what);
  // get_name() gives the long name, so "-j,--jobs" is named --jobs in messages; "N" is what the
  // synopsis and help show as the value.
  return option->check(NumberFrom(option->get_name(), min, max))->type_name("N");
}

CLI::Option* AddChoice(CLI::App* app, const char* names, const char* what, std::string& value,
                       std::vector<std::string> choices) {
  CLI::Option* option = app->add_option(names, value, what);
  std::string typeName;
  // The type name joins the choices with bars, for example "png|bmp", as the synopsis shows them.
  for (const std::string& choice : choices) typeName += (typeName.empty() ? "" : "|") + choice;
  return option->check(OneOf(option->get_name(), std::move(choices)))->type_name(typeName);
}

// The folder of --out, created with its parents when missing; false with the reason printed.
bool MakeOutFolder(const std::string& folder) {
  // An empty folder means --out was not given, so there is nothing to create.
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories sets no error when the folder already exists. The is_directory test catches
  // a path that is already a file; when no error code was set in that case, the second message
  // gives the reason.
  if (error || !std::filesystem::is_directory(folder, error)) {
    ReportFailure(folder,
                  "cannot create the folder: " +
                      (error ? error.message() : std::string("a file of that name is there")));
    return false;
  }
  return true;
}

PictureFileFormat FormatOf(const Values& values) {
  // Anything other than "png" means BMP; the validator for --format lets through only these two
  // words.
  return values.format == "png" ? PictureFileFormat::Png : PictureFileFormat::Bmp;
}

TrackChoice TracksOf(const Command& command, const Values& values) {
  TrackChoice choice;
  choice.all = values.allTracks;
  // byChannel is set only when --track was typed, so the default 0 is not taken for a choice of
  // channel 0.
  choice.byChannel = command.given("--track");
  // The validator limits --track to 0 through 0xFFFF, so both this cast and the one in ChannelOf
  // keep the value unchanged.
  choice.channel = static_cast<uint32_t>(values.track);
  return choice;
}

std::optional<uint16_t> ChannelOf(const Command& command, const Values& values) {
  if (!command.given("--channel")) return std::nullopt;
  return static_cast<uint16_t>(values.channel);
}

// Compares without regard to case, so "OUT.WAV" matches ".wav".
bool EndsWith(const std::string& text, const char* ending) {
  const std::string_view tail(ending);
  if (text.size() < tail.size()) return false;
  // Compares the ending with the last tail.size() characters of the text.
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

int RunConvert(const Command&, const Values& values) {
  // Operands are collected by one positional option that takes any number of them, so each Run
  // function checks their count itself.
  if (values.operands.empty()) return UsageError("convert needs files or folders");
  // The folder is made before anything is written; if it cannot be made, the command returns 1,
  // the exit status for output that could not be written.
  if (!MakeOutFolder(values.out)) return 1;
  return Convert(values.operands, FormatOf(values), values.out, values.verbose);
}

int RunInfo(const Command&, const Values& values) {
  if (values.operands.empty()) return UsageError("info needs files");
  return InfoAll(values.operands, values.verbose, values.json);
}

int RunList(const Command&, const Values& values) {
  if (values.operands.empty()) return UsageError("list needs a disc image or BIG archive");
  if (values.operands.size() > 1) return UsageError("list takes one disc image or BIG archive");
  return ListCommand(values.operands[0], values.longForm, values.json);
}

int RunExtract(const Command&, const Values& values) {
  if (values.operands.empty()) return UsageError("extract needs archives or disc images");
  return Extract(values.operands, values.out);
}

int RunFrames(const Command& command, const Values& values) {
  if (values.operands.empty()) return UsageError("frames needs a stream");
  if (values.operands.size() > 1) return UsageError("frames takes one stream");
  FrameFiles files;
  files.source = values.operands[0];
  files.verbose = values.verbose;
  files.format = FormatOf(values);
  // -1 when --count was not given.
  files.count = values.count;
  files.channel = ChannelOf(command, values);
  files.outDir = values.out;
  if (!MakeOutFolder(files.outDir)) return 1;
  return WriteFrames(files);
}

int RunMakeCel(const Command& command, const Values& values) {
  if (values.operands.size() != 2) return UsageError("make-cel takes a picture and a cel file");
  CelRequest request;
  request.in = values.operands[0];
  request.out = values.operands[1];
  request.format.bitsPerPixel = values.bpp;
  // The --transparent validator already ran ParseRgb on this text, so the parse succeeds here.
  if (command.given("--transparent")) request.transparent = ParseRgb(values.transparent);
  // --coded and --uncoded exclude each other, so at most one of them is true; when neither is
  // given, request.coded keeps its default.
  if (values.coded || values.uncoded) request.coded = values.coded;
  request.format.packed = values.packed;
  request.format.leftRightForm = values.lrform;
  return MakeCel(request);
}

int RunMakeImag(const Command&, const Values& values) {
  if (values.operands.size() != 2) {
    return UsageError("make-imag takes a picture and an IMAG file");
  }
  return MakeImag(values.operands[0], values.operands[1]);
}

int RunAudio(const Command& command, const Values& values) {
  if (values.operands.size() != 2) return UsageError("audio takes a stream and a WAV file");
  // The extension is checked here, before any file is read, so a wrong name is reported as a usage
  // error with exit status 2.
  if (!EndsWith(values.operands[1], ".wav")) {
    return UsageError("the sound file must end in .wav: " + values.operands[1]);
  }
  return WriteAudio(values.operands[0], values.operands[1], TracksOf(command, values));
}

int RunVideo(const Command& command, const Values& values) {
  if (values.operands.size() != 2) return UsageError("video takes a stream and a movie file");
  if (!EndsWith(values.operands[1], ".mkv") && !EndsWith(values.operands[1], ".mp4")) {
    return UsageError("the movie file must end in .mkv or .mp4: " + values.operands[1]);
  }
  return WriteVideo(values.operands[0], values.operands[1], TracksOf(command, values),
                    ChannelOf(command, values), values.verbose);
}

int RunDumpCommand(const Command&, const Values& values) {
  if (values.operands.size() != 2) return UsageError("dump takes a source and an output folder");
  DumpOptions options;
  options.source = values.operands[0];
  options.outDir = values.operands[1];
  // 0 when -j was not given.
  options.jobs = static_cast<unsigned>(values.jobs);
  options.mkv = values.video == "mkv";
  options.copy = !values.noCopy;
  options.force = values.force;
  options.quiet = values.quiet;
  return RunDump(std::move(options));
}

// The commands, in the order the usage text lists them.
std::vector<Command> CommandList() {
  // Each entry's app pointer is filled in later by Run; the descriptions are wrapped into both the
  // usage text and each command's help.
  return {
      {"convert", "PATH...",
       "convert every file a loader accepts (CEL, IMAG, banner, the first frame of a stream) to "
       "NAME.bmp (or NAME.png) beside it, or into DIR (made when missing); a directory converts "
       "the files it holds (not its subdirectories)",
       RunConvert},
      {"info", "FILE...",
       "show what each file is recognised as and its size; for a 3DO disc image its volume "
       "name, block count and files; --json: one JSON object per file",
       RunInfo},
      {"list", "DISC",
       "list the files and folders of a 3DO disc image (cooked or raw), or of one folder of it "
       "named DISC//FOLDER: kind, size, type and path; --long adds the block, the number of "
       "copies and what the file is recognised as; for a BIG archive its items, --long giving "
       "each item's byte offset in place of the block; --json: one JSON object per entry",
       RunList},
      {"extract", "ARCHIVE...",
       "unpack BIG archives and 3DO disc images into the folder ext_NAME beside each (a disc "
       "image into DIR when given)",
       RunExtract},
      {"frames", "STREAM",
       "write the frames of a stream as NAME_fr_K.bmp or .png (K from 0), N frames (default: "
       "the count its film header gives), into DIR (made when missing; default: beside the "
       "stream), ending at the last whole frame; a file of many cels, or a stream of cel "
       "animations and joined pictures, gives every frame it holds, a stream of several picture "
       "channels each channel's as NAME_ch_C_fr_K (--channel N: channel N's alone)",
       RunFrames},
      {"make-cel", "IN OUT",
       "make a 3DO cel of a PNG or BMP picture (default: 16 bits, unpacked; below 8 bits always "
       "coded, through a palette of at most 32 colours); --lrform stores 16-bit uncoded "
       "unpacked rows in pairs, as the frame buffer does (an odd last row is left out); pixels "
       "of alpha below 128 or of the colour RRGGBB are transparent. A picture without "
       "transparent pixels is drawn with its black; in one with them, the console skips every "
       "pixel of colour 000, so transparent pixels are stored as 000 (or skipped by packets) "
       "and pure black becomes the nearest colour that is not 000 (almost black)",
       RunMakeCel},
      {"make-imag", "IN OUT", "make a 16-bit IMAG picture of a PNG or BMP picture", RunMakeImag},
      {"audio", "STREAM|SOUNDFILE OUT.wav",
       "write a sound track of a stream (sound-only streams too), or an AIFF or AIFF-C sound "
       "file (PCM, SDX2), as 16-bit PCM WAV; N is the track's channel (default: the stream's "
       "clock track)",
       RunAudio},
      {"video", "STREAM OUT.mkv|OUT.mp4",
       "write every frame of a stream once, in file order, with its sound, each at its chunk "
       "time (the cel animation or joined pictures of channel N, default the first, where there "
       "is no film): MKV holds lossless FFV1 RGB with FLAC, MP4 H.264 (yuv420p) with AAC; a "
       "frame of another size is scaled to the first frame's size in both; exit status 1 when "
       "the sound could not be read but the pictures were written, or when the stream ends "
       "before its last frame",
       RunVideo},
      {"dump", "SOURCE OUTDIR",
       "turn every file of a folder (and its subfolders), BIG archive or disc image into "
       "ordinary files under OUTDIR, in the same tree: pictures as NAME.png, files of many cels "
       "and animations as NAME_fr_K.png, streams as NAME.mp4 (or .mkv) with NAME.track-N.wav "
       "per sound track, sound files as NAME.wav, archives unpacked under NAME/ and dumped in "
       "turn, anything else copied (not with --no-copy); OUTDIR/index.csv lists every file, "
       "what it was, its outputs and whether it failed, with the reason. N workers (default: "
       "one per processor); a second run skips files already done (unless --force); a progress "
       "line on a terminal (not with --quiet)",
       RunDumpCommand},
  };
}

// Declares each command's options on its own subcommand.
void DeclareOptions(Command& command, Values& values) {
  // One Values object is shared by all subcommands, each binding only the fields for its own
  // options. Only the named subcommand parses, so every other field keeps its default.
  CLI::App* app = command.app;
  const std::string name = command.name;
  // Takes every operand, however many; the Run functions check the count.
  app->add_option("operands", values.operands);
  const auto format = [&] {
    AddChoice(app, "--format", "the format of the pictures (default: bmp)", values.format,
              {"png", "bmp"});
  };
  const auto out = [&](const char* what) { return app->add_option("-o,--out", values.out, what); };
  const auto channel = [&](const char* what) {
    // The upper limit is 0xFFFF so that ChannelOf's cast to uint16_t keeps the value.
    AddNumber(app, "--channel", what, values.channel, 0, 0xFFFF);
  };
  if (name == "convert") {
    format();
    out("the folder to write the pictures into, made when missing")->type_name("DIR");
  } else if (name == "info") {
    app->add_flag("--json", values.json, "print JSON: one object per file");
  } else if (name == "list") {
    app->add_flag("--long", values.longForm,
                  "add each entry's block (an item's offset), its copies and its kind");
    app->add_flag("--json", values.json, "print JSON: one object per entry");
  } else if (name == "extract") {
    out("the folder a disc image is extracted into")->type_name("DIR");
  } else if (name == "frames") {
    AddNumber(app, "--count", "the number of frames to write (default: all)", values.count, 0,
              kMaxFrameCount);
    out("the folder to write the frames into, made when missing")->type_name("DIR");
    format();
    channel("the picture channel to write");
  } else if (name == "make-cel") {
    CLI::Option* bpp = app->add_option("--bpp", values.bpp, "bits per pixel (default: 16)");
    // The check runs on the text before CLI11 converts it to an int, so "3" is refused with "--bpp
    // takes 1, 2, 4, 6, 8 or 16, not '3'".
    bpp->check(OneOf("--bpp", {"1", "2", "4", "6", "8", "16"}))->type_name("1|2|4|6|8|16");
    app->add_flag("--packed", values.packed, "store the rows as packets");
    CLI::Option* coded = app->add_flag("--coded", values.coded, "pixels index a palette");
    CLI::Option* uncoded = app->add_flag("--uncoded", values.uncoded, "pixels are colours");
    // Each flag excludes the other, so giving both in either order raises ExcludesError, and
    // Synopsis shows them together as "[--coded|--uncoded]".
    coded->excludes(uncoded);
    uncoded->excludes(coded);
    app->add_flag("--lrform", values.lrform, "store 16-bit rows in pairs (left/right form)");
    // The colour is checked at parse time, so a bad colour is a usage error before RunMakeCel
    // runs.
    app->add_option("--transparent", values.transparent, "the colour of transparent pixels")
        ->check(Check([](const std::string& text) {
          return ParseRgb(text) ? std::string()
                                : "--transparent needs a colour as RRGGBB, not '" + text + "'";
        }))
        ->type_name("RRGGBB");
  } else if (name == "audio" || name == "video") {
    CLI::Option* track =
        AddNumber(app, "--track", "the sound track, by its channel", values.track, 0, 0xFFFF);
    if (name == "video") {
      CLI::Option* all = app->add_flag("--all-tracks", values.allTracks, "every sound track");
      // Each excludes the other, so Synopsis shows the pair as "[--track N|--all-tracks]" and
      // giving both is reported by ExcludedPair.
      track->excludes(all);
      all->excludes(track);
      channel("the picture channel where the stream has no film");
    }
  } else if (name == "dump") {
    AddNumber(app, "-j,--jobs", "the number of workers (default: one per processor)", values.jobs,
              1, 256);
    AddChoice(app, "--video", "the movie file of a stream (default: mp4)", values.video,
              {"mp4", "mkv"});
    app->add_flag("--no-copy", values.noCopy, "leave out the files of no known kind");
    app->add_flag("--force", values.force, "do again what an earlier run finished");
    app->add_flag("-q,--quiet", values.quiet, "no progress line");
  }
  // Declared last, on every command; Hidden keeps it out of the synopses because the text after
  // the command list describes it once for all commands.
  app->add_flag("--verbose", values.verbose, "name the loaders' result codes");
}

bool Hidden(const CLI::Option* option) {
  // Operands are shown from command.operands; --help and --verbose are described once, in the text
  // after the command list.
  return option->get_positional() || option->get_name() == "--help" ||
         option->get_name() == "--verbose";
}

// "[--out DIR]", or "[--track N|--all-tracks]" for options that exclude each other.
std::string Synopsis(const Command& command) {
  std::string text = std::string(command.name) + " " + command.operands;
  std::vector<const CLI::Option*> shown;
  for (const CLI::Option* option : command.app->get_options()) {
    if (Hidden(option)) continue;
    // An option is skipped when an option already shown excludes it, because it was printed in
    // that option's brackets. For video, --track is shown first and takes --all-tracks into its
    // brackets, so --all-tracks is skipped when the loop reaches it.
    if (std::any_of(shown.begin(), shown.end(), [option](const CLI::Option* before) {
          return before->get_excludes().count(const_cast<CLI::Option*>(option)) > 0;
        })) {
      continue;
    }
    shown.push_back(option);
    std::string part;
    const auto add = [&part](const CLI::Option* one) {
      part += (part.empty() ? "" : "|") + one->get_name();
      // Flags expect no value, so only options that take one get their type name, as in "--out
      // DIR".
      if (one->get_items_expected_max() > 0) part += " " + one->get_type_name();
    };
    add(option);
    for (const CLI::Option* other : option->get_excludes()) add(other);
    // Blanks inside brackets do not break the line: the usage text wraps whole options.
    std::replace(part.begin(), part.end(), ' ', kBoundBlank);
    text += " [" + part + "]";
  }
  return text;
}

std::string Unbound(std::string text) {
  // Turns the bound blanks back into spaces once wrapping is done.
  std::replace(text.begin(), text.end(), kBoundBlank, ' ');
  return text;
}

// Words wrapped to the text width after what text holds already, each new line indented.
std::string Wrapped(std::string text, const std::string& words, size_t indent) {
  // lineStart is where the last line of the existing text begins. wordOnLine is true when that
  // line has text that does not end in a blank, so the next word needs a space before it; after "
  // " no space is added.
  size_t lineStart = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  bool wordOnLine = text.size() > lineStart && text.back() != ' ';
  for (size_t at = 0; at < words.size();) {
    // Words are split at single spaces. A bound blank is not a space, so a whole bracketed option
    // moves as one word.
    const size_t end = std::min(words.find(' ', at), words.size());
    const std::string word = words.substr(at, end - at);
    at = end + 1;
    // The test counts the separating space. A word longer than the width is still put on a line of
    // its own, never split.
    if (wordOnLine && text.size() - lineStart + 1 + word.size() > kTextWidth) {
      text += "\n";
      lineStart = text.size();
      text += std::string(indent, ' ');
    } else if (wordOnLine) {
      text += ' ';
    }
    text += word;
    wordOnLine = true;
  }
  return text + "\n";
}

std::string UsageText(const std::vector<Command>& commands) {
  std::string text = "Usage: lanternfish-cli COMMAND ARGUMENTS\n\nCommands:\n";
  for (const Command& command : commands) {
    // Synopsis continuation lines are indented one column past where the operands start: for
    // "dump", the operands start at column 7 and continuation lines at column 8.
    std::string synopsis = Unbound(Wrapped("  ", Synopsis(command), 4 + std::strlen(command.name)));
    // Removes the newline Wrapped added, so the description can continue on the same line.
    synopsis.pop_back();
    // When the synopsis is a single line, rfind returns npos and the unsigned +1 wraps to 0, the
    // start of the text.
    const size_t lastLine = synopsis.rfind('\n') + 1;
    // "  make-imag IN OUT" is 18 characters, so it is padded with 5 blanks to column 23; "  info
    // FILE... [--json]" is 23 characters, so its description starts on the next line instead.
    if (synopsis.size() - lastLine + 1 < kDescriptionColumn) {
      synopsis += std::string(kDescriptionColumn - (synopsis.size() - lastLine), ' ');
    } else {
      synopsis += "\n" + std::string(kDescriptionColumn, ' ');
    }
    text += Wrapped(synopsis, command.description, kDescriptionColumn);
  }
  return text + kUsageEnd;
}

// What "COMMAND --help" prints: its synopsis, what it does and each of its options.
std::string CommandHelp(const Command& command) {
  // The synopsis and description are wrapped separately: the description starts at column 0, and
  // --help and --verbose are listed among the options, unlike in the usage text.
  std::string text = Unbound(Wrapped("Usage: lanternfish-cli ", Synopsis(command), 4)) + "\n" +
                     Wrapped("", command.description, 0) + "\nOptions:\n";
  for (const CLI::Option* option : command.app->get_options()) {
    if (option->get_positional()) continue;
    // get_name(false, true) lists every name of the option, for example "-o,--out".
    std::string names = "  " + option->get_name(false, true);
    if (option->get_items_expected_max() > 0) names += " " + option->get_type_name();
    // The same column rule as in the usage text: "  -o,--out DIR" is 14 characters, so its
    // description starts at column 23 on the same line.
    names += names.size() + 1 < kDescriptionColumn
                 ? std::string(kDescriptionColumn - names.size(), ' ')
                 : "\n" + std::string(kDescriptionColumn, ' ');
    text += Wrapped(names, option->get_description(), kDescriptionColumn);
  }
  return text;
}

int PrintUsage(const std::vector<Command>& commands) {
  std::fputs(UsageText(commands).c_str(), stdout);
  if (!MovieExportBuiltIn()) {
    std::fputs("\nThis build has no video command: it was built without libavformat.\n", stdout);
  }
  return 0;
}

// "--count" at the end of the line, or before another option, lacks its value: CLI11 would say
// so in its own words, this names the value the option takes.
std::optional<std::string> MissingValue(const CLI::App& app, int argc, char** argv) {
  // Starts at argv[2], because argv[1] is the command name, and stops at "--", after which nothing
  // is an option. An argument holding '=' carries its own value, so it is skipped.
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument.size() < 2 || argument[0] != '-' || argument.find('=') != std::string::npos) {
      continue;
    }
    const CLI::Option* option = app.get_option_no_throw(std::string(argument));
    if (option == nullptr || option->get_items_expected_max() == 0) continue;
    // The value is missing at the end of the line, or when the next argument is itself a known
    // option: "frames S --count --out d" gives "--count needs a value: N". "-5" is not an option
    // name, so it counts as a value and is left to the validator.
    const bool lacking =
        i + 1 == argc || (argv[i + 1][0] == '-' && app.get_option_no_throw(argv[i + 1]) != nullptr);
    if (lacking) return option->get_name() + " needs a value: " + option->get_type_name();
    // Skips the value, so that a value beginning with '-' is not looked up as an option.
    ++i;
  }
  return std::nullopt;
}

// The two options, given together, that exclude each other.
std::string ExcludedPair(const CLI::App& app) {
  // Returns the first given option whose excluded partner was also given; the general wording is
  // only a fallback.
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0) continue;
    for (const CLI::Option* other : option->get_excludes()) {
      if (other->count() > 0) {
        return option->get_name() + " and " + other->get_name() + " exclude each other";
      }
    }
  }
  return "options that exclude each other";
}

int Run(int argc, char** argv) {
  CLI::App parser("lanternfish-cli", "lanternfish-cli");
  // Called with no arguments, this removes the top-level help flag, so Run handles "--help" and
  // "-h" itself, before parsing.
  parser.set_help_flag();
  Values values;
  std::vector<Command> commands = CommandList();
  for (Command& command : commands) {
    command.app = parser.add_subcommand(command.name, command.description);
    command.app->set_help_flag("-h,--help", "show this command's options");
    // Unknown options are not refused by CLI11 but kept in remaining(), so that Run can name the
    // command in its message.
    command.app->allow_extras();
    // A repeated option keeps its last value: "--count 3 --count 5" writes 5 frames.
    command.app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    DeclareOptions(command, values);
  }

  if (argc < 2) return UsageError("no command given");
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h") return PrintUsage(commands);
  if (name == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [name](const Command& known) { return name == known.name; });
  if (command == commands.end()) {
    if (name.starts_with("-")) return UsageError("unknown option " + std::string(name));
    return UsageError("unknown command '" + std::string(name) + "'");
  }
  // Checked before parsing, so the user reads this message instead of CLI11's own.
  if (const auto missing = MissingValue(*command->app, argc, argv)) return UsageError(*missing);
  try {
    parser.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(CommandHelp(*command).c_str(), stdout);
    return 0;
  } catch (const CLI::ExcludesError&) {
    return UsageError(ExcludedPair(*command->app));
  } catch (const CLI::ParseError& error) {
    // A refused value is named in the words of its validator; anything else in CLI11's.
    return UsageError(RefusedValue().empty() ? error.what() : RefusedValue());
  }
  for (const std::string& extra : command->app->remaining()) {
    // Reports only what looks like an option; a lone "-" is not reported. The name is cut at '=',
    // so "--cout=5" gives "convert has no option --cout".
    if (extra.size() > 1 && extra[0] == '-') {
      return UsageError(std::string(command->name) + " has no option " +
                        extra.substr(0, extra.find('=')));
    }
  }
  // Runs only after parsing has succeeded, so every bound value has passed its validator.
  return command->run(*command, values);
}

}  // namespace

}  // namespace lanternfish

int main(int argc, char** argv) {
  return lanternfish::Run(argc, argv);
}
