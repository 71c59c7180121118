// Helpers of the track converter's per-reader fuzz targets: a fresh run over the input with its
// outputs emptied, and the sample family and packet files the readers find beside the track.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "convert/convert.h"
#include "core/run.h"
#include "fuzz_support.h"
#include "objects/objects.h"
#include "road/road.h"
#include "scenery/scenery.h"
#include "support/sample.h"
#include "support/small_track.h"
#include "textures/bmp_export.h"
#include "textures/cel_cut.h"

namespace fuzzing {

// The scratch directory with the converter's output folders, so that every output is written.
// The rebuilt track's pieces (about 15 MB at every rebuild, whatever the input, and read by
// nothing afterwards) go to /dev/null: the converter builds and writes them all the same, without
// the system copying them into files.
inline void EnterTrackScratchDirectory() {
  EnterScratchDirectory();
  for (const char* name :
       {"ObjectTextures", "SceneryTextures", "Textures3DO", "TRDKcels3DO", "ObjectTextures3D",
        "ObjectTextures3D/2", "ThreeDOObjTextures", "ThreeDOSceneryTextures",
        "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2", "Inverted_track"}) {
    ::mkdir(name, 0777);
  }
  for (const char* name :
       {"Inverted_track/TRKD", "Inverted_track/FUZ_reversed.trk", "Inverted_track/Headers",
        "Inverted_track/VirtualRoad", "Inverted_track/TrafficAndObjects"}) {
    if (::symlink("/dev/null", name) != 0) std::abort();
  }
}

// The sample's family file and packet file, and small PC and 3DO tracks that name their textures
// (small, so that a whole conversion stays quick), built once per fuzzing process.
struct SampleSideFiles {
  support::SampleFiles pc = support::BuildSample(support::TrackEdition::Original);
  support::SampleFiles threeDO = support::BuildSample(support::TrackEdition::ThreeDO);
  std::vector<uint8_t> pcTrack = support::BuildSmallTrack(support::TrackEdition::Original).bytes();
  std::vector<uint8_t> threeDOTrack =
      support::BuildSmallTrack(support::TrackEdition::ThreeDO).bytes();
  const std::vector<uint8_t>& family = pc.familyFile;
  const std::vector<uint8_t>& packet = threeDO.packetFile;
};

inline const SampleSideFiles& SideFiles() {
  static const SampleSideFiles files;
  return files;
}

// What a run holds goes from one input to the next: allocating, poisoning and releasing it for
// every input cost more than converting a small track. The run itself (about 880 KB of tables)
// is made anew for each input in the same memory, which a fresh allocation of that size would map,
// fault in page by page and unmap again; the work buffers (three of 4 MiB) are handed on, the
// output reset zeroing what the previous run used of them. One run lives at a time.
inline trackloom::WorkBuffers& SpareWork() {
  static trackloom::WorkBuffers spare;
  return spare;
}
inline void* RunStorage() {
  alignas(trackloom::Run) static unsigned char storage[sizeof(trackloom::Run)];
  return storage;
}
struct EndRun {
  void operator()(trackloom::Run* run) const {
    SpareWork() = std::move(run->Work);
    run->~Run();
  }
};
using RunPtr = std::unique_ptr<trackloom::Run, EndRun>;

// A run named FUZ.TRK over `track`, its appended-to outputs emptied so that nothing grows from
// one input to the next.
inline RunPtr FreshRun(std::vector<uint8_t> track) {
  RunPtr run(new (RunStorage()) trackloom::Run);
  run->Work = std::move(SpareWork());
  trackloom::SetRunContext(*run, "FUZ.TRK");
  run->TrackFile = std::move(track);
  trackloom::OutputReset(*run);
  return run;
}

// The family or packet file as if read from disk.
inline void FamilyInMemory(trackloom::Run& run, std::vector<uint8_t> bytes) {
  run.Textures.family = {true, true, std::move(bytes)};
}
inline void PacketInMemory(trackloom::Run& run, std::vector<uint8_t> bytes) {
  run.Textures.packet = {true, true, std::move(bytes)};
}

}  // namespace fuzzing
