// Cinepak clips encoded by ffmpeg, wrapped into stream files, decoded by the stream walk and
// compared frame by frame with ffmpeg's own decoding of the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/byte_source.h"
#include "stream/cinepak.h"
#include "stream/stream.h"
#include "support/avi_file.h"
#include "support/ffmpeg_tool.h"
#include "support/stream_builder.h"

namespace {

// The bytes of a file on disk; null when it cannot be opened.
std::shared_ptr<const lanternfish::ByteSource> FileBytes(const std::string& path) {
  lanternfish::Result<std::unique_ptr<lanternfish::ByteSource>> opened =
      lanternfish::OpenFileSource(path);
  if (!opened) return nullptr;
  return std::move(*opened);
}

using namespace support::streams;
namespace fs = std::filesystem;
using Frames = std::vector<Bytes>;

struct Clip {
  const char* name;
  int width;
  int height;
  int frames;
  bool grey;
  int strips;       // ffmpeg's encoder uses exactly this many strips per frame
  int keyInterval;  // 1: key frames only
};

size_t PixelIndex(int x, int y, int width) {
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

// How one of our frames compares with ffmpeg's picture of it.
struct FrameComparison {
  size_t pixels = 0;
  size_t equal = 0;
  size_t greenOneBelow = 0;  // red and blue equal, our green exactly 1 lower
  size_t other = 0;
  std::string firstOther;
};

FrameComparison Compare(const lanternfish::CurrentPicture& ours, const Bytes& theirs, int width,
                        int height) {
  FrameComparison result;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t word = ours.pixels[PixelIndex(x, y, ours.width)];
      const uint8_t* rgb = theirs.data() + PixelIndex(x, y, width) * 3;
      const auto r = static_cast<int>((word >> 16) & 0xFF);
      const auto g = static_cast<int>((word >> 8) & 0xFF);
      const auto b = static_cast<int>(word & 0xFF);
      ++result.pixels;
      if (r == rgb[0] && g == rgb[1] && b == rgb[2] && (word >> 24) == 0) {
        ++result.equal;
      } else if (r == rgb[0] && b == rgb[2] && g + 1 == rgb[1] && (word >> 24) == 0) {
        ++result.greenOneBelow;
      } else {
        if (result.other++ == 0) {
          char text[128];
          std::snprintf(text, sizeof text, "(%d,%d) ours %06X ffmpeg %02X%02X%02X", x, y, word,
                        rgb[0], rgb[1], rgb[2]);
          result.firstOther = text;
        }
      }
    }
  }
  return result;
}

class CinepakInterop : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "a test program run by node cannot start ffmpeg";
#endif
    ffmpeg_ = FindOnPath("ffmpeg");
    if (ffmpeg_.empty()) {
      GTEST_SKIP() << "ffmpeg is not on PATH: the Cinepak interop suite needs it to encode and "
                      "decode its clips (Debian package ffmpeg)";
    }
    folder_ = fs::temp_directory_path() /
              ("cinepak_interop_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    lanternfish::CloseStream(stream_);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  std::string path(const std::string& name) const {
    return (folder_ / name).string();
  }

  // Encodes the clip with ffmpeg's encoder and takes the Cinepak frames out of the AVI.
  Frames encode(const Clip& clip) {
    const std::string raw = path(std::string(clip.name) + ".rgb");
    const std::string avi = path(std::string(clip.name) + ".avi");
    EXPECT_TRUE(WriteBytes(raw, SyntheticFootage(clip.width, clip.height, clip.frames)));
    std::vector<std::string> args = {ffmpeg_,
                                     "-nostdin",
                                     "-y",
                                     "-loglevel",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgb24",
                                     "-s",
                                     std::to_string(clip.width) + "x" + std::to_string(clip.height),
                                     "-r",
                                     "25",
                                     "-i",
                                     raw,
                                     "-c:v",
                                     "cinepak"};
    if (clip.grey) args.insert(args.end(), {"-pix_fmt", "gray"});
    args.insert(args.end(),
                {"-g", std::to_string(clip.keyInterval), "-min_strips", std::to_string(clip.strips),
                 "-max_strips", std::to_string(clip.strips), avi});
    EXPECT_EQ(RunProgram(args), 0) << "ffmpeg could not encode " << clip.name;
    Bytes file;
    AviVideo video;
    EXPECT_TRUE(ReadBytes(avi, file) && ReadAviVideo(file, video)) << avi;
    EXPECT_EQ(video.compression, "cvid");
    EXPECT_EQ(video.frames.size(), static_cast<size_t>(clip.frames));
    return video.frames;
  }

  // ffmpeg's decoding of the frames (given in an AVI of the stated size), one RGB24 picture each.
  Frames decodeWithFfmpeg(const Frames& frames, int width, int height, const std::string& name) {
    const std::string avi = path(name + "_ref.avi");
    const std::string out = path(name + "_ref.rgb");
    EXPECT_TRUE(WriteBytes(avi, BuildCinepakAvi(width, height, frames)));
    EXPECT_EQ(RunProgram({ffmpeg_, "-nostdin", "-y", "-loglevel", "error", "-i", avi, "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-fps_mode", "passthrough", out}),
              0)
        << "ffmpeg could not decode " << avi;
    Bytes all;
    EXPECT_TRUE(ReadBytes(out, all));
    const size_t frameBytes = PixelIndex(0, height, width) * 3;
    Frames pictures;
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes) {
      pictures.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                            all.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    }
    EXPECT_EQ(pictures.size(), frames.size()) << name;
    return pictures;
  }

  std::string ffmpeg_;
  fs::path folder_;
  lanternfish::StreamState stream_;
  lanternfish::CurrentPicture picture_;
};

