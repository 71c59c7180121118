#include "textures/textures.h"

#include <cstdio>

#include "driver/run.h"

namespace trackloom {

std::string FamilyFileName(const Run& run) {
  return run.TrackPrefix + "_001.FAM";
}
const std::vector<uint8_t>* FamilyFileBytes(Run& run) {
  (void)run;
  return nullptr;
}
const std::vector<uint8_t>* PacketFileBytes(Run& run) {
  (void)run;
  return nullptr;
}
void WarnAt(const std::string& file, uint64_t offset, const char* what) {
  std::fprintf(stderr, "trackloom: %s: offset %llu: %s\n", file.c_str(),
               static_cast<unsigned long long>(offset), what);
}
std::optional<FamilyPalette> ReadFamilyPalette(std::span<const uint8_t> file, uint64_t offset) {
  (void)file;
  (void)offset;
  return std::nullopt;
}
std::optional<FamilyTexture> LoadSceneryTexture(Run& run, int32_t n) {
  (void)run;
  (void)n;
  return std::nullopt;
}
std::optional<FamilyTexture> LoadObjectTexture(Run& run, uint16_t n) {
  (void)run;
  (void)n;
  return std::nullopt;
}
std::optional<FamilyTexture> LoadModelTexture(Run& run, uint64_t bundle, uint32_t id) {
  (void)run;
  (void)bundle;
  (void)id;
  return std::nullopt;
}
uint32_t PaddedWidth(uint32_t width) {
  return width % 4 == 0 ? width : (width / 4 + 1) * 4;
}
void WriteTextureBmp(Run& run, const std::string& path, const FamilyTexture& texture) {
  (void)run;
  (void)path;
  (void)texture;
}
void WritePaletteBmp(Run& run, const std::string& path, const FamilyPalette& colours) {
  (void)run;
  (void)path;
  (void)colours;
}
void ExportSceneryTexture(Run& run, int32_t n) {
  (void)run;
  (void)n;
}
void ExportObjectTexture(Run& run, uint16_t n) {
  (void)run;
  (void)n;
}
void ExportModelTexture(Run& run, int32_t modelNumber, uint64_t bundle, uint32_t id,
                        bool secondSet) {
  (void)run;
  (void)modelNumber;
  (void)bundle;
  (void)id;
  (void)secondSet;
}
std::optional<PacketHeader> ReadPacketHeader(Run& run) {
  (void)run;
  return std::nullopt;
}
void CutObjectCel(Run& run, uint16_t n) {
  (void)run;
  (void)n;
}
void CutSceneryCel(Run& run, int32_t n) {
  (void)run;
  (void)n;
}
void CutAllPacketCels(Run& run) {
  (void)run;
}
void CutTrackCels(Run& run) {
  (void)run;
}
void BuildModelCel(Run& run, uint64_t tailBase, int32_t t, bool secondSet) {
  (void)run;
  (void)tailBase;
  (void)t;
  (void)secondSet;
}

}  // namespace trackloom
