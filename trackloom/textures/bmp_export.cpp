/*
 * Writes family textures and their palettes as 24-bit BMP files, building each one in the run's
 * build buffer and passing it to WriteBuiltFile. AppendBmpHeader assumes rows need no padding, so
 * WriteTextureBmp widens the picture to PaddedWidth and leaves the extra columns black. Each
 * Export function loads a numbered texture and, when one is returned, writes its picture and a 16
 * x 16 palette picture under numbered paths.
 */
#include "textures/bmp_export.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byte_reader.h"
#include "textures/texture_files.h"

namespace trackloom {

namespace {

// The 54-byte header of a 24-bit picture whose rows need no padding, appended to `out`.
void AppendBmpHeader(std::vector<uint8_t>& out, uint32_t width, uint32_t height) {
  constexpr uint32_t kHeaderBytes = 54;
  constexpr uint32_t kInfoHeaderBytes = 40;
  constexpr uint32_t kPixelsPerMetre = 2834;
  // 3 * width is the byte count of one row, and it is a multiple of 4 only when width is; width 8
  // gives 24-byte rows, and 16 x 16 gives 768 image bytes.
  const uint32_t imageSize = 3 * width * height;
  out.reserve(out.size() + kHeaderBytes + imageSize);
  ByteWriter writer(out);
  writer.u8('B');
  writer.u8('M');
  // The file size field is the header plus the pixels, for example 54 + 768 = 822 for a palette
  // picture.
  writer.le32(kHeaderBytes + imageSize);
  writer.le32(0);
  writer.le32(kHeaderBytes);
  writer.le32(kInfoHeaderBytes);
  writer.le32(width);
  writer.le32(height);
  writer.le16(1);   // planes
  writer.le16(24);  // bits per pixel
  writer.le32(0);   // no compression
  writer.le32(imageSize);
  writer.le32(kPixelsPerMetre);
  writer.le32(kPixelsPerMetre);
  writer.le32(0);
  writer.le32(0);
}

void ExportTexture(Run& run, const std::optional<FamilyTexture>& texture,
                   const std::string& picturePath, const std::string& palettePath) {
  // A texture that failed to load writes neither file.
  if (!texture) return;
  WriteTextureBmp(run, picturePath, *texture);
  WritePaletteBmp(run, palettePath, texture->colours);
}

}  // namespace

uint32_t PaddedWidth(uint32_t width) {
  // Rounds up: 5 gives 8, and 8 stays 8.
  return width % 4 == 0 ? width : (width / 4 + 1) * 4;
}

void WriteTextureBmp(Run& run, const std::string& path, const FamilyTexture& texture) {
  const uint32_t padded = PaddedWidth(texture.width);
  std::vector<uint8_t>& out = BuildBuffer(run);
  AppendBmpHeader(out, padded, texture.height);
  const size_t headerBytes = out.size();
  // The padding columns stay black.
  out.resize(headerBytes + 3 * size_t{padded} * texture.height, 0);
  uint8_t* pixel = out.data() + headerBytes;
  // Rows go out in stored order: the first stored row becomes the bottom row of the picture.
  // Pixels past the stored indices take colour 0.
  const std::vector<uint8_t>& indices = texture.indices;
  const uint8_t* colours = texture.colours.data();
  for (uint32_t row = 0; row < texture.height; ++row) {
    // Indices are packed at the unpadded width, so row r starts at r * width.
    const size_t rowStart = size_t{row} * texture.width;
    // With width 4 and 10 indices, row 2 copies 2 pixels and fills the other 2 with colour 0; row
    // 3 and later rows copy none.
    const size_t stored =
        rowStart < indices.size() ? std::min<size_t>(texture.width, indices.size() - rowStart) : 0;
    for (size_t column = 0; column < stored; ++column, pixel += 3) {
      std::memcpy(pixel, colours + 3 * size_t{indices[rowStart + column]}, 3);
    }
    for (size_t column = stored; column < texture.width; ++column, pixel += 3) {
      std::memcpy(pixel, colours, 3);
    }
    // Skips the padding columns, which the resize has already zeroed.
    pixel += 3 * size_t{padded - texture.width};
  }
  WriteBuiltFile(run, path, out);
}

void WritePaletteBmp(Run& run, const std::string& path, const FamilyPalette& colours) {
  std::vector<uint8_t>& out = BuildBuffer(run);
  AppendBmpHeader(out, 16, 16);
  // The palette bytes go out as stored, one pixel per colour.
  out.insert(out.end(), colours.begin(), colours.end());
  WriteBuiltFile(run, path, out);
}

void ExportSceneryTexture(Run& run, int32_t n) {
  ExportTexture(run, LoadSceneryTexture(run, n), NumberedPath("SceneryTextures/ScnTex", n) + ".bmp",
                NumberedPath("SceneryTextures/Palette", n) + ".bmp");
}

void ExportObjectTexture(Run& run, uint16_t n) {
  ExportTexture(run, LoadObjectTexture(run, n), NumberedPath("ObjectTextures/Tex", n) + ".bmp",
                NumberedPath("ObjectTextures/Palette", n) + ".bmp");
}

void ExportModelTexture(Run& run, int32_t modelNumber, uint64_t bundle, uint32_t id,
                        bool secondSet) {
  // The id is reinterpreted as signed for the picture name, so 0xFFFFFFFF names texture -1, while
  // the palette is numbered by the model instead.
  const int32_t name = static_cast<int32_t>(id);
  ExportTexture(
      run, LoadModelTexture(run, bundle, id),
      NumberedPath(secondSet ? "ObjectTextures3D/2/Tex" : "ObjectTextures3D/Tex", name) + ".bmp",
      NumberedPath("ObjectTextures3D/Palette", modelNumber) + ".bmp");
}

}  // namespace trackloom
