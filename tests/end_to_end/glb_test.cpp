// The glTF file of --glb, read by the Khronos validator and by a small reader of our own
// (glb_dump.js, under node): it is valid, it holds the faces and lines of the run's OBJ files
// (same points, texture coordinates and materials) and the pixels of the BMP pictures its materials
// name; the other outputs stay byte for byte what a run without --glb writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/obj_lines.h"
#include "support/road_builder.h"
#include "support/sample.h"
#include "support/scratch.h"
#include "support/track_image.h"

namespace {

namespace fs = std::filesystem;
using support::TrackEdition;

const char* const kModelFiles[] = {"VirtRdOBJ.obj", "VirtRdSpline.obj", "Objects.obj",
                                   "Object3D.obj",  "Scenery.obj",      "Fence.obj",
                                   "Horizon.obj"};

// Compares floats by their exact bit pattern, as eight lowercase hex digits, so both sides match
// only on identical values; 1.0f gives "3f800000".
std::string Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  char text[9];
  std::snprintf(text, sizeof text, "%08x", bits);
  return text;
}

// Splits on any run of whitespace; a blank line gives no words, which callers use to skip it.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string TextOf(const std::string& path) {
  const std::vector<uint8_t> bytes = support::ReadFile(path);
  return {bytes.begin(), bytes.end()};
}

