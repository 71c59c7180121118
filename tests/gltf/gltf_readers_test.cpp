// What the glTF writer takes from a run: OBJ numbers become the floats nearest their decimal text,
// whether read from the text or taken in as the file is written; faces are fanned and lines split,
// what a file does not hold is left out; MTL materials;
// the pixels of 24-bit BMP pictures in their PNG encoding.
#include <gtest/gtest.h>
#include <spng.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text_output.h"
#include "gltf/obj_text.h"
#include "gltf/picture.h"
#include "support/scratch.h"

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

// The corners of a primitive's triangles (its faces fanned) or segments, in order.
std::vector<ObjCorner> ElementCorners(const ObjPrimitive& primitive) {
  std::vector<ObjCorner> corners;
  primitive.forEachElementCorner([&](size_t i) { corners.push_back(primitive.corner(i)); });
  return corners;
}

TEST(ObjText, FacesAreFannedLinesSplitAndWhatIsNotHeldLeftOut) {
  const std::string text =
      "mtllib Scenery.mtl\n"
      "v 0 0 0 \nv 1 0 0 \nv 1 1 0 \nv 0 1 0 \nv nan 0 0 \n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "usemtl 7\n"
      "f 1/1 2/2 3/3 4/4 \n"    // a quad: two triangles
      "f 1/1 2/2 3/3 9/4 \n"    // a quad with a vertex the file does not hold: one triangle left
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
  const std::vector<uint32_t> corners = {0, 1, 2, 0, 2, 3, 0, 1, 2, 1, 2, 3};
  const std::vector<ObjCorner> triangles = ElementCorners(faces);
  ASSERT_EQ(triangles.size(), corners.size());
  for (size_t i = 0; i < corners.size(); ++i) EXPECT_EQ(triangles[i].position, corners[i]);
  EXPECT_EQ(triangles[2].texCoord, 2u);
  EXPECT_EQ(triangles[8].texCoord, 2u);
  EXPECT_FALSE(model.primitives[1].textured);
  EXPECT_EQ(ElementCorners(model.primitives[1]).size(), 3u);
  EXPECT_TRUE(model.primitives[2].lines);
  EXPECT_EQ(ElementCorners(model.primitives[2]).size(), 4u);
  EXPECT_EQ(model.primitives[3].material, "8");
}

TEST(ObjText, LinesOfTheWritersFormsReadAsThoseOfAnyOtherForm) {
  // Each pair holds a line as the writers print it and the same content in another spelling; both
  // must give the same numbers and corners.
  const std::string text =
      "v 5.000000 -0.000000 123.456789 \n"
      "v 5 -0 123.456789\n"
      "v 1.500000 x 2.000000 \n"  // not a number: the vertex is not finite
      "vt 0.250000 1.000000 0.000000\n"
      "vt\t0.25 1\n"
      "vt 0.750000\n"  // one number: v = 0
      "vt 0.75 \r\n"
      "f 1/1 2/2 1/3 2/4 \n"
      "f  1/1\t2/2 1/3 2/4\r\n"
      "f 1//3 2//3 1//3\n"
      "f 1 2 1 \n"
      "l 1 2 1 2 1 2 1 2 1 2 \n"  // more corners than most lines hold
      "f 1/1 2/2 3/3 \n";         // uses the vertex that is not finite: left out
  const ObjModel model = ReadObj(Bytes(text));
  ASSERT_EQ(model.positions.size(), 3u);
  EXPECT_EQ(model.positions[0], model.positions[1]);
  EXPECT_EQ(model.positions[0][2], std::strtof("123.456789", nullptr));
  EXPECT_TRUE(std::signbit(model.positions[0][1]));
  ASSERT_EQ(model.texCoords.size(), 4u);
  EXPECT_EQ(model.texCoords[0], model.texCoords[1]);
  EXPECT_EQ(model.texCoords[2], model.texCoords[3]);
  EXPECT_EQ(model.texCoords[2][1], 0.0f);
  ASSERT_EQ(model.primitives.size(), 3u);
  const std::vector<ObjCorner> textured = ElementCorners(model.primitives[0]);
  ASSERT_EQ(textured.size(), 12u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(textured[i].position, textured[i + 6].position);
    EXPECT_EQ(textured[i].texCoord, textured[i + 6].texCoord);
  }
  EXPECT_EQ(ElementCorners(model.primitives[1]).size(), 6u);
  EXPECT_EQ(ElementCorners(model.primitives[2]).size(), 18u);
}

