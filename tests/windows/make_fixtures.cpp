// Writes the viewer's inputs that the Windows programs are compared on: cels of every depth,
// packed and unpacked, coded and uncoded; an IMAG picture and a banner; a BIG archive; a file no
// loader accepts; and Cinepak streams, one painted by hand and, when ffmpeg is on PATH, one
// encoded by it from drifting colour footage (several strips, key and inter frames).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/avi_file.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/ffmpeg_tool.h"
#include "support/imag_builder.h"
#include "support/stream_builder.h"

namespace {

namespace fs = std::filesystem;
using support::streams::Bytes;

struct CelCase {
  const char* name;
  int bitsPerPixel;
  bool packed;
  bool uncoded;
  int width;
  int height;
};

// Coded cels of 1, 2, 4, 6 and 8 bits and uncoded cels of 8 and 16 bits, packed and unpacked, at
// small uneven sizes.
const CelCase kCels[] = {
    {"coded1.cel", 1, false, false, 13, 5},   {"coded2.cel", 2, true, false, 9, 6},
    {"coded4.cel", 4, true, false, 17, 3},    {"coded6.cel", 6, false, false, 7, 7},
    {"coded8.cel", 8, true, false, 12, 4},    {"uncoded8.cel", 8, false, true, 5, 9},
    {"uncoded16.cel", 16, true, true, 11, 6}, {"uncoded16u.cel", 16, false, true, 6, 3},
};

Bytes Cel(const CelCase& c) {
  support::CelRecipe recipe;
  recipe.width = c.width;
  recipe.height = c.height;
  recipe.bitsPerPixel = c.bitsPerPixel;
  recipe.packed = c.packed;
  recipe.uncoded = c.uncoded;
  // Only coded cels carry a palette, and it has 32 entries.
  if (!c.uncoded) {
    for (int i = 0; i < 32; ++i) recipe.palette.push_back(static_cast<uint16_t>(i * 0x0421 + 7));
  }
  // The count of values a pixel may take: 0x8000 for uncoded 16-bit, 0x100 for uncoded 8-bit, and
  // for coded cels 2 to the depth but at most 32, so 4 for coded2 and 32 for coded6.
  const int levels = c.uncoded ? (c.bitsPerPixel == 16 ? 0x8000 : 0x100)
                               : (1 << (c.bitsPerPixel < 5 ? c.bitsPerPixel : 5));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // Packed cels get transparent runs, so the skip and end packets are taken too.
      if (c.packed && (x + y) % 5 == 4) {
        // Pixels where x + y leaves 4 after division by 5, for example (4, 0) and (3, 1), become
        // transparent.
        recipe.values.push_back(support::kTransparent);
        continue;
      }
      // The values are spread and kept below levels; at (1, 1) of a coded cel, 1021 + 331 + 1 =
      // 1353, and 1353 % 32 = 9.
      recipe.values.push_back((x * 1021 + y * 331 + x * y) % levels);
    }
  }
  return support::BuildCel(recipe);
}

std::vector<uint16_t> Colours(int width, int height) {
  std::vector<uint16_t> colours;
  for (int i = 0; i < width * height; ++i) colours.push_back(static_cast<uint16_t>(i * 977 + 5));
  return colours;
}

// Three 16 x 8 frames of one strip each, alike except for their grey level.
Bytes HandPaintedStream() {
  using namespace support::streams;
  std::vector<Bytes> frames;
  for (uint8_t grey : {0x20, 0x90, 0xE0}) {
    frames.push_back(
        OneStripFrame(16, 8, {FlatGreyV1Codebook({grey}), CinepakChunk(0x3200, Bytes(32, 0))}));
  }
  return FilmStream(16, 8, frames);
}

