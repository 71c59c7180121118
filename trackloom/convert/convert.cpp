#include "convert/convert.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/run.h"
#include "core/source_files.h"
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
    "\n"
    "Converts one track file (PC, PC Special Edition or 3DO edition) into OBJ/MTL models, text\n"
    "dumps, BMP textures and 3DO cels, written into the current directory. Only the first 8\n"
    "characters of inputfile are used: run it in the track's folder with the track's short name.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

// The one character read before the program ends; end of input ends it at once.
void WaitForEnter() {
  std::fflush(stdout);
  (void)std::getchar();
}

}  // namespace

void SetRunContext(Run& run, const std::string& argument) {
  run.TrackName = argument.substr(0, 8);
  run.TrackPrefix = argument.substr(0, 3);
  run.PacketFileName = run.TrackPrefix + "_PKT_000";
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
  if (argc != 2) {
    std::printf("%s", kUsage);
    std::printf("Press the enter key to continue ...");
    WaitForEnter();
    return 1;
  }

  bool created = false;
  for (const char* directory : kOutputDirectories) created = MakeDirectory(directory);
  if (created) std::printf("Directories created\n");

  SetRunContext(*run, argv[1]);

  std::printf("Trying to open %s \n", run->TrackName.c_str());
  // A track that cannot be read whole (a directory, for one) counts as one that cannot be opened.
  if (const FileBytes::ReadResult read = run->TrackFile.read(run->TrackName); !read.complete) {
    std::printf("# Can't open input file: %s.\n", run->TrackName.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "trackloom: %s: %s\n", run->TrackName.c_str(),
                 std::strerror(read.errorCode));
    run.reset();
    WaitForEnter();
    return 1;
  }
  std::printf("File %s is opened.\n", run->TrackName.c_str());

  ConvertTrack(*run);

  std::printf("\nFile %s is closed.\n", run->TrackName.c_str());
  // A run that lost an output is not complete.
  const int exitCode = run->Outputs.lost ? 1 : 0;
  run.reset();
  WaitForEnter();
  return exitCode;
}

}  // namespace trackloom
