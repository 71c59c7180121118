// Helpers of the track converter's per-reader fuzz targets: a fresh run over the input with its
// outputs emptied, and the sample family and packet files the readers find beside the track.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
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
inline void EnterTrackScratchDirectory() {
  EnterScratchDirectory();
  for (const char* name :
       {"ObjectTextures", "SceneryTextures", "Textures3DO", "TRDKcels3DO", "ObjectTextures3D",
        "ObjectTextures3D/2", "ThreeDOObjTextures", "ThreeDOSceneryTextures",
        "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2", "Inverted_track"}) {
    ::mkdir(name, 0777);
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

// The work buffers (three of 4 MiB) go from one run to the next: allocating, poisoning and
// releasing them for every input cost more than converting a small track. The output reset zeroes
// what the previous run used of them.
inline trackloom::WorkBuffers& SpareWork() {
  static trackloom::WorkBuffers spare;
  return spare;
}
struct ReturnWork {
  void operator()(trackloom::Run* run) const {
    SpareWork() = std::move(run->Work);
    delete run;
  }
};
using RunPtr = std::unique_ptr<trackloom::Run, ReturnWork>;

// A run named FUZ.TRK over `track`, its appended-to outputs emptied so that nothing grows from
// one input to the next.
inline RunPtr FreshRun(std::vector<uint8_t> track) {
  RunPtr run(new trackloom::Run);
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