// The same frames with every colour codebook entry's chroma U made even where it was odd and
// positive: the one input on which the two decoders round green differently (see
// RoundingOfOddPositiveChroma). Both decoders are then given the changed frames.
Bytes EvenChroma(Bytes frame) {
  const auto be16 = [&frame](size_t at) {
    return at + 2 <= frame.size() ? static_cast<size_t>((frame[at] << 8) | frame[at + 1]) : 0;
  };
  const size_t strips = be16(8);
  size_t strip = 10;
  for (size_t k = 0; k < strips && strip + 12 <= frame.size(); ++k) {
    const size_t stripEnd = std::min(frame.size(), strip + be16(strip + 2));
    for (size_t chunk = strip + 12; chunk + 4 <= stripEnd;) {
      const size_t id = be16(chunk), size = std::max<size_t>(be16(chunk + 2), 4);
      const size_t end = std::min(stripEnd, chunk + size);
      const bool full = id == 0x2000 || id == 0x2200, partial = id == 0x2100 || id == 0x2300;
      for (size_t at = chunk + 4; (full || partial) && at + 6 <= end;) {
        uint32_t flags = 0xFFFFFFFFu;
        if (partial) {
          flags = (uint32_t{frame[at]} << 24) | (uint32_t{frame[at + 1]} << 16) |
                  (uint32_t{frame[at + 2]} << 8) | frame[at + 3];
          at += 4;
        }
        for (int bit = 31; bit >= 0 && at + 6 <= end; --bit) {
          if (((flags >> bit) & 1) == 0) continue;
          const auto u = static_cast<int8_t>(frame[at + 4]);
          if (u > 0 && (u & 1) != 0) frame[at + 4] = static_cast<uint8_t>(u - 1);
          at += 6;
        }
      }
      chunk += size;
    }
    strip = stripEnd;
  }
  return frame;
}

Frames EvenChroma(const Frames& frames) {
  Frames changed;
  for (const Bytes& frame : frames) changed.push_back(EvenChroma(frame));
  return changed;
}

// What a call of the walk is expected to give: a frame by its index, or a call that decodes
// nothing ("SHDR", or a film header: code 4).
constexpr int kShdrCall = -1;
constexpr int kHeaderCall = -2;

struct Played {
  std::vector<lanternfish::CurrentPicture> pictures;  // one per frame, in the order played
  std::string failure;
};

// Opens the stream and calls NextFrame for every further step, checking the codes.
Played Play(lanternfish::StreamState& stream, const std::string& file,
            const std::vector<int>& steps) {
  Played played;
  lanternfish::CurrentPicture picture;
  if (lanternfish::OpenStream(stream, picture, FileBytes(file)) !=
      lanternfish::OpenStreamCode::Ok) {
    played.failure = "the stream did not open";
    return played;
  }
  played.pictures.push_back(picture);
  for (size_t i = 1; i < steps.size(); ++i) {
    const lanternfish::NextFrameCode code = lanternfish::NextFrame(stream, picture);
    const lanternfish::NextFrameCode expected = steps[i] == kHeaderCall
                                                    ? lanternfish::NextFrameCode::NotAFrame
                                                    : lanternfish::NextFrameCode::Ok;
    if (code != expected) {
      played.failure = "step " + std::to_string(i) + " gave " + std::to_string(int(code));
      return played;
    }
    if (steps[i] >= 0) played.pictures.push_back(picture);
  }
  return played;
}