// Cuts at the last dot, so "VirtRdOBJ.mtl" gives "VirtRdOBJ"; a name without a dot comes back
// whole, because rfind gives npos and substr keeps everything.
std::string Stem(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

// name -> picture path (with '/'), for every material of an MTL file.
std::map<std::string, std::string> Pictures(const std::string& mtlText) {
  std::map<std::string, std::string> pictures;
  std::string current;
  for (const std::string& line : support::Lines(mtlText)) {
    const std::vector<std::string> words = Words(line);
    // A map_Kd met before any newmtl is filed under the empty name; try_emplace keeps the first
    // picture when one material names two.
    if (words.size() >= 2 && words[0] == "newmtl") current = words[1];
    if (words.size() >= 2 && words[0] == "map_Kd") {
      std::string path = words[1];
      // Backslashes become '/' so the path can be checked with fs::exists and read with ReadFile
      // from the current directory.
      std::replace(path.begin(), path.end(), '\\', '/');
      pictures.try_emplace(current, path);
    }
  }
  return pictures;
}

// What glb_dump.js prints for the meshes, built from the OBJ and MTL files in the current
// directory: per mesh, its triangles (faces fanned from their first corner) and line segments,
// sorted. A material whose picture was written needs texture coordinates: lines do without it.
std::map<std::string, std::vector<std::string>> ExpectedMeshes() {
  std::map<std::string, std::vector<std::string>> meshes;
  // Model files the run did not write are skipped, and each mesh is keyed by its file's stem, e.g.
  // "Fence.obj" gives "Fence".
  for (const char* file : kModelFiles) {
    if (!fs::exists(file)) continue;
    const std::string obj = TextOf(file);
    std::vector<std::string> positions, texCoords;
    std::string library, material;
    struct Element {
      std::string material;
      bool line;
      std::vector<std::pair<int, int>> corners;
    };
    std::vector<Element> elements;
    for (const std::string& line : support::Lines(obj)) {
      const std::vector<std::string> w = Words(line);
      if (w.empty()) continue;
      if (w[0] == "v") {
        positions.push_back(Bits(std::strtof(w[1].c_str(), nullptr)) + " " +
                            Bits(std::strtof(w[2].c_str(), nullptr)) + " " +
                            Bits(std::strtof(w[3].c_str(), nullptr)));
      } else if (w[0] == "vt") {
        // The second coordinate is kept as 1 - v, the form the glb's coordinates are compared in;
        // "vt 0.5 0.25" gives the bits of 0.5 and 0.75.
        texCoords.push_back(Bits(std::strtof(w[1].c_str(), nullptr)) + " " +
                            Bits(1.0f - std::strtof(w[2].c_str(), nullptr)));
      } else if (w[0] == "usemtl") {
        material = w[1];
      } else if (w[0] == "mtllib" && library.empty()) {
        library = w[1];
      } else if (w[0] == "f" || w[0] == "l") {
        // Each corner is parsed as position/texture: "12/5" gives (12, 5), "12" gives (12, 0) and
        // "12//3" gives (12, 0), since atoi reads "/3" as 0.
        Element element{material, w[0] == "l", {}};
        for (size_t i = 1; i < w.size(); ++i) {
          const size_t slash = w[i].find('/');
          const int vt = slash == std::string::npos ? 0 : std::atoi(w[i].c_str() + slash + 1);
          element.corners.emplace_back(std::atoi(w[i].c_str()), vt);
        }
        elements.push_back(element);
      }
    }
    // A file without faces or lines yields no mesh, and its MTL is never read.
    if (elements.empty()) continue;
    // With no mtllib line, the MTL of the same stem is read, e.g. "Scenery.mtl" for "Scenery.obj".
    if (library.empty()) library = Stem(file) + ".mtl";
    const std::map<std::string, std::string> pictures = Pictures(TextOf(library));
    // An element with no material gets an empty name. A material whose picture file exists keeps
    // its "library/name" only when the element carries texture coordinates; otherwise the empty
    // name stands in, so a textured material drawn as lines reads "line |...".
    const auto materialName = [&](const std::string& name, bool withTexCoords) {
      if (name.empty()) return std::string();
      const auto picture = pictures.find(name);
      const bool textured = picture != pictures.end() && fs::exists(picture->second);
      return textured && !withTexCoords ? std::string() : Stem(library) + "/" + name;
    };
    // A triangle or segment naming a point the file does not hold is left out (damaged input).
    std::vector<std::string> lines;
    for (const Element& e : elements) {
      // Only a face whose every corner has a positive texture index counts as textured; one corner
      // without an index makes the whole face untextured.
      const bool textured = !e.line && std::all_of(e.corners.begin(), e.corners.end(),
                                                   [](const auto& c) { return c.second > 0; });
      // A position index must lie in 1..positions.size(); the texture index needs only its upper
      // bound checked, since textured already proves every index is above 0.
      const auto held = [&](const std::pair<int, int>& c) {
        return c.first > 0 && static_cast<size_t>(c.first) <= positions.size() &&
               (!textured || static_cast<size_t>(c.second) <= texCoords.size());
      };
      const auto corner = [&](const std::pair<int, int>& c) {
        std::string text = positions.at(static_cast<size_t>(c.first - 1));
        if (textured) text += " " + texCoords.at(static_cast<size_t>(c.second - 1));
        return text;
      };
      const std::string head = (e.line ? "line " : "tri ") + materialName(e.material, textured);
      // Lines give segments (i, i+1) from i = 0, and faces fan triangles (0, i, i+1) from i = 1: a
      // four-corner face gives (0,1,2) and (0,2,3), and a three-point line gives (0,1) and (1,2).
      const size_t step = e.line ? 1 : 0;
      for (size_t i = 1 - step; i + 1 < e.corners.size(); ++i) {
        const auto& a = e.corners[e.line ? i : 0];
        const auto& b = e.corners[e.line ? i + 1 : i];
        // The third corner is checked only for faces; one missing point drops just that triangle
        // or segment, not the whole element.
        if (!held(a) || !held(b) || (!e.line && !held(e.corners[i + 1]))) continue;
        // Each entry reads "tri material|x y z u v|…" in hex bits, the form glb_dump.js prints.
        std::string text = head + "|" + corner(a) + "|" + corner(b);
        if (!e.line) text += "|" + corner(e.corners[i + 1]);
        lines.push_back(text);
      }
    }
    if (lines.empty()) continue;
    // Sorting makes the comparison independent of order; a file whose entries were all dropped
    // gets no mesh.
    std::sort(lines.begin(), lines.end());
    meshes[Stem(file)] = lines;
  }
  return meshes;
}

// The RGB rows, top first, of a 24-bit BMP picture as the converter writes it.
std::vector<uint8_t> BmpRgb(const std::vector<uint8_t>& bmp, uint32_t& width, uint32_t& height) {
  // Reads a little-endian 32-bit field; at() throws on a file too short for the header or pixels.
  const auto le32 = [&bmp](size_t at) {
    return uint32_t{bmp.at(at)} | uint32_t{bmp.at(at + 1)} << 8 | uint32_t{bmp.at(at + 2)} << 16 |
           uint32_t{bmp.at(at + 3)} << 24;
  };
  // Standard BMP header fields: pixel data offset at 10, width at 18, height at 22.
  const uint32_t offset = le32(10);
  width = le32(18);
  height = le32(22);
  // Each row is padded to a multiple of four bytes, e.g. width 5 gives 15 bytes of pixels and a
  // stride of 16.
  const size_t stride = (3 * size_t{width} + 3) / 4 * 4;
  std::vector<uint8_t> rgb;
  // BMP rows are stored bottom first, so rows are walked from height - 1 down to 0; each pixel is
  // stored blue, green, red and is pushed as red, green, blue.
  for (uint32_t row = height; row-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = offset + row * stride + 3 * x;
      rgb.insert(rgb.end(), {bmp.at(at + 2), bmp.at(at + 1), bmp.at(at)});
    }
  }
  return rgb;
}

