// What the glTF writer reads back from a run: OBJ numbers become the floats nearest their decimal
// text, faces are fanned and lines split, what a file does not hold is left out; MTL materials;
// the pixels of 24-bit BMP pictures, and their PNG encoding.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gltf/obj_text.h"
#include "gltf/picture.h"

namespace trackloom::gltf {
namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ObjText, NumbersAreTheFloatsNearestTheirText) {
  // Printed as the writers print them, then compared with strtof: random millionths across the
  // coordinate range, and values whose double quotient falls on a midpoint between two floats.
  std::mt19937_64 random(7);
  std::vector<double> values = {0.0,      -0.0,       1.0, -2147.483648, 2147.483647,
                                0.000001, 16777217.0, 0.5, 1e-6 * 3,     33554433.0};
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(static_cast<int32_t>(random())) / 1e6);
  }
  std::string text;
  for (const double value : values) {
    char line[96];
    std::snprintf(line, sizeof line, "v %f %f %f \n", value, value * 7, -value);
    text += line;
  }
  const ObjModel model = ReadObj(Bytes(text));
  ASSERT_EQ(model.positions.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    char number[64];
    std::snprintf(number, sizeof number, "%f", values[i] * 7);
    const float expected = std::strtof(number, nullptr);
    EXPECT_EQ(std::memcmp(&model.positions[i][1], &expected, 4), 0) << number;
  }
}

TEST(ObjText, FacesAreFannedLinesSplitAndWhatIsNotHeldLeftOut) {
  const std::string text =
      "mtllib Scenery.mtl\n"
      "v 0 0 0 \nv 1 0 0 \nv 1 1 0 \nv 0 1 0 \nv nan 0 0 \n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "usemtl 7\n"
      "f 1/1 2/2 3/3 4/4 \n"    // a quad: two triangles
      "f 1//1 2//1 3//1 \n"     // no texture coordinates: a primitive of its own
      "f 1/1 2/2 9/3 \n"        // a vertex the file does not hold
      "f 1/1 2/2 5/3 \n"        // a vertex that is no number
      "f -4/-4 -3/-3 -2/-2 \n"  // counted back from the last vertex
      "l 1 2 3 \n"              // two segments
      "usemtl 8\n"
      "l 4 1 \n";
  const ObjModel model = ReadObj(Bytes(text));
  EXPECT_EQ(model.materialLibrary, "Scenery.mtl");
  ASSERT_EQ(model.primitives.size(), 4u);
  const ObjPrimitive& faces = model.primitives[0];
  EXPECT_EQ(faces.material, "7");
  EXPECT_TRUE(faces.textured);
  EXPECT_FALSE(faces.lines);
  const std::vector<uint32_t> corners = {0, 1, 2, 0, 2, 3, 1, 2, 3};
  ASSERT_EQ(faces.corners.size(), corners.size());
  for (size_t i = 0; i < corners.size(); ++i) EXPECT_EQ(faces.corners[i].position, corners[i]);
  EXPECT_EQ(faces.corners[2].texCoord, 2u);
  EXPECT_FALSE(model.primitives[1].textured);
  EXPECT_EQ(model.primitives[1].corners.size(), 3u);
  EXPECT_TRUE(model.primitives[2].lines);
  EXPECT_EQ(model.primitives[2].corners.size(), 4u);
  EXPECT_EQ(model.primitives[3].material, "8");
}

TEST(ObjText, MaterialsKeepTheFirstOfOneName) {
  const auto materials = ReadMtl(
      Bytes("# Fence mtl data\nnewmtl 7\nmap_Kd SceneryTextures\\ScnTex7.bmp\nnewmtl 4663\n"
            "Kd 0.040000 0.060000 0.300000\nnewmtl 4663\nKd 1 1 1\nnewmtl bad\nKd nan 0 0\n"));
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(materials.at("7").picture, "SceneryTextures\\ScnTex7.bmp");
  ASSERT_TRUE(materials.at("4663").diffuse);
  EXPECT_FLOAT_EQ((*materials.at("4663").diffuse)[2], 0.3f);
  EXPECT_FALSE(materials.at("bad").diffuse);
}

// A 24-bit BMP of 3 x 2 pixels (rows padded to 12 bytes); `height` negative stores it top-down.
std::vector<uint8_t> SmallBmp(int32_t height) {
  std::vector<uint8_t> bmp(54 + 24, 0);
  const auto put32 = [&bmp](size_t at, uint32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 3);
  put32(22, static_cast<uint32_t>(height));
  bmp[26] = 1;
  bmp[28] = 24;
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = bmp.data() + 54 + row * 12 + x * 3;
      p[0] = static_cast<uint8_t>(10 * x);     // blue
      p[1] = static_cast<uint8_t>(100 + row);  // green
      p[2] = 200;                              // red
    }
  }
  return bmp;
}

TEST(Picture, BmpPixelsComeTopRowFirstAsRgb) {
  const auto bottomUp = ReadBmpPixels(SmallBmp(2));
  ASSERT_TRUE(bottomUp);
  EXPECT_EQ(bottomUp->width, 3u);
  EXPECT_EQ(bottomUp->height, 2u);
  // The first stored row is the bottom row.
  EXPECT_EQ(bottomUp->rgb[1], 101);
  EXPECT_EQ(bottomUp->rgb[9 + 1], 100);
  EXPECT_EQ(bottomUp->rgb[9 + 3 * 2 + 2], 20);
  const auto topDown = ReadBmpPixels(SmallBmp(-2));
  ASSERT_TRUE(topDown);
  EXPECT_EQ(topDown->rgb[1], 100);
}

TEST(Picture, BmpThatDoesNotHoldItsRowsGivesNothing) {
  std::vector<uint8_t> cut = SmallBmp(2);
  cut.pop_back();
  std::vector<uint8_t> huge = SmallBmp(2);
  huge[22] = 0xFF;
  huge[23] = 0xFF;  // 65535 rows
  std::vector<uint8_t> eightBit = SmallBmp(2);
  eightBit[28] = 8;
  std::vector<uint8_t> farOffset = SmallBmp(2);
  farOffset[13] = 0x80;
  for (const auto& bmp : {cut, huge, eightBit, farOffset, std::vector<uint8_t>{'B', 'M'}}) {
    EXPECT_FALSE(ReadBmpPixels(bmp));
  }
}

TEST(Picture, PngHoldsThePixels) {
  RgbPicture picture;
  picture.width = 5;
  picture.height = 3;
  for (int i = 0; i < 45; ++i) picture.rgb.push_back(static_cast<uint8_t>(i * 37));
  const std::vector<uint8_t> png = EncodePng(picture);
  ASSERT_FALSE(png.empty());
  spng_ctx* decoder = spng_ctx_new(0);
  spng_set_png_buffer(decoder, png.data(), png.size());
  std::vector<uint8_t> decoded(45);
  EXPECT_EQ(spng_decode_image(decoder, decoded.data(), decoded.size(), SPNG_FMT_RGB8, 0), 0);
  spng_ctx_free(decoder);
  EXPECT_EQ(decoded, picture.rgb);
}

}  // namespace
}  // namespace trackloom::gltf