std::vector<int> FrameSteps(size_t count) {
  std::vector<int> steps;
  for (size_t i = 0; i < count; ++i) steps.push_back(static_cast<int>(i));
  return steps;
}

}  // namespace

TEST_F(CinepakInterop, ClipsDecodeLikeFfmpeg) {
  const Clip clips[] = {
      {"colour_one_strip_key", 96, 64, 5, false, 1, 1},
      {"colour_three_strips_inter", 160, 120, 10, false, 3, 5},
      {"colour_eight_strips_inter", 128, 96, 8, false, 8, 4},
      {"grey_one_strip_key", 96, 64, 5, true, 1, 1},
      {"grey_two_strips_inter", 128, 96, 8, true, 2, 4},
  };
  for (const Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const Frames frames = encode(clip);
    ASSERT_FALSE(frames.empty());
    // Inter frames are there when asked for: their first strip is an inter strip.
    const bool inter = std::any_of(frames.begin(), frames.end(), [](const Bytes& frame) {
      return frame.size() > 11 && frame[10] == 0x11;
    });
    EXPECT_EQ(inter, clip.keyInterval > 1);
    for (const bool even : {false, true}) {
      if (even && clip.grey) continue;
      const Frames given = even ? EvenChroma(frames) : frames;
      const std::string name = std::string(clip.name) + (even ? "_even" : "");
      const Frames reference = decodeWithFfmpeg(given, clip.width, clip.height, name);
      const std::string file = path(name + ".str");
      ASSERT_TRUE(WriteBytes(file, FilmStream(clip.width, clip.height, given)));
      const Played played = Play(stream_, file, FrameSteps(given.size()));
      ASSERT_EQ(played.failure, "");
      ASSERT_EQ(played.pictures.size(), reference.size());
      size_t greenOneBelow = 0;
      for (size_t i = 0; i < reference.size(); ++i) {
        const FrameComparison c =
            Compare(played.pictures[i], reference[i], clip.width, clip.height);
        EXPECT_EQ(c.other, 0u) << name << " frame " << i << ": " << c.firstOther;
        greenOneBelow += c.greenOneBelow;
      }
      // Grey entries have no chroma, and without odd positive U the two agree on every pixel.
      if (clip.grey || even) {
        EXPECT_EQ(greenOneBelow, 0u) << name;
      }
      std::printf("[ info     ] %s: %zu frames, %zu pixels with green one below ffmpeg's\n",
                  name.c_str(), reference.size(), greenOneBelow);
    }
  }
}

