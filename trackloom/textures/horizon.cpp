/*
 * Reads the horizon picture of the PC texture family file and writes the fixed horizon box model.
 * ExportHorizonTexture takes the bundle offset from word 16 of the family file and requires a
 * "!pal" or "!PAL" entry 16 bytes into the bundle. It expands the palette that entry points at,
 * then reads the index bytes that follow the palette into a 640 x 110 picture. WriteHorizonModel
 * needs no file data: it appends constant geometry to "Horizon.obj" and a material to
 * "Horizon.mtl".
 */
#include "textures/horizon.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/byte_reader.h"
#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"
#include "textures/bmp_export.h"

namespace trackloom {

namespace {

constexpr uint32_t kHorizonWidth = 640;
constexpr uint32_t kHorizonHeight = 110;
constexpr uint32_t kHorizonPixels = kHorizonWidth * kHorizonHeight;  // 70,400
// The bundle's length covers its header and directory and the palette record (816 bytes) before
// the indices; at most this many of them are read.
constexpr uint32_t kBundleOverhead = 816;
constexpr uint32_t kMaxIndexBytes = 100000;

struct BoxVertex {
  int x, y, z;
};
// The order matters: kWalls refers to these vertices by their 1-based OBJ index. The box is 800
// wide, 150 high and 700 deep, with its front at z = 0.
constexpr BoxVertex kBox[8] = {{-400, -50, 0},   {400, -50, 0},     {400, 100, 0},
                               {-400, 100, 0},   {-400, -50, -700}, {-400, 100, -700},
                               {400, -50, -700}, {400, 100, -700}};

// A quarter of the picture's width on each wall.
constexpr const char* kTextureCoordinates[10] = {
    "vt 0.000000 0.000000 0.000000\n", "vt 0.000000 1.000000 0.000000\n",
    "vt 0.250000 1.000000 0.000000\n", "vt 0.250000 0.000000 0.000000\n",
    "vt 0.500000 1.000000 0.000000\n", "vt 0.500000 0.000000 0.000000\n",
    "vt 0.750000 1.000000 0.000000\n", "vt 0.750000 0.000000 0.000000\n",
    "vt 1.000000 1.000000 0.000000\n", "vt 1.000000 0.000000 0.000000\n",
};

// Both fields are 1-based OBJ indices, into kBox and kTextureCoordinates.
struct Corner {
  int vertex, texture;
};
// Left, back, right and front wall; no top and no bottom.
constexpr Corner kWalls[4][4] = {
    {{1, 2}, {5, 3}, {6, 4}, {4, 1}},
    {{5, 3}, {7, 5}, {8, 6}, {6, 4}},
    {{7, 5}, {2, 7}, {3, 8}, {8, 6}},
    {{2, 7}, {1, 9}, {4, 10}, {3, 8}},
};

}  // namespace

void ExportHorizonTexture(Run& run) {
  const FileBytes* family = FamilyFileBytes(run);
  if (family == nullptr) return;
  const std::string name = FamilyFileName(run);
  ByteReader reader(*family);

  reader.seek(16);
  // An absolute offset. All reads here are little-endian, and their failures are checked only
  // once, at ok() below.
  const uint64_t bundle = reader.le32();
  reader.seek(bundle + 4);
  const uint32_t bundleLength = reader.le32();
  reader.seek(bundle + 16);
  if (!reader.atTag("!pal") && !reader.atTag("!PAL")) {
    WarnAt(name, bundle + 16, "horizon bundle without a palette entry");
    return;
  }
  reader.skip(4);
  // The word after the tag is the palette record's offset from the bundle start; adding 16 passes
  // the record's header, as in the other family textures.
  const uint64_t palette = bundle + reader.le32() + 16;
  if (!reader.ok()) {
    WarnAt(name, bundle, "horizon bundle outside the file");
    return;
  }
  const std::optional<FamilyPalette> colours = ReadFamilyPalette(*family, palette);
  if (!colours) {
    WarnAt(name, palette, "horizon palette outside the file");
    return;
  }

  // Indices the bundle announces that the picture does not hold are left out; indices the
  // picture needs beyond those announced are 0.
  const uint32_t announced =
      bundleLength > kBundleOverhead ? std::min(bundleLength - kBundleOverhead, kMaxIndexBytes) : 0;
  // The index bytes start straight after the 768 palette bytes, so a bundleLength of 71,216
  // announces 70,400 indices.
  const uint64_t indexStart = palette + kFamilyPaletteBytes;
  const uint64_t available = indexStart < family->size() ? family->size() - indexStart : 0;
  if (available < announced) {
    WarnAt(name, family->size(), "horizon picture cut short by the end of the file");
  }
  // For example, with 50,000 bytes left in the file, 50,000 indices are copied and the remaining
  // 20,400 stay 0.
  const size_t taken =
      static_cast<size_t>(std::min<uint64_t>({announced, available, kHorizonPixels}));

  FamilyTexture picture;
  picture.width = kHorizonWidth;
  picture.height = kHorizonHeight;
  picture.indices.assign(kHorizonPixels, 0);
  if (taken > 0) {
    std::memcpy(picture.indices.data(), family->data() + indexStart, taken);
  }
  picture.colours = *colours;

  WriteTextureBmp(run, "SceneryTextures/Horizon1.bmp", picture);
  WritePaletteBmp(run, "SceneryTextures/horzpalette1.bmp", picture.colours);
}

void WriteHorizonModel(Run& run) {
  const TrackLayout layout = run.layout();
  PrintBanner(layout, "horizon");

  // Append mode means each call adds another copy of the box and material.
  OutputFile obj(run.Outputs, "Horizon.obj", OutputFile::Mode::Append);
  obj.text("# Horizon data\n");
  obj.text("o Horizon\n");
  for (const BoxVertex& v : kBox) obj.printf("v %d %d %d \n", v.x, v.y, v.z);
  obj.text("\n");
  for (const char* line : kTextureCoordinates) obj.text(line);
  obj.text("usemtl 1\n");
  for (const auto& wall : kWalls) {
    std::array<int, 4> vertices{};
    std::array<int, 4> texCoords{};
    for (size_t j = 0; j < 4; ++j) {
      vertices[j] = wall[j].vertex;
      texCoords[j] = wall[j].texture;
    }
    obj.face(vertices, texCoords);
  }

  OutputFile mtl(run.Outputs, "Horizon.mtl", OutputFile::Mode::Append);
  mtl.text("newmtl 1\n");
  // The 3DO edition's picture lies in its own folder.
  mtl.text(layout.isThreeDO() ? "map_Kd ThreeDOSceneryTextures\\Horizon1.bmp\n"
                              : "map_Kd SceneryTextures\\Horizon1.bmp\n");
}

}  // namespace trackloom