TEST(ObjText, FaceOfHundredsOfCornersIsFannedWhole) {
  std::string text = "v 0 0 0 \nv 1 0 0 \nv 1 1 0 \nf";
  for (int i = 0; i < 300; ++i) text += " " + std::to_string(i % 3 + 1);
  text += "\n";
  const ObjModel model = ReadObj(Bytes(text));
  ASSERT_EQ(model.primitives.size(), 1u);
  const std::vector<ObjCorner> triangles = ElementCorners(model.primitives[0]);
  ASSERT_EQ(triangles.size(), 3u * 298);
  EXPECT_EQ(triangles[3 * 297].position, 0u);
  EXPECT_EQ(triangles[3 * 297 + 1].position, 298u % 3);  // the last triangle: corners 0, 298, 299
  EXPECT_EQ(triangles[3 * 297 + 2].position, 299u % 3);
}

// Hands one builder to every model file written, as the glTF export does.
class OneBuilder final : public ModelTextRecorders {
 public:
  ModelTextRecorder* recorderFor(const std::string& path, bool) override {
    return path.ends_with(".obj") ? &builder : nullptr;
  }
  ObjBuilder builder;
};

// The same float, bit for bit; a number that is no finite float is taken as NaN.
void ExpectSameBits(const std::array<float, 3>& recorded, const std::array<float, 3>& expected,
                    const std::string& line) {
  for (size_t k = 0; k < 3; ++k) {
    if (std::isfinite(expected[k])) {
      EXPECT_EQ(std::memcmp(&recorded[k], &expected[k], sizeof(float)), 0) << line;
    } else {
      EXPECT_TRUE(std::isnan(recorded[k])) << line;
    }
  }
}

TEST(ObjText, VerticesTakenInAsWrittenAreTheFloatsStrtofReadsFromTheFile) {
  // Random millionths across the coordinate range and random doubles of every scale, and values
  // printed as the decimal nearest a midpoint between two floats, the one case where the double
  // quotient of the millionths does not decide the float, with their neighbours.
  std::mt19937_64 random(11);
  std::vector<double> values = {
      0.0,          -0.0,  1.0,     -2147.483648, 1e15,
      -3e20,        1e-7,  5e-7,    -4.9999e-7,   16777217.0,
      std::nan(""), 1e300, -1e-300, 33554433.0,   std::numeric_limits<double>::infinity()};
  for (int i = 0; i < 100000; ++i) {
    values.push_back(static_cast<double>(static_cast<int64_t>(random()) >> (random() % 40)) / 1e6);
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 90));
    const float f =
        std::ldexp(static_cast<float>(random() >> 40), static_cast<int>(random() % 40) - 30);
    const double midpoint = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
    const double nearest = std::nearbyint(midpoint * 1e6) / 1e6;
    values.insert(values.end(), {nearest, nearest + 1e-6, nearest - 1e-6, -nearest});
  }
  support::ScratchDirectory scratch;
  OneBuilder recorders;
  OutputHealth health;
  health.recorders = &recorders;
  {
    OutputFile file(health, "points.obj", OutputFile::Mode::Create);
    for (size_t i = 0; i + 2 < values.size(); i += 3)
      file.vertex(values[i], values[i + 1], values[i + 2]);
  }
  const ObjModel model = recorders.builder.finish();
  const std::vector<uint8_t> text = support::ReadFile("points.obj");
  std::string line;
  size_t vertex = 0;
  for (const uint8_t c : text) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    ASSERT_LT(vertex, model.positions.size());
    std::array<float, 3> expected{};
    const char* at = line.c_str() + 2;
    for (float& value : expected) {
      char* end = nullptr;
      value = std::strtof(at, &end);
      at = end;
    }
    ExpectSameBits(model.positions[vertex++], expected, line);
    line.clear();
  }
  EXPECT_EQ(vertex, model.positions.size());
}