// Stream files of every container form around the same frames play them in the same order.
TEST_F(CinepakInterop, ContainerFormsPlayTheSameFrames) {
  const Clip clip = {"container", 96, 64, 6, false, 2, 3};
  const Frames frames = EvenChroma(encode(clip));
  ASSERT_EQ(frames.size(), 6u);
  const Frames reference = decodeWithFfmpeg(frames, clip.width, clip.height, clip.name);
  const uint32_t w = 96, h = 64, n = 6;

  struct Form {
    const char* name;
    Bytes file;
    std::vector<int> steps;
  };
  std::vector<Form> forms;
  forms.push_back({"film", FilmStream(w, h, frames), FrameSteps(n)});
  {
    Bytes file = StreamChunk("CTRL", 24);
    Append(file, StreamChunk("SHDR", 16));
    Append(file, StreamChunk("FILL", 32));
    Append(file, StreamChunk("JOIN", 12));
    Append(file, FilmStream(w, h, frames));
    forms.push_back({"CTRL, SHDR, FILL, JOIN first", file, FrameSteps(n)});
  }
  {
    Bytes file = StreamChunk("SHDR", 40);
    Append(file, FilmStream(w, h, frames));
    forms.push_back({"SHDR first", file, FrameSteps(n)});
  }
  for (const char* first : {"FILL", "JOIN"}) {
    Bytes file = StreamChunk(first, 20);
    Append(file, FilmStream(w, h, frames));
    forms.push_back({first, file, FrameSteps(n)});
  }
  {
    Bytes file = BareFilmHeader(w, h, n);
    Append(file, StreamChunk("CTRL", 16));
    Append(file, FilmStream(w, h, frames));
    forms.push_back({"bare FHDR", file, FrameSteps(n)});
  }
  {
    // A stream cannot begin with "EZFL"; the walk from a first chunk finds it.
    Bytes file = StreamChunk("CTRL", 16);
    Append(file, FilmHeaderChunk(w, h, n, "cvid", "EZFL"));
    for (const Bytes& frame : frames) Append(file, FrameChunk(frame, 2, "EZFL"));
    forms.push_back({"EZFL", file, FrameSteps(n)});
  }
  {
    Bytes file = FilmHeaderChunk(w, h, n);
    std::vector<int> steps;
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) {
        Append(file, StreamChunk("SHDR", 20));
        steps.push_back(kShdrCall);
      }
      Append(file, FrameChunk(frames[i], 1, i % 2 == 0 ? "FILM" : "EZFL"));
      steps.push_back(static_cast<int>(i));
    }
    forms.push_back({"SHDR between frames, FILM and EZFL", file, steps});
  }
  {
    Bytes file = FilmHeaderChunk(w, h, n);
    for (uint32_t i = 0; i < n; ++i) {
      Append(file, FrameChunk(frames[i]));
      Append(file, StreamChunk(i % 2 == 0 ? "CTRL" : "FILL", 12));
    }
    forms.push_back({"other chunks between frames", file, FrameSteps(n)});
  }

  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const std::string file = path("form.str");
    ASSERT_TRUE(WriteBytes(file, form.file));
    const Played played = Play(stream_, file, form.steps);
    ASSERT_EQ(played.failure, "");
    ASSERT_EQ(played.pictures.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
      const FrameComparison c = Compare(played.pictures[i], reference[i], clip.width, clip.height);
      EXPECT_EQ(c.equal, c.pixels) << "frame " << i << ": " << c.firstOther;
    }
    // After the last frame the walk runs round: the header, then the first frame again.
    lanternfish::CurrentPicture picture = played.pictures.back();
    EXPECT_EQ(lanternfish::NextFrame(stream_, picture), lanternfish::NextFrameCode::NotAFrame);
    EXPECT_EQ(lanternfish::NextFrame(stream_, picture), lanternfish::NextFrameCode::Ok);
    const FrameComparison again = Compare(picture, reference[0], clip.width, clip.height);
    EXPECT_EQ(again.equal, again.pixels) << "first frame after the wrap";
  }
}

TEST_F(CinepakInterop, FrameSizeChangesMidStream) {
  const Frames large = EvenChroma(encode({"large", 96, 64, 3, false, 1, 3}));
  const Frames small = EvenChroma(encode({"small", 64, 48, 3, false, 2, 3}));
  ASSERT_EQ(large.size(), 3u);
  ASSERT_EQ(small.size(), 3u);
  const Frames largeReference = decodeWithFfmpeg(large, 96, 64, "large");
  const Frames smallReference = decodeWithFfmpeg(small, 64, 48, "small");
  Bytes file = FilmStream(96, 64, large);
  Append(file, FilmStream(64, 48, small));
  const std::string name = path("sizes.str");
  ASSERT_TRUE(WriteBytes(name, file));
  const Played played = Play(stream_, name, {0, 1, 2, kHeaderCall, 3, 4, 5});
  ASSERT_EQ(played.failure, "");
  ASSERT_EQ(played.pictures.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const bool first = i < 3;
    const lanternfish::CurrentPicture& picture = played.pictures[i];
    ASSERT_EQ(picture.width, first ? 96 : 64);
    ASSERT_EQ(picture.height, first ? 64 : 48);
    const FrameComparison c = Compare(picture, first ? largeReference[i] : smallReference[i - 3],
                                      picture.width, picture.height);
    EXPECT_EQ(c.equal, c.pixels) << "frame " << i << ": " << c.firstOther;
  }
}