// The output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  // Runs the command through the shell and reads only its standard output; if popen fails, an
  // empty string is returned.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  // Reads until end of file; the command's exit status, returned by pclose, is not looked at.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

struct GlbDump {
  std::string validator;  // "validator ERRORS WARNINGS" and the issues
  // Mesh name to its lines, sorted once parsing ends.
  std::map<std::string, std::vector<std::string>> meshes;
  std::vector<std::vector<std::string>> textures;  // material, width, height, file
};

// Runs glb_dump.js over the file; fails the test when node or the validator is missing.
GlbDump Dump(const std::string& glb, const std::string& outDir) {
  GlbDump dump;
  // Without either tool the test fails here, and an empty dump is returned so the later checks
  // fail too.
  if (!fs::exists(NODE_EXECUTABLE) || !fs::exists(GLTF_VALIDATOR_DIR)) {
    ADD_FAILURE() << "node (" << NODE_EXECUTABLE << ") and the glTF validator ("
                  << GLTF_VALIDATOR_DIR << ") are needed: run scripts/setup.sh";
    return dump;
  }
  // Each argument is single-quoted for the shell, so paths with spaces pass as one word.
  const std::string command = std::string("'") + NODE_EXECUTABLE + "' '" + GLB_DUMP_SCRIPT + "' '" +
                              GLTF_VALIDATOR_DIR + "' '" + glb + "' '" + outDir + "'";
  const std::string out = Output(command);
  std::string mesh;
  for (const std::string& line : support::Lines(out)) {
    // The validator summary and its indented issue lines go to validator; a "mesh " line opens a
    // mesh, created even if it gets no lines; every other line belongs to the last mesh opened, or
    // to the empty name before any.
    if (line.starts_with("validator") || line.starts_with("  ")) {
      dump.validator += line + "\n";
    } else if (line.starts_with("mesh ")) {
      mesh = line.substr(5);
      dump.meshes[mesh];
    } else if (line.starts_with("texture ")) {
      dump.textures.push_back(Words(line.substr(8)));
    } else {
      dump.meshes[mesh].push_back(line);
    }
  }
  // Sorted the same way as ExpectedMeshes so the two can be compared with ==.
  for (auto& [name, lines] : dump.meshes) std::sort(lines.begin(), lines.end());
  return dump;
}

// Checks the glb of the run in the current directory against its OBJ, MTL and BMP files; the
// number of embedded pictures is returned.
size_t CheckGlbAgainstOutputs(const std::string& glb) {
  const GlbDump dump = Dump(glb, "glb-dump");
  // Exactly zero errors and zero warnings, with no issue lines after the summary.
  EXPECT_EQ(dump.validator, "validator 0 0\n");
  const auto expected = ExpectedMeshes();
  // Comparing counts catches meshes in the glb that the OBJ files lack, which the loop over
  // expected alone would miss.
  EXPECT_EQ(dump.meshes.size(), expected.size());
  for (const auto& [name, lines] : expected) {
    SCOPED_TRACE(name);
    const auto found = dump.meshes.find(name);
    if (found == dump.meshes.end()) {
      ADD_FAILURE() << "no mesh " << name;
      continue;
    }
    EXPECT_EQ(found->second.size(), lines.size());
    // lines.front() is always present, since ExpectedMeshes leaves out empty meshes.
    EXPECT_TRUE(found->second == lines) << "first: " << lines.front();
  }
  for (const auto& texture : dump.textures) {
    SCOPED_TRACE(texture.at(0));
    const std::string material = texture.at(0);
    // The material reads "stem/name", as materialName builds it; its stem names the MTL, and
    // pictures.at throws if that MTL does not list the name.
    const size_t slash = material.find('/');
    const auto pictures = Pictures(TextOf(material.substr(0, slash) + ".mtl"));
    const std::string picture = pictures.at(material.substr(slash + 1));
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = BmpRgb(support::ReadFile(picture), width, height);
    EXPECT_EQ(texture.at(1), std::to_string(width));
    EXPECT_EQ(texture.at(2), std::to_string(height));
    // The fourth word is a file the script wrote into glb-dump with the texture's raw RGB,
    // compared byte for byte with the BMP's rows, top first.
    EXPECT_TRUE(support::ReadFile(texture.at(3)) == rgb) << picture;
  }
  return dump.textures.size();
}

