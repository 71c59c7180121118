// A track block walk over a synthetic track, run in a scratch directory.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.h"
#include "scenery/scenery.h"
#include "support/block_builder.h"
#include "support/road_builder.h"

namespace trackloom {

struct BlockRun {
  support::ScratchDirectory directory;
  std::unique_ptr<Run> run = std::make_unique<Run>();

  explicit BlockRun(const support::TrackImage& track) {
    run->TrackName = "AL1.TRK";
    run->TrackPrefix = "AL1";
    run->PacketFileName = "AL1_PKT_000";
    run->TrackFile = track.bytes();
    for (const char* name :
         {"SceneryTextures", "ThreeDOSceneryTextures", "Textures3DO", "TRDKcels3DO"}) {
      ::mkdir(name, 0777);
    }
  }

  // Road record n gets RoadFlags[3] = flag.
  void setFlag(int n, int32_t flag) { run->Road.RoadFlagTable[3][static_cast<size_t>(n)] = flag; }
  // Flag 1 on every road record, so that no grid correction applies.
  void neutralFlags() {
    for (auto& flag : run->Road.RoadFlagTable[3]) flag = 1;
  }

  void convert() { ReadTrackBlocks(*run); }

  std::string text(const std::string& name) const { return directory.text(name); }
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(text(name));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

// Lines of `all` starting with `prefix`, in order.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& all,
                                                  const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : all) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

// Blocks numbered from 0 on straight grids, strips and fence bytes as given.
inline std::vector<support::TrackBlockRecipe> StraightBlocks(int count) {
  std::vector<support::TrackBlockRecipe> blocks(static_cast<size_t>(count));
  for (int h = 0; h < count; ++h) {
    blocks[static_cast<size_t>(h)].number = static_cast<uint32_t>(h);
    blocks[static_cast<size_t>(h)].grid = support::StraightGrid(h);
  }
  return blocks;
}

}  // namespace trackloom
