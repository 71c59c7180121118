#include "convert/convert.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"
#ifdef TRACKLOOM_GLB
#include "gltf/gltf_export.h"
#endif
#include "inversion/inversion.h"
#include "objects/objects.h"
#include "road/road.h"
#include "scenery/scenery.h"
#include "textures/horizon.h"

namespace trackloom {

namespace {

const char* const kOutputDirectories[] = {
    "ObjectTextures",       "SceneryTextures",
    "Textures3DO",          "TRDKcels3DO",
    "ObjectTextures3D",     "ObjectTextures3D/2",
    "ThreeDOObjTextures",   "ThreeDOSceneryTextures",
    "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2",
    "Inverted_track",
};

struct ResetFile {
  const char* name;
  bool binary;
};
const ResetFile kResetFiles[] = {
    {"VirtRdOBJ.obj", false},   {"VirtRdSpline.obj", false}, {"VirtRdOBJ.mtl", false},
    {"VirtRdFlags.txt", false}, {"Al1_new.trk", true},       {"Objects.obj", false},
    {"Scenery.obj", false},     {"Fence.obj", false},        {"Objects_test.obj", false},
    {"Scenery.mtl", false},     {"Fence.mtl", false},        {"Objects.mtl", false},
    {"Horizon.obj", false},     {"Horizon.mtl", false},      {"Object3D.obj", false},
    {"Obj3D.mtl", false},
};

constexpr const char* kUsage = "Usage: Trackloom inputfile\n";
constexpr const char* kHelp =
    "       Trackloom --glb inputfile\n"
    "\n"
    "Converts one track file (PC, PC Special Edition or 3DO edition) into OBJ/MTL models, text\n"
    "dumps, BMP textures and 3DO cels, written into the current directory. inputfile is any path\n"
    "to the track; its texture family file (PRE_001.FAM) or packet file (PRE_PKT_000) is read\n"
    "from beside it, PRE being the first 3 characters of the track file's name.\n"
    "\n"
    "  --glb        also write the whole track as one glTF 2.0 binary file, NAME.glb in the\n"
    "               current directory (NAME: the track file's name without its extension), with\n"
    "               its textures inside: it opens in Blender, game engines and web viewers\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

// Where a path names a folder: Windows takes either slash.
#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// The track file and whether the glTF file is asked for; `valid` is false for a usage error
// (no track, or more than the track and --glb).
struct CommandLine {
  std::string track;
  bool glb = false;
  bool valid = false;
};

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--glb" && !line.glb) {
      line.glb = true;
    } else if (!line.valid) {
      line.track = argument;
      line.valid = true;
    } else {
      return {};
    }
  }
  return line;
}

// A file of no known edition is still converted, as a little-endian track with the sections the
// edition word itself points at; a file too short for the word is reported by the road reader.
void WarnUnknownEdition(const Run& run) {
  if (run.TrackFile.size() < 4) return;
  const TrackLayout layout = run.layout();
  if (layout.known) return;
  WarnAt(run.TrackName, 0,
         "edition word 0x%08X is none of the three editions (0x00000010, 0x00000011, "
         "0x0E000000); converted as a little-endian PC track",
         layout.editionWord);
}

// The one character read before the program ends; end of input ends it at once.
void WaitForEnter() {
  std::fflush(stdout);
  (void)std::getchar();
}

}  // namespace

void SetRunContext(Run& run, const std::string& argument) {
  run.TrackName = argument;
  const size_t separator = argument.find_last_of(kPathSeparators);
  run.TrackFolder = separator == std::string::npos ? "" : argument.substr(0, separator + 1);
  run.TrackPrefix = argument.substr(run.TrackFolder.size(), 3);
  run.PacketFileName = run.TrackFolder + run.TrackPrefix + "_PKT_000";
}

std::string GlbFileName(const Run& run) {
  std::string name = run.TrackName.substr(run.TrackFolder.size());
  // A leading dot starts a hidden name, not an extension.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".glb";
}

void OutputReset(Run& run) {
  for (const ResetFile& file : kResetFiles) TruncateFile(run.Outputs, file.name, file.binary);
  run.RoadLineCounter = -1;
  run.Work.clear();
  // "Obj3D.mtl" is empty again.
  run.Models.Materials.clear();
}

void ConvertTrack(Run& run) {
  OutputReset(run);
  ReadVirtualRoad(run);
  ReadObjects(run);
  ReadTrackBlocks(run);
  ExportHorizonTexture(run);
  WriteHorizonModel(run);
  InvertedTrackWriter(run);
}

int TrackloomMain(int argc, char** argv) {
  // The work storage comes first, before the command line is looked at.
  std::unique_ptr<Run> run(new (std::nothrow) Run);
  if (!run || !run->Work.allocate()) {
    std::printf("# Not enough memory for buffer!\n");
    return 1;
  }
  // Asking for help or the version is no track to open: answered before anything is created.
  if (argc == 2) {
    const std::string argument = argv[1];
    if (argument == "--help" || argument == "-h") {
      std::printf("%s%s", kUsage, kHelp);
      return 0;
    }
    if (argument == "--version") {
      std::printf("trackloom %s\n", TRACKLOOM_VERSION);
      return 0;
    }
  }
  const CommandLine line = ReadCommandLine(argc, argv);
  if (!line.valid) {
    std::printf("%s", kUsage);
    std::printf("Press the enter key to continue ...");
    WaitForEnter();
    return 1;
  }
#ifndef TRACKLOOM_GLB
  if (line.glb) {
    std::fprintf(stderr,
                 "trackloom: --glb is not available in this build (it has no PNG library to embed "
                 "the textures with); nothing was converted\n");
    return 1;
  }
#endif

  SetRunContext(*run, line.track);

  // The track must open before anything is created, so that a wrong path leaves nothing behind.
  // A track that cannot be read whole (a directory, for one) counts as one that cannot be opened.
  if (const FileBytes::ReadResult read = run->TrackFile.read(run->TrackName); !read.complete) {
    std::printf("Trying to open %s \n", run->TrackName.c_str());
    std::printf("# Can't open input file: %s.\n", run->TrackName.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "trackloom: %s: %s\n", run->TrackName.c_str(),
                 std::strerror(read.errorCode));
    run.reset();
    WaitForEnter();
    return 1;
  }

  bool created = false;
  for (const char* directory : kOutputDirectories) created = MakeDirectory(directory);
  if (created) std::printf("Directories created\n");

  std::printf("Trying to open %s \n", run->TrackName.c_str());
  std::printf("File %s is opened.\n", run->TrackName.c_str());
  std::fflush(stdout);
  WarnUnknownEdition(*run);

#ifdef TRACKLOOM_GLB
  // The model files are taken in as they are written, so that the glTF file needs no second
  // reading of their text.
  std::optional<TrackGlb> glb;
  if (line.glb) glb.emplace(*run);
#endif
  ConvertTrack(*run);
#ifdef TRACKLOOM_GLB
  if (glb) {
    const std::string glbName = GlbFileName(*run);
    if (glb->write(glbName)) std::printf("Wrote %s\n", glbName.c_str());
    glb.reset();
  }
#endif

  std::printf("\nFile %s is closed.\n", run->TrackName.c_str());
  // A run that lost an output is not complete.
  const int exitCode = run->Outputs.lost ? 1 : 0;
  run.reset();
  WaitForEnter();
  return exitCode;
}

}  // namespace trackloom
