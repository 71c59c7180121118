/*
 * Exercises the model exporter on two kinds of input: family models read from block 3 of
 * TST_001.FAM and packet models read from TST_PKT_000. Each test works in a scratch directory and
 * builds its inputs with the support builders. It then makes a run through NewRun and calls
 * ExportModel with stdout captured, or ReadObjects, which reaches it through the object writer.
 * Afterwards it reads back Object3D.obj and Obj3D.mtl. Some tests reuse one run across calls, so
 * totals, counters and material text carry over from one model to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.h"
#include "models/models.h"
#include "objects/objects.h"
#include "support/family_builder.h"
#include "support/model_builder.h"
#include "support/obj_lines.h"
#include "support/object_builder.h"
#include "support/packet_builder.h"
#include "support/road_builder.h"
#include "support/track_image.h"

namespace trackloom {
namespace {

using support::FamilyModelRecipe;
using support::LinesStarting;
using support::OriginMarker;
using support::PacketModelPolygon;
using support::PacketModelRecipe;
using support::Vertices;
using testing::HasSubstr;

// The output directories the driver creates before any model is written.
void MakeTextureDirectories() {
  // These folders are made before every run so texture writes find them; the /2 subfolders take
  // second-set textures, as the map_Kd paths checked below show.
  for (const char* name :
       {"ObjectTextures3D", "ObjectTextures3D/2", "ThreeDO3DobjTextures", "ThreeDO3DobjTextures/2"})
    MakeDirectory(name);
}

std::unique_ptr<Run> NewRun() {
  MakeTextureDirectories();
  auto run = std::make_unique<Run>();
  // The helpers below write TST_001.FAM and TST_PKT_000 to match these names.
  run->TrackName = "TST.TRK";
  run->TrackPrefix = "TST";
  run->PacketFileName = "TST_PKT_000";
  return run;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one character past each hit, so overlapping matches all count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A family file whose block 3 holds the given models.
void WriteFamily(const std::vector<FamilyModelRecipe>& models) {
  // One container per recipe, in order; the exporter picks among them by model number, as
  // SecondSetForOddModels shows.
  std::vector<std::vector<uint8_t>> containers;
  for (const FamilyModelRecipe& model : models)
    containers.push_back(support::FamilyModelContainer(model));
  support::FamilyBuilder family;
  family.block(3, support::FamilyModelBlock(containers));
  support::WriteFile("TST_001.FAM", family.build());
}

void WritePacket(const std::vector<PacketModelRecipe>& models) {
  std::vector<std::vector<uint8_t>> containers;
  for (const PacketModelRecipe& model : models)
    containers.push_back(support::PacketModelContainer(model));
  support::PacketBuilder packet;
  packet.modelBlock(support::PacketModelBlock(containers));
  support::WriteFile("TST_PKT_000", packet.build());
}

// A single polygon whose four corners are indices 0 to 3, with one texture, 77 unless another is
// given.
FamilyModelRecipe OneQuad(std::vector<support::ModelPoint> vertices, uint32_t textureId = 77) {
  FamilyModelRecipe recipe;
  recipe.vertices = std::move(vertices);
  recipe.polygons = {{0, 0}};
  recipe.indices = {0, 1, 2, 3};
  recipe.textureIds = {textureId};
  return recipe;
}

TEST(FamilyModel, FirstModelNumberingAndTheNextBasesThroughTheObjectWriter) {
  // Two SceneryType 1 objects; the cube model has V = 8 and Q = 6.
  support::ScratchDirectory dir;
  WriteFamily({support::CubeFamilyModel(235, 2)});
  support::TrackImage track(support::TrackEdition::Original);
  support::PutDescriptors(track, {{0, 1, 0, 0, 4, 4}});
  support::PutRefnodes(track, {{0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}});
  auto run = NewRun();
  run->TrackFile = track.bytes();
  run->Road.RoadCentres[1] = {5, 0, 0};
  testing::internal::CaptureStdout();
  ReadObjects(*run);
  testing::internal::GetCapturedStdout();

  const std::string obj = dir.text("Object3D.obj");
  const std::vector<std::string> faces = LinesStarting(obj, "f ");
  // Six faces per cube and two objects give 12 faces; numbering continues across objects, so the
  // second cube starts at vertex 9 (8 + 1) and texture coordinate 25 (6 × 4 + 1).
  ASSERT_EQ(faces.size(), 12u);
  EXPECT_EQ(faces[0], "f 1/1 2/2 4/3 3/4");
  EXPECT_EQ(faces[5], "f 2/21 4/22 8/23 6/24");
  EXPECT_EQ(faces[6], "f 9/25 10/26 12/27 11/28");
  // Four vt lines per face: 12 × 4 = 48.
  EXPECT_EQ(LinesStarting(obj, "vt ").size(), 48u);
  EXPECT_EQ(run->Models.ModelVertexTotal, 16);
  EXPECT_EQ(run->Models.ModelPolygonTotal, 12);
  EXPECT_THAT(obj, HasSubstr("# 3D object\nmtllib Obj3D.mtl\n\no 3DObject0.000000\nv "));
  // The 5 matches the x of road centre 1 set above.
  EXPECT_THAT(obj, HasSubstr("o 3DObject5.000000\n"));
  EXPECT_THAT(obj,
              HasSubstr("\n\nvt 0.000000 1.000000\nvt 0.000000 0.000000\nvt 1.000000 0.000000\n"
                        "vt 1.000000 1.000000\n\nvt "));
}

TEST(FamilyModel, TurnsByTheHeading) {
  struct Case {
    float heading;
    support::ModelPoint vertex;
    support::ObjPoint expected;  // relative to the position (1, 2, 3)
  };
  // Each 235 model units make one output unit: (470, 235, 0) at heading 0 lands 2 along x and 1
  // along y, while at 90 the model's x goes onto z and its z onto x.
  const Case cases[] = {
      {0, {470, 235, 0}, {2, 1, 0}}, {0, {-470, 0, 0}, {-2, 0, 0}}, {0, {0, 470, 0}, {0, 2, 0}},
      {90, {235, 0, 0}, {0, 0, 1}},  {90, {0, 0, 235}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    support::ScratchDirectory dir;
    WriteFamily({OneQuad({c.vertex, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}})});
    auto run = NewRun();
    testing::internal::CaptureStdout();
    // The position arguments come as x, z, y: 1.0 lands on x, 3.0 on z and 2.0 on y, matching the
    // (1, 2, 3) offsets checked below.
    ExportModel(*run, c.heading, 1.0f, 3.0f, 2.0f, 0, 0, 1, false);
    testing::internal::GetCapturedStdout();
    const std::vector<support::ObjPoint> v = Vertices(dir.text("Object3D.obj"));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].x, 1 + c.expected.x, 1e-5);
    EXPECT_NEAR(v[0].y, 2 + c.expected.y, 1e-5);
    EXPECT_NEAR(v[0].z, 3 + c.expected.z, 1e-5);
    // The other three corners sit at the model origin, so they land on the position itself.
    EXPECT_NEAR(v[1].x, 1, 1e-6);
  }
}

TEST(FamilyModel, SecondSetForOddModels) {
  struct Case {
    int32_t modelNumber;
    size_t containers;
    uint32_t expectedId;  // texture identifier of the container used
    bool second;
  };
  const Case cases[] = {
      {7, 3, 300, true},   // last container
      {7, 1, 100, true},   // the only container, still the second set
      {6, 3, 100, false},  // even: first container, first set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelNumber);
    support::ScratchDirectory dir;
    std::vector<FamilyModelRecipe> models;
    // Container k holds textures 100 + 100k and 101 + 101k, so the last of three (k = 2) has 300
    // and 303 and the first has 100 and 101.
    for (uint32_t k = 0; k < c.containers; ++k) {
      FamilyModelRecipe m = OneQuad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 100 + 100 * k);
      m.textureIds.push_back(101 + 101 * k);
      m.polygons.push_back({1, 0});
      models.push_back(m);
    }
    WriteFamily(models);
    auto run = NewRun();
    testing::internal::CaptureStdout();
    // Odd model 7 takes the last container and the second set, even when only one container
    // exists; even model 6 takes the first container.
    ExportModel(*run, 0, 0, 0, 0, c.modelNumber, 0, 1, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run->Models.SecondSet, c.second);
    const std::string id = std::to_string(c.expectedId);
    const std::string id2 = std::to_string(c.expectedId == 300 ? 303 : 101);
    if (c.second) {
      // Second-set materials are named 1110 and 1120 for texture slots 0 and 1 and point into the
      // \2 folder; the first set names them by the slot number itself.
      EXPECT_EQ(dir.text("Obj3D.mtl"), "newmtl 1110\nmap_Kd ObjectTextures3D\\2\\Tex" + id +
                                           ".bmp\nnewmtl 1120\nmap_Kd ObjectTextures3D\\2\\Tex" +
                                           id2 + ".bmp\n");
      EXPECT_THAT(dir.text("Object3D.obj"), HasSubstr("usemtl 1110\nf "));
      EXPECT_THAT(dir.text("Object3D.obj"), HasSubstr("usemtl 1120\nf "));
    } else {
      EXPECT_EQ(dir.text("Obj3D.mtl"), "newmtl 0\nmap_Kd ObjectTextures3D\\Tex" + id +
                                           ".bmp\nnewmtl 1\nmap_Kd ObjectTextures3D\\Tex101.bmp\n");
      EXPECT_THAT(dir.text("Object3D.obj"), HasSubstr("usemtl 1\nf "));
    }
  }
}

TEST(FamilyModel, PresenceTestAndBlockMessages) {
  support::ScratchDirectory dir;
  FamilyModelRecipe model = OneQuad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 5);
  // Slot 1 holds a number absent from the material text; slots 0 and 2 repeat 5.
  model.textureIds = {5, 808464432, 5};
  model.block4Count = 1;
  model.block6Count = 2;
  WriteFamily({model});
  // "15" holds the digit 5: texture 5 counts as present.
  support::WriteFile("Obj3D.mtl", {'n', 'e', 'w', 'm', 't', 'l', ' ', '1', '5', '\n'});
  auto run = NewRun();
  run->Models.Materials.append("newmtl 15\n");  // the material file as this run wrote it so far
  testing::internal::CaptureStdout();
  ExportModel(*run, 0, 0, 0, 0, 0, 0, 1, false);
  const std::string out = testing::internal::GetCapturedStdout();
  // Nonzero counts in blocks 4 and 6 are only reported, and only slot 1 is added, its material
  // named after the slot.
  EXPECT_EQ(out,
            "-------------------BLOCK 4 is nonZero!\n-------------------BLOCK 6 is nonZero!\n"
            "Material entry not found. Adding material to mtlfile.\n");
  // The earlier material text stays in front and the one new entry follows it.
  EXPECT_EQ(dir.text("Obj3D.mtl"),
            "newmtl 15\nnewmtl 1\nmap_Kd ObjectTextures3D\\Tex808464432.bmp\n");
  EXPECT_EQ(LinesStarting(dir.text("Object3D.obj"), "f ").size(), 1u);
}

// A texture is present when its number occurs anywhere in the material text as it stood before the
// model: inside other numbers (the longest one in the middle of a longer run), with its minus
// sign, in the folder names; the model's own additions count from the next model on.
TEST(FamilyModel, PresenceCountsNumbersAnywhereInTheTextBeforeTheModel) {
  support::ScratchDirectory dir;
  FamilyModelRecipe model = OneQuad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // The three large values are read as signed numbers: -4, -5 and -2147483000.
  model.textureIds = {11, 3, 2, 0xFFFFFFFC, 45, 1111, 6, 0xFFFFFFFB, 6, 0x80000288, 77777777};
  WriteFamily({model, OneQuad({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 6)});
  auto run = NewRun();
  run->Models.Materials.append(
      "newmtl 1110\nmap_Kd ObjectTextures3D\\2\\Tex-45.bmp\nnewmtl 77777777-2147483000777\n");
  testing::internal::CaptureStdout();
  ExportModel(*run, 0, 0, 0, 0, 0, 0, 1, false);
  const std::string first = testing::internal::GetCapturedStdout();
  // 1111, 6, -5 and 6 again are missing; 11, 3, 2, -4, 45, -2147483000 and 77777777 are there.
  const std::string added = "Material entry not found. Adding material to mtlfile.\n";
  EXPECT_EQ(first, added + added + added + added);
  // -5 is slot 7 of the texture list, which names its material.
  EXPECT_THAT(dir.text("Obj3D.mtl"), HasSubstr("newmtl 7\nmap_Kd ObjectTextures3D\\Tex-5.bmp\n"));
  testing::internal::CaptureStdout();
  // The same run is reused, so its material text now holds the first model's additions.
  ExportModel(*run, 0, 0, 0, 0, 2, 0, 1, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // 6 is there by now
}

TEST(FamilyModel, MissingFamilyFileSkipsTheModel) {
  support::ScratchDirectory dir;
  auto run = NewRun();
  // No family file was written, so the call leaves no object file and adds nothing to the totals.
  ExportModel(*run, 0, 0, 0, 0, 0, 3, 5, false);
  EXPECT_FALSE(dir.exists("Object3D.obj"));
  EXPECT_EQ(run->Models.ModelVertexTotal, 0);
  EXPECT_EQ(run->Models.ModelPolygonTotal, 0);
}

TEST(FamilyModel, DamagedRecordsNeverReadOutsideTheFile) {
  support::ScratchDirectory dir;
  FamilyModelRecipe model = support::CubeFamilyModel(100, 3);
  model.polygons[1].firstIndex = 0xFFFFFFF0;  // corners outside the index table
  model.indices[0] = 0x7FFFFFFF;              // a corner outside the vertex table: written as read
  std::vector<uint8_t> family;
  {
    support::FamilyBuilder builder;
    builder.block(3, support::FamilyModelBlock({support::FamilyModelContainer(model)}));
    family = builder.build();
  }
  support::WriteFile("TST_001.FAM", family);
  auto run = NewRun();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ExportModel(*run, 30, 0, 0, 0, 0, 0, 1, false);
  testing::internal::GetCapturedStdout();
  // The out-of-range read is reported on stderr with the file name and an offset, and export still
  // goes on.
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("TST_001.FAM: offset"));
  const std::vector<std::string> faces = LinesStarting(dir.text("Object3D.obj"), "f ");
  ASSERT_EQ(faces.size(), 6u);
  // 0x7FFFFFFF plus one for one-based numbering comes out as -2147483648 in 32 bits.
  EXPECT_EQ(faces[0], "f -2147483648/1 2/2 4/3 3/4");
  // The polygon whose index-table start lies outside the table gets vertex 1 for all four corners.
  EXPECT_EQ(faces[1], "f 1/5 1/6 1/7 1/8");

  // Every cut of the file, and absurd counts, end cleanly.
  for (size_t size = 0; size < family.size(); size += 5) {
    support::WriteFile(
        "TST_001.FAM",
        std::vector<uint8_t>(family.begin(), family.begin() + static_cast<std::ptrdiff_t>(size)));
    run->Textures = {};  // read the shortened file afresh
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Model 1 is odd, so each pass takes the last container and the second set from whatever the
    // cut leaves.
    ExportModel(*run, 0, 0, 0, 0, 1, 0, 1, false);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
  }
}

// One quad with 235-unit sides, which is one output unit, on texture 4, with five identical 2 × 2
// texture records.
PacketModelRecipe PacketQuad() {
  PacketModelRecipe recipe;
  recipe.vertices = {{0, 0, 0}, {235, 0, 0}, {235, 235, 0}, {0, 235, 0}};
  recipe.polygons = {{0, {0, 1, 2, 3}, 4}};
  recipe.textureRecords.resize(5, support::PacketTextureRecord(2, 2, std::vector<uint8_t>(4, 1),
                                                               std::vector<uint8_t>(64, 2)));
  return recipe;
}

TEST(PacketModel, QuadrilateralsAndTrianglesUseTheirOwnCoordinates) {
  support::ScratchDirectory dir;
  PacketModelRecipe second = PacketQuad();
  // Kind 1 is a triangle: its fourth corner, 9, is never used, as the three-corner face checked
  // below shows.
  second.polygons = {{1, {0, 1, 2, 9}, 3}, {0, {3, 2, 1, 0}, 4}};
  WritePacket({PacketQuad(), second});
  auto run = NewRun();
  testing::internal::CaptureStdout();
  ExportModel(*run, 0, 0, 0, 0, 0, 0, 1, true);
  EXPECT_EQ(run->Models.PacketTexCounter, 5);
  EXPECT_EQ(run->Models.ModelVertexTotal, 4);
  ExportModel(*run, 0, 0, 0, 0, 1, 4, 5, true);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Count(out, "++3DO 3D object++\n"), 2u);
  // The counter keeps running across calls on the same run: 5 after model 0, 13 after model 1.
  EXPECT_EQ(run->Models.PacketTexCounter, 13);
  EXPECT_EQ(run->Models.ModelVertexTotal, 8);
  // Packet models add to the vertex total but leave the polygon total at 0.
  EXPECT_EQ(run->Models.ModelPolygonTotal, 0);

  const std::string obj = dir.text("Object3D.obj");
  // Packet faces take their coordinates in the order (0,1), (1,1), (1,0), (0,0), unlike family
  // faces, and each face line ends with a space.
  EXPECT_THAT(obj, HasSubstr("\nvt 0.000000 1.000000\nvt 1.000000 1.000000\nvt 1.000000 0.000000\n"
                             "vt 0.000000 0.000000\nusemtl 4\nf 1/1 2/2 3/3 4/4 \n"));
  // Each polygon writes four vt lines, so the triangle uses 5 to 7 and the quad starts at 9. Model
  // 1 is odd, and second-set names follow 1110 + 10n, so textures 3 and 4 become 1140 and 1150.
  EXPECT_THAT(obj, HasSubstr("usemtl 1140\nf 5/5 6/6 7/7 \nusemtl 1150\nf 8/9 7/10 6/11 5/12 \n"));
  EXPECT_EQ(LinesStarting(obj, "vt ").size(), 12u);
  EXPECT_EQ(dir.text("Obj3D.mtl"),
            "newmtl 4\nmap_Kd ThreeDO3DobjTextures\\Tex4.bmp\n"
            "newmtl 1140\nmap_Kd ThreeDO3DobjTextures\\2\\Tex1140.bmp\n"
            "newmtl 1150\nmap_Kd ThreeDO3DobjTextures\\2\\Tex1150.bmp\n");
}

TEST(PacketModel, SharedTexturesAreWrittenPerPolygon) {
  support::ScratchDirectory dir;
  PacketModelRecipe model = PacketQuad();
  model.polygons.push_back({0, {3, 2, 1, 0}, 4});
  WritePacket({model});
  auto run = NewRun();
  testing::internal::CaptureStdout();
  ExportModel(*run, 0, 0, 0, 0, 0, 0, 1, true);
  testing::internal::GetCapturedStdout();
  // Two polygons on texture 4 give two identical entries, one per polygon.
  EXPECT_EQ(dir.text("Obj3D.mtl"),
            "newmtl 4\nmap_Kd ThreeDO3DobjTextures\\Tex4.bmp\n"
            "newmtl 4\nmap_Kd ThreeDO3DobjTextures\\Tex4.bmp\n");
  // The texture itself is written as Tex4 in the packet texture folder.
  EXPECT_TRUE(dir.exists("ThreeDO3DobjTextures/Tex4"));
}

TEST(PacketModel, FindsTheTextureListThroughTheOriginMarker) {
  for (OriginMarker origin :
       {OriginMarker::FirstWord, OriginMarker::ThirdWord, OriginMarker::None}) {
    SCOPED_TRACE(static_cast<int>(origin));
    support::ScratchDirectory dir;
    PacketModelRecipe model = PacketQuad();
    model.textureRecords.resize(3);
    // Textures 2 and 1 must come out the same whichever origin marker the model carries, or with
    // none.
    model.polygons = {{0, {0, 1, 2, 3}, 2}, {1, {0, 1, 2, 0}, 1}};
    model.origin = origin;
    WritePacket({model});
    auto run = NewRun();
    testing::internal::CaptureStdout();
    ExportModel(*run, 0, 0, 0, 0, 0, 0, 1, true);
    testing::internal::GetCapturedStdout();
    EXPECT_THAT(dir.text("Object3D.obj"),
                HasSubstr("usemtl 2\nf 1/1 2/2 3/3 4/4 \nusemtl 1\nf 1/5 2/6 3/7 \n"));
  }
}

TEST(PacketModel, HeadingTurnsTheModelAsOnPc) {
  support::ScratchDirectory dir;
  WritePacket({PacketQuad()});
  auto run = NewRun();
  testing::internal::CaptureStdout();
  // Heading 90 at x = 10, z = 30, y = 20: corner (235, 0, 0) lands one unit along z at (10, 20,
  // 31), and corner (0, 235, 0) lands one unit along y.
  ExportModel(*run, 90, 10, 30, 20, 0, 0, 1, true);
  testing::internal::GetCapturedStdout();
  const std::vector<support::ObjPoint> v = Vertices(dir.text("Object3D.obj"));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[1].x, 10, 1e-5);
  EXPECT_NEAR(v[1].y, 20, 1e-5);
  EXPECT_NEAR(v[1].z, 31, 1e-5);
  EXPECT_NEAR(v[3].y, 21, 1e-5);
}

TEST(PacketModel, MissingOrDamagedPacketFiles) {
  support::ScratchDirectory dir;
  auto run = NewRun();
  testing::internal::CaptureStdout();
  ExportModel(*run, 0, 0, 0, 0, 0, 0, 1, true);
  // With no packet file only the header line is printed, no object file is made, and the texture
  // counter stands at 1.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "++3DO 3D object++\n");
  EXPECT_FALSE(dir.exists("Object3D.obj"));
  EXPECT_EQ(run->Models.PacketTexCounter, 1);

  PacketModelRecipe model = PacketQuad();
  // Corner 0xFFFFFFFF plus one for one-based numbering wraps to 0, which the full-file check below
  // expects in third place.
  model.polygons[0].corners = {0, 1, 0xFFFFFFFF, 3};
  std::vector<uint8_t> packet;
  {
    support::PacketBuilder builder;
    builder.modelBlock(support::PacketModelBlock({support::PacketModelContainer(model)}));
    packet = builder.build();
  }
  for (size_t size = 0;;) {
    support::WriteFile(
        "TST_PKT_000",
        std::vector<uint8_t>(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(size)));
    // The object file is removed each pass so the final check sees only what the whole file
    // produced.
    std::remove("Object3D.obj");
    run->Textures = {};  // read the shortened file afresh
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ExportModel(*run, 0, 0, 0, 0, 1, 0, 1, true);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (size == packet.size()) {
      EXPECT_THAT(dir.text("Object3D.obj"), HasSubstr("f 1/1 2/2 0/3 4/4 \n"));
      break;
    }
    // Steps of 3 bytes, clamped so that the last pass always uses the whole file.
    size = std::min(size + 3, packet.size());
  }
}

}  // namespace
}  // namespace trackloom