TEST(Glb, EveryEditionMatchesItsObjMtlAndBmpFiles) {
  const struct {
    TrackEdition edition;
    bool textured;  // a PC track's pictures are written by the run; a 3DO track's are not
  } cases[] = {{TrackEdition::Original, true},
               {TrackEdition::Special, true},
               {TrackEdition::ThreeDO, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.edition));
    support::ScratchDirectory directory;
    ASSERT_TRUE(support::WriteSample(c.edition, directory.path(), "AL1.TRK"));
    const support::ProgramResult result = support::RunTrackloom({"--glb", "AL1.TRK"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("Wrote AL1.glb\n\nFile AL1.TRK is closed.\n")) << result.out;
    const size_t pictures = CheckGlbAgainstOutputs("AL1.glb");
    // The glb holds embedded pictures exactly when the edition's run writes them.
    EXPECT_EQ(pictures > 0, c.textured);
  }
}

TEST(Glb, BlenderImportsOnePolygonPerTriangle) {
  // command -v prints the path followed by a newline, which is trimmed; empty output means Blender
  // was not found.
  std::string blender = Output("command -v blender");
  while (!blender.empty() && blender.back() == '\n') blender.pop_back();
  if (blender.empty())
    GTEST_SKIP() << "Blender is not installed: the import into Blender is not checked";
  support::ScratchDirectory directory;
  ASSERT_TRUE(support::WriteSample(TrackEdition::Original, directory.path(), "AL1.TRK"));
  ASSERT_EQ(support::RunTrackloom({"--glb", "AL1.TRK"}).exitCode, 0);
  std::map<std::string, size_t> triangles;
  // Counts the triangles the dump reports for each mesh; segments are not counted.
  for (const auto& [mesh, lines] : Dump("AL1.glb", "glb-dump").meshes) {
    triangles[mesh] = static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("tri "); }));
  }
  std::map<std::string, size_t> polygons;
  const std::string out = Output("'" + blender + "' --background --factory-startup --python '" +
                                 BLENDER_IMPORT_SCRIPT + "' -- AL1.glb 2>&1");
  for (const std::string& line : support::Lines(out)) {
    const std::vector<std::string> w = Words(line);
    // Only four-word lines beginning with "mesh" count: the second word is the mesh name, the
    // third its polygon count.
    if (w.size() == 4 && w[0] == "mesh") polygons[w[1]] = std::stoul(w[2]);
  }
  // The maps must agree on mesh names as well as counts, so a mesh Blender skipped also fails.
  EXPECT_EQ(polygons, triangles) << out;
}

TEST(Glb, LeavesEveryOtherOutputAsARunWithoutIt) {
  support::ScratchDirectory directory;
  // The option may follow the track as well.
  const std::vector<std::string> runs[] = {{"AL1.TRK"}, {"AL1.TRK", "--glb"}};
  // Each run's files keyed by path relative to its folder, with their bytes.
  std::map<std::string, std::vector<uint8_t>> files[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path folder = fs::path(directory.path()) / std::to_string(i);
    fs::create_directory(folder);
    ASSERT_TRUE(support::WriteSample(TrackEdition::Original, folder.string(), "AL1.TRK"));
    // Each run works in its own numbered folder, so the two runs' outputs stay apart.
    fs::current_path(folder);
    ASSERT_EQ(support::RunTrackloom(runs[i]).exitCode, 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        files[i][fs::relative(entry.path(), folder).string()] = support::ReadFile(entry.path());
      }
    }
  }
  // Leaves the numbered folders before the comparison.
  fs::current_path(directory.path());
  // The glb must be present in the --glb run, and it is the only file allowed to differ.
  ASSERT_EQ(files[1].erase("AL1.glb"), 1u);
  EXPECT_EQ(files[0].size(), files[1].size());
  // Map equality checks both the set of names and every file's bytes.
  EXPECT_TRUE(files[0] == files[1]);
}

TEST(Glb, DamagedTrackGivesAValidFileOfWhatTheObjFilesHold) {
  const std::vector<uint8_t> whole = support::BuildSample(TrackEdition::Original).track.bytes();
  // Cut inside the road section, the object section and the track blocks; no known edition.
  std::vector<std::vector<uint8_t>> tracks;
  for (const size_t length : {size_t{6000}, size_t{94500}, whole.size() - 700}) {
    tracks.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
  }
  // Six bytes of text that are not a track at all.
  tracks.push_back({'h', 'e', 'l', 'l', 'o', '\n'});
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.size());
    support::ScratchDirectory directory;
    const support::SampleFiles sample = support::BuildSample(TrackEdition::Original);
    ASSERT_TRUE(support::WriteFile("AL1.TRK", track));
    // The family file is written whole beside the cut track.
    ASSERT_TRUE(support::WriteFile("AL1_001.FAM", sample.familyFile));
    const support::ProgramResult result = support::RunTrackloom({"--glb", "AL1.TRK"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The number of pictures is not checked, since a damaged run may write none.
    CheckGlbAgainstOutputs("AL1.glb");
  }
}

}  // namespace