// ffmpeg's encoder takes only sizes that are multiples of 4; the frames of a 100x68 clip given
// as 98x66 have blocks that cross the right edge and the last row.
TEST_F(CinepakInterop, BlocksCrossingTheEdgesAreCut) {
  const Frames frames = EvenChroma(encode({"edges", 100, 68, 4, false, 2, 2}));
  ASSERT_EQ(frames.size(), 4u);
  const Frames reference = decodeWithFfmpeg(frames, 98, 66, "edges");
  const std::string file = path("edges.str");
  ASSERT_TRUE(WriteBytes(file, FilmStream(98, 66, frames)));
  const Played played = Play(stream_, file, FrameSteps(frames.size()));
  ASSERT_EQ(played.failure, "");
  ASSERT_EQ(played.pictures.size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) {
    ASSERT_EQ(played.pictures[i].pixels.size(), 98u * 66u);
    const FrameComparison c = Compare(played.pictures[i], reference[i], 98, 66);
    EXPECT_EQ(c.equal, c.pixels) << "frame " << i << ": " << c.firstOther;
  }
}

// The differences between the two decoders, each shown on a frame made for it.
class CinepakDifferences : public CinepakInterop {
 protected:
  // Decodes the frames with ours (one decoder, in order) and with ffmpeg.
  void decodeBoth(const Frames& frames, int width, int height, const std::string& name) {
    theirs_ = decodeWithFfmpeg(frames, width, height, name);
    auto decoder = lanternfish::CreateCinepakDecoder();
    ours_.clear();
    std::vector<uint32_t> pixels(PixelIndex(0, height, width), 0);
    for (const Bytes& frame : frames) {
      codes_.push_back(lanternfish::DecodeCinepakFrame(decoder.get(), frame.data(), frame.size(),
                                                       pixels.data(), width, height));
      ours_.push_back(pixels);
    }
    width_ = width;
  }
  uint32_t ours(size_t frame, int x, int y) const { return ours_[frame][PixelIndex(x, y, width_)]; }
  uint32_t theirs(size_t frame, int x, int y) const {
    const uint8_t* rgb = theirs_[frame].data() + PixelIndex(x, y, width_) * 3;
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
  }

  std::vector<std::vector<uint32_t>> ours_;
  Frames theirs_;
  std::vector<lanternfish::CinepakResult> codes_;
  int width_ = 0;
};

Bytes ColourV1Codebook(const std::vector<std::array<int, 3>>& yuv) {
  Bytes payload;
  for (const auto& [y, u, v] : yuv) {
    payload.insert(payload.end(), 4, static_cast<uint8_t>(y));
    payload.push_back(static_cast<uint8_t>(static_cast<int8_t>(u)));
    payload.push_back(static_cast<uint8_t>(static_cast<int8_t>(v)));
  }
  return CinepakChunk(0x2200, payload);
}

// Green is Y - ((U + 1) >> 1) - V here and Y - U / 2 - V (rounded towards 0) in ffmpeg: for odd
// positive U ours is one lower; for every other U the two are the same.
TEST_F(CinepakDifferences, RoundingOfOddPositiveChroma) {
  const std::vector<std::array<int, 3>> entries = {{100, 1, 0},  {100, 3, 5},  {100, -1, 0},
                                                   {100, -3, 0}, {100, 2, -4}, {100, 0, 0},
                                                   {100, 5, -2}, {100, -5, 3}};
  Bytes indices;
  for (size_t i = 0; i < entries.size(); ++i) indices.push_back(static_cast<uint8_t>(i));
  const Frames frames = {
      OneStripFrame(32, 4, {ColourV1Codebook(entries), CinepakChunk(0x3200, indices)})};
  decodeBoth(frames, 32, 4, "rounding");
  ASSERT_EQ(codes_[0], lanternfish::CinepakResult::Decoded);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [y, u, v] = entries[i];
    const int x = static_cast<int>(i) * 4;
    const int oursGreen = y - ((u + 1) >> 1) - v;
    const int theirGreen = y - u / 2 - v;
    EXPECT_EQ(ours(0, x, 0),
              (uint32_t(y + 2 * v) << 16) | (uint32_t(oursGreen) << 8) | (y + 2 * u));
    EXPECT_EQ(theirs(0, x, 0),
              (uint32_t(y + 2 * v) << 16) | (uint32_t(theirGreen) << 8) | (y + 2 * u));
    EXPECT_EQ(ours(0, x, 0) == theirs(0, x, 0), !(u > 0 && u % 2 == 1)) << "U " << u;
  }
}