TEST(ObjText, ModelTakenInAsWrittenIsTheModelOfTheFileText) {
  // Every way the writers put text into a model file, mixed and interrupted, against reading the
  // finished file whole.
  support::ScratchDirectory scratch;
  OneBuilder recorders;
  OutputHealth health;
  health.recorders = &recorders;
  const std::string strip = "vt 0.000000 1.000000\nvt 0.250000 0.500000\nvt 1.000000 0.000000\n";
  {
    OutputFile file(health, "model.obj", OutputFile::Mode::Create);
    file.text("# model\nmtllib Model.mtl\n\n");
    for (int i = 0; i < 6; ++i) file.vertex(i * 0.5, -i * 1.25, 1.0 / (i + 1));
    file.printf("v %d %d %d \n", 7, 8, 9);
    for (int k = 0; k < 3; ++k) {
      file.text(strip);  // the same piece again and again
      file.printf("usemtl %d\n", k);
      file.face(std::array{1 + k, 2 + k, 3 + k, 4 + k}, std::array{2, 3, 1, 2});
    }
    // No texture coordinate at one corner: a face of another primitive.
    file.face(std::array{1, 2, 3}, std::array{1, 0, 2});
    file.text("f 1/1 ");  // part text, part numbers
    file.text("");        // nothing written
    file.face(std::array{2, 3, 4}, std::array{2, 3, 4});
    file.face(std::array{-1, -2, -3}, std::array{-1, -2, -3});  // counted back from the last
    file.face(std::array{1, 2}, std::array{1, 2});              // too few corners
    file.normalFace(std::array{2, 3, 4, 5}, 3);                 // a normal, no texture coordinate
    file.text("f 1//1 2/2 3//1 \n");  // a texture coordinate at some corners only
    file.line(1, 2);
    file.line(0, 2);  // names no vertex: left out
    file.printf("l %d %d\n", 3, 4);
    file.text("v 1.0");  // a vertex line written in pieces
    file.text("00000 2 3\n");
    file.vertex(1e300, 0, 0);  // not finite as a float: faces using it are left out
    file.text("f 8/1 9/2 10/3\n");
  }
  ObjModel recorded = recorders.builder.finish();
  const std::vector<uint8_t> text = support::ReadFile("model.obj");
  const ObjModel read = ReadObj(text);
  EXPECT_EQ(recorded.materialLibrary, read.materialLibrary);
  ASSERT_EQ(recorded.positions.size(), read.positions.size());
  for (size_t i = 0; i < read.positions.size(); ++i) {
    EXPECT_EQ(std::memcmp(&recorded.positions[i], &read.positions[i], 12), 0) << i;
  }
  EXPECT_EQ(recorded.texCoords, read.texCoords);
  ASSERT_EQ(recorded.primitives.size(), read.primitives.size());
  for (size_t p = 0; p < read.primitives.size(); ++p) {
    const ObjPrimitive& a = recorded.primitives[p];
    const ObjPrimitive& b = read.primitives[p];
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.textured, b.textured);
    const std::vector<ObjCorner> aCorners = ElementCorners(a);
    const std::vector<ObjCorner> bCorners = ElementCorners(b);
    ASSERT_EQ(aCorners.size(), bCorners.size()) << p;
    for (size_t i = 0; i < aCorners.size(); ++i) {
      EXPECT_EQ(aCorners[i].position, bCorners[i].position) << p << " " << i;
      EXPECT_EQ(aCorners[i].texCoord, bCorners[i].texCoord) << p << " " << i;
    }
  }
  EXPECT_GE(read.primitives.size(), 5u);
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