// ffmpeg's Cinepak frames of the footage in a stream file; empty when ffmpeg is missing or fails.
Bytes EncodedStream(const fs::path& scratch) {
  using namespace support::streams;
  // Without ffmpeg nothing is encoded, and main writes no footage.stream.
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty()) return {};
  constexpr int kWidth = 64, kHeight = 48, kFrames = 8;
  const std::string raw = (scratch / "footage.rgb").string();
  const std::string avi = (scratch / "footage.avi").string();
  // Raw RGB footage of 8 frames at 64 x 48, written into the scratch folder for ffmpeg to read.
  if (!WriteBytes(raw, SyntheticFootage(kWidth, kHeight, kFrames))) return {};
  // Raw RGB24 goes in at 25 frames a second and Cinepak comes out, with -g 4 setting the key frame
  // interval and exactly 2 strips, so the 8 frames hold both key and inter frames.
  const int status = RunProgram({ffmpeg,
                                 "-nostdin",
                                 "-y",
                                 "-loglevel",
                                 "error",
                                 "-f",
                                 "rawvideo",
                                 "-pix_fmt",
                                 "rgb24",
                                 "-s",
                                 std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                 "-r",
                                 "25",
                                 "-i",
                                 raw,
                                 "-c:v",
                                 "cinepak",
                                 "-g",
                                 "4",
                                 "-min_strips",
                                 "2",
                                 "-max_strips",
                                 "2",
                                 avi});
  Bytes file;
  AviVideo video;
  std::error_code ignored;
  // The AVI is read only when ffmpeg exited with 0, and && stops at the first failure.
  const bool read = status == 0 && ReadBytes(avi, file) && ReadAviVideo(file, video);
  // Both scratch files are removed whether or not the encoding worked, and a failed removal is
  // ignored.
  fs::remove(raw, ignored);
  fs::remove(avi, ignored);
  if (!read || video.frames.empty()) return {};
  return FilmStream(kWidth, kHeight, video.frames);
}

bool Write(const fs::path& path, const Bytes& bytes) {
  if (support::streams::WriteBytes(path.string(), bytes)) return true;
  std::fprintf(stderr, "windows-fixtures: cannot write %s\n", path.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: windows-fixtures DIRECTORY\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path pictures = root / "pictures";
  const fs::path streams = root / "streams";
  std::error_code error;
  // Errors here go unreported: a folder that cannot be made shows up as failed writes below.
  fs::create_directories(pictures, error);
  fs::create_directories(streams, error);

  bool ok = true;
  // Write comes before && ok, so every file is still tried after an earlier failure.
  for (const CelCase& c : kCels) ok = Write(pictures / c.name, Cel(c)) && ok;
  support::ImagRecipe picture;
  picture.width = 7;
  picture.height = 5;
  picture.colours = Colours(7, 5);
  ok = Write(pictures / "picture.imag", support::BuildImag(picture)) && ok;
  support::ImagRecipe banner;
  banner.width = 6;
  banner.height = 4;
  banner.colours = Colours(6, 4);
  // The size check of a banner counts its pixels from byte 84.
  Bytes bannerFile = support::BuildBanner(banner);
  // 84 + 6 * 4 * 2 = 132 bytes: zero-filled if the built banner is shorter, cut if it is longer.
  bannerFile.resize(84 + 6 * 4 * 2, 0);
  ok = Write(pictures / "title.banner", bannerFile) && ok;
  ok = Write(pictures / "notes.txt", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}) && ok;
  // Three entries, namely the packed coded 2-bit cel, three bytes of text and an empty entry,
  // written beside the folders rather than in pictures.
  ok = Write(root / "pack.big", support::BuildBig({Cel(kCels[1]), {'a', 'b', 'c'}, {}})) && ok;

  ok = Write(streams / "painted.stream", HandPaintedStream()) && ok;
  // The output directory is also the scratch space for the footage files.
  const Bytes encoded = EncodedStream(root);
  if (!encoded.empty()) ok = Write(streams / "footage.stream", encoded) && ok;
  return ok ? 0 : 1;
}