// Each strip starts from a copy of the codebooks of the strip before it in every frame; ffmpeg
// copies only in frames whose flags byte has bit 0 clear and otherwise keeps each strip's own
// codebooks from the frame before. ffmpeg's encoder sends full codebooks in every strip, so its
// clips never show this.
TEST_F(CinepakDifferences, CodebooksCopiedBetweenStripsInEveryFrame) {
  const auto strip = [](const std::vector<Bytes>& chunks) {
    return CinepakStrip(0x1100, 0, 0, 4, 8, chunks);
  };
  const Frames frames = {
      CinepakFrame(8, 8,
                   {strip({FlatGreyV1Codebook({0x10}), CinepakChunk(0x3200, {0, 0})}),
                    strip({FlatGreyV1Codebook({0x20}), CinepakChunk(0x3200, {0, 0})})},
                   0),
      CinepakFrame(8, 8,
                   {strip({FlatGreyV1Codebook({0x30}), CinepakChunk(0x3200, {0, 0})}),
                    strip({CinepakChunk(0x3200, {0, 0})})},
                   1)};
  decodeBoth(frames, 8, 8, "copying");
  EXPECT_EQ(ours(0, 0, 4), 0x202020u);
  EXPECT_EQ(theirs(0, 0, 4), 0x202020u);
  EXPECT_EQ(ours(1, 0, 0), 0x303030u);
  EXPECT_EQ(theirs(1, 0, 0), 0x303030u);
  EXPECT_EQ(ours(1, 0, 4), 0x303030u);    // strip 1 copied strip 0's codebook
  EXPECT_EQ(theirs(1, 0, 4), 0x202020u);  // strip 1 kept its own from frame 0
}

// Strip and chunk sizes are 16-bit numbers after a 16-bit identifier here; ffmpeg reads a one-byte
// identifier and a 24-bit size, and its encoder writes strips of more than 65,535 bytes that way
// (large frames in one strip). Such a strip reads here as an unknown chunk.
TEST_F(CinepakDifferences, StripsOverSixtyFourKilobytes) {
  const int width = 1024, height = 272;
  const size_t blocks = size_t{width / 4} * (height / 4);
  // A key chunk painting every block from V4 entries: 4 index bytes per block and the flag
  // words, over 65,535 bytes.
  Bytes keyPayload;
  for (size_t b = 0; b < blocks; b += 32) {
    AppendBE32(keyPayload, 0xFFFFFFFFu);
    keyPayload.insert(keyPayload.end(), 4 * std::min<size_t>(32, blocks - b), 0);
  }
  Bytes key = {0x30};
  const size_t keySize = 4 + keyPayload.size();
  key.push_back(static_cast<uint8_t>(keySize >> 16));
  AppendBE16(key, static_cast<uint16_t>(keySize));
  Append(key, keyPayload);
  const Bytes codebook = CinepakChunk(0x2400, {0x55, 0x55, 0x55, 0x55});
  const size_t stripSize = 12 + codebook.size() + key.size();
  ASSERT_GT(stripSize, 65535u);
  Bytes strip = {0x10, static_cast<uint8_t>(stripSize >> 16)};
  AppendBE16(strip, static_cast<uint16_t>(stripSize));
  for (uint16_t field : {uint16_t{0}, uint16_t{0}, uint16_t(height), uint16_t(width)}) {
    AppendBE16(strip, field);
  }
  Append(strip, codebook);
  Append(strip, key);
  Bytes frame = {0, static_cast<uint8_t>((10 + strip.size()) >> 16)};
  AppendBE16(frame, static_cast<uint16_t>(10 + strip.size()));
  AppendBE16(frame, uint16_t(width));
  AppendBE16(frame, uint16_t(height));
  AppendBE16(frame, 1);
  Append(frame, strip);
  decodeBoth({frame}, width, height, "large_strip");
  EXPECT_EQ(theirs(0, 0, 0), 0x555555u);
  EXPECT_EQ(theirs(0, width - 1, height - 1), 0x555555u);
  EXPECT_NE(codes_[0], lanternfish::CinepakResult::Decoded);
  EXPECT_EQ(ours(0, 0, 0), 0u);
}