// A 24-bit BMP of `width` x `height` pixels (rows padded to 4 bytes) and its pixels as RGB, top
// row first; `topDown` stores it top-down (a negative height).
struct TestBmp {
  std::vector<uint8_t> bmp;
  std::vector<uint8_t> rgb;
};
TestBmp MakeBmp(uint32_t width, uint32_t height, bool topDown) {
  const size_t stride = (size_t{width} * 3 + 3) / 4 * 4;
  TestBmp test;
  test.bmp.assign(54 + stride * height, 0);
  const auto put32 = [&test](size_t at, uint32_t v) { std::memcpy(test.bmp.data() + at, &v, 4); };
  test.bmp[0] = 'B';
  test.bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(test.bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, topDown ? 0u - height : height);
  test.bmp[26] = 1;
  test.bmp[28] = 24;
  for (uint32_t row = 0; row < height; ++row) {  // from the top
    const uint32_t stored = topDown ? row : height - 1 - row;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t red = 200;
      const auto green = static_cast<uint8_t>(100 + row);
      const auto blue = static_cast<uint8_t>(10 * x + row * 7);
      uint8_t* p = test.bmp.data() + 54 + stored * stride + x * 3;
      p[0] = blue;
      p[1] = green;
      p[2] = red;
      test.rgb.insert(test.rgb.end(), {red, green, blue});
    }
  }
  return test;
}

// The RGB pixels of a PNG file as libspng decodes it; empty when it does not decode.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height) {
  spng_ctx* decoder = spng_ctx_new(0);
  spng_set_png_buffer(decoder, png.data(), png.size());
  spng_ihdr header{};
  std::vector<uint8_t> decoded;
  if (spng_get_ihdr(decoder, &header) == 0) {
    width = header.width;
    height = header.height;
    decoded.resize(size_t{width} * height * 3);
    if (spng_decode_image(decoder, decoded.data(), decoded.size(), SPNG_FMT_RGB8, 0) != 0)
      decoded.clear();
  }
  spng_ctx_free(decoder);
  return decoded;
}

TEST(Picture, PngHoldsTheBmpPixelsTopRowFirst) {
  // Small pictures stored either way up, a row's padding among them, and pictures whose rows fill
  // more than one stored deflate block (65,535 bytes), rows split across the blocks.
  struct Case {
    uint32_t width, height;
    bool topDown;
  };
  for (const Case c : {Case{3, 2, false}, Case{3, 2, true}, Case{1, 1, false},
                       Case{200, 150, false}, Case{64, 1000, true}}) {
    const TestBmp test = MakeBmp(c.width, c.height, c.topDown);
    const std::optional<BmpPixels> pixels = FindBmpPixels(test.bmp);
    ASSERT_TRUE(pixels) << c.width << "x" << c.height;
    std::vector<uint8_t> png = {1, 2, 3};  // appended after what is there
    AppendPng(*pixels, png);
    ASSERT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 3), (std::vector<uint8_t>{1, 2, 3}));
    png.erase(png.begin(), png.begin() + 3);
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_EQ(DecodePng(png, width, height), test.rgb) << c.width << "x" << c.height;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(Picture, BmpThatDoesNotHoldItsRowsGivesNothing) {
  std::vector<uint8_t> cut = MakeBmp(3, 2, false).bmp;
  cut.pop_back();
  std::vector<uint8_t> huge = MakeBmp(3, 2, false).bmp;
  huge[22] = 0xFF;
  huge[23] = 0xFF;  // 65535 rows
  std::vector<uint8_t> eightBit = MakeBmp(3, 2, false).bmp;
  eightBit[28] = 8;
  std::vector<uint8_t> farOffset = MakeBmp(3, 2, false).bmp;
  farOffset[13] = 0x80;
  for (const auto& bmp : {cut, huge, eightBit, farOffset, std::vector<uint8_t>{'B', 'M'}}) {
    EXPECT_FALSE(FindBmpPixels(bmp));
  }
}

}  // namespace
}  // namespace trackloom::gltf
