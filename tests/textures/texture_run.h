// A run with a family file or packet file in a scratch directory that holds the texture folders.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/run.h"
#include "support/road_builder.h"
#include "support/track_image.h"

namespace trackloom {

struct TextureRun {
  support::ScratchDirectory directory;
  std::unique_ptr<Run> run = std::make_unique<Run>();

  TextureRun() {
    run->TrackName = "TST.TRK";
    run->TrackPrefix = "TST";
    run->PacketFileName = "TST_PKT_000";
    for (const char* name :
         {"ObjectTextures", "SceneryTextures", "Textures3DO", "TRDKcels3DO", "ObjectTextures3D",
          "ObjectTextures3D/2", "ThreeDOObjTextures", "ThreeDOSceneryTextures",
          "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2"}) {
      ::mkdir(name, 0777);
    }
  }

  void family(const std::vector<uint8_t>& bytes) { support::WriteFile("TST_001.FAM", bytes); }
  void packet(const std::vector<uint8_t>& bytes) { support::WriteFile("TST_PKT_000", bytes); }
  // A fresh run over the same files: nothing of the previous files is kept in memory.
  void restart() {
    auto next = std::make_unique<Run>();
    next->TrackName = run->TrackName;
    next->TrackPrefix = run->TrackPrefix;
    next->PacketFileName = run->PacketFileName;
    next->TrackFile = run->TrackFile;
    run = std::move(next);
  }

  // The file contents as if read from disk, without touching it (for sweeps over many variants).
  void familyInMemory(std::vector<uint8_t> bytes) {
    run->Textures.family = {true, true, std::move(bytes)};
  }
  void packetInMemory(std::vector<uint8_t> bytes) {
    run->Textures.packet = {true, true, std::move(bytes)};
  }

  bool exists(const std::string& name) const { return directory.exists(name); }
  std::vector<uint8_t> bytes(const std::string& name) const { return support::ReadFile(name); }
};

inline uint32_t Le32At(const std::vector<uint8_t>& data, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{data.at(offset + i)} << (8 * i);
  return value;
}

inline uint32_t Be32At(const std::vector<uint8_t>& data, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | data.at(offset + i);
  return value;
}

inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, size_t from, size_t to) {
  return {data.begin() + static_cast<std::ptrdiff_t>(from),
          data.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace trackloom
