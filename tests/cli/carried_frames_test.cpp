// lanternfish-cli's frames and info on files of many cels, on streams that carry cel animations
// and joined pictures on their channels instead of a film, and on films the file cuts short.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/bmp_writer.h"
#include "show/show_file.h"
#include "support/anim_builder.h"
#include "support/carried_samples.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/sound_builder.h"
#include "support/stream_builder.h"
#include "support/stream_picture_builder.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using namespace support::pure;
using support::TwoPixelCel;

// Runs the command with its standard output and error in files of the folder; gives the exit
// status.
int RunCommand(const support::FixtureFolder& folder, const std::string& arguments, std::string& out,
               std::string* errors = nullptr) {
  // Both captures go to fixed names in the folder, so each call overwrites the last run's files;
  // out, and errors when given, always hold this run's text only.
  const std::string outFile = folder.file("cli.out");
  const std::string errorFile = folder.file("cli.err");
  // The shell does the redirection. Paths are single-quoted so that a blank in the fixture
  // folder's path stays one word.
  const std::string command = std::string(LANTERNFISH_CLI) + " " + arguments + " > '" + outFile +
                              "' 2> '" + errorFile + "'";
  const int status = std::system(command.c_str());
  const Bytes bytes = support::ReadWholeFile(outFile);
  out.assign(bytes.begin(), bytes.end());
  if (errors != nullptr) {
    const Bytes errorBytes = support::ReadWholeFile(errorFile);
    errors->assign(errorBytes.begin(), errorBytes.end());
  }
  // std::system gives a wait status, not the exit code. WEXITSTATUS takes the code out of it, and
  // a run ended by a signal comes back as -1, which no test here expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The BMP of a picture given pixel by pixel.
Bytes BmpOf(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
  // Expected files go through EncodeBmp, so the tests compare whole BMP files byte for byte with
  // what the command wrote, without decoding either one.
  CurrentPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(pixels);
  return EncodeBmp(picture);
}

TEST(CliCarriedFrames, EveryCelOfAnAnimationIsAFrame) {
  support::FixtureFolder folder;
  support::CelAnimationRecipe recipe;
  // The recipe puts an animation header before the cels; the viewer check at the end shows that it
  // is passed over.
  recipe.animHeader = true;
  // A cel with an empty palette list keeps the colours set before it. The second cel's indices 2,
  // 1 come out green, red, and the third brings its own palette with blue at index 1, so its 1, 1
  // is blue, blue.
  recipe.frames = {TwoPixelCel({1, 2}, {0, kRed, kGreen}), TwoPixelCel({2, 1}, {}),
                   TwoPixelCel({1, 1}, {0, kBlue})};
  const std::string anim = folder.write("walk.anim", support::BuildCelAnimation(recipe));
  fs::create_directories(folder.path() / "out");

  std::string out;
  ASSERT_EQ(RunCommand(folder, "frames '" + anim + "' --out '" + folder.file("out") + "'", out), 0)
      << out;
  EXPECT_NE(out.find("3 frames written"), std::string::npos) << out;
  const std::vector<std::vector<uint32_t>> expected = {
      {kRedWord, kGreenWord}, {kGreenWord, kRedWord}, {kBlueWord, kBlueWord}};
  for (size_t k = 0; k < expected.size(); ++k) {
    // Frame files are named after the input's file name plus "_fr_" and the index from 0, inside
    // the --out folder.
    const std::string frame = folder.file("out/walk.anim_fr_" + std::to_string(k) + ".bmp");
    EXPECT_EQ(support::ReadWholeFile(frame), BmpOf(2, 1, expected[k])) << k;
  }
  // Exactly three files: one for each cel, and no more.
  EXPECT_FALSE(fs::exists(folder.file("out/walk.anim_fr_3.bmp")));

  // The same out string is reused; RunCommand replaces its contents with the info output.
  ASSERT_EQ(RunCommand(folder, "info '" + anim + "'", out), 0) << out;
  EXPECT_NE(out.find(", 3 frames"), std::string::npos) << out;

  // The viewer shows the first cel, the header before it notwithstanding.
  ViewerState viewer;
  EXPECT_EQ(ShowFile(viewer, anim).kind, ShownKind::Cel);
  EXPECT_EQ(viewer.picture.pixels, expected[0]);
}

TEST(CliCarriedFrames, StreamPicturesInOrderAndDamagedOnesReported) {
  support::ImagRecipe imag;
  imag.width = 2;
  imag.height = 2;
  imag.colours = {kRed, kGreen, kBlue, kRed};
  const Bytes imagFile = support::BuildImag(imag);

  // The stream opens with a CTRL/SYNC chunk and has no film header; its pictures come only from
  // the cel chunks and the joined IMAG.
  Bytes stream = support::SubtypeChunk("CTRL", "SYNC", {});
  const auto append = [&stream](const Bytes& chunk) {
    stream.insert(stream.end(), chunk.begin(), chunk.end());
  };
  append(support::AnimHeaderChunk(2));
  append(support::AnimControlChunk(TwoPixelCel({0, 0}, {})));
  // The first cel sets the palette, so its indices 1, 2 are red, green (frame 0).
  append(support::AnimFrameChunk(TwoPixelCel({1, 2}, {0, kRed, kGreen}), 1));
  // With a piece size of 16, the 40-byte IMAG file arrives in three pieces (16 + 16 + 8). The
  // joined picture is frame 1.
  for (const Bytes& chunk : support::JoinChunks(imagFile, 16)) append(chunk);
  // A cel after the joined picture still has the earlier cel's palette: its indices 2, 2 give
  // green, green for frame 2.
  append(support::AnimFrameChunk(TwoPixelCel({2, 2}, {}), 1));

  support::FixtureFolder folder;
  const std::string path = folder.write("show.str", stream);
  std::string out;
  ASSERT_EQ(RunCommand(folder, "frames '" + path + "'", out), 0) << out;
  // Without --out the frames are written beside the stream, named after its full path.
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_0.bmp"), BmpOf(2, 1, {kRedWord, kGreenWord}));
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_1.bmp"),
            BmpOf(2, 2, {kRedWord, kGreenWord, kBlueWord, kRedWord}));
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_2.bmp"), BmpOf(2, 1, {kGreenWord, kGreenWord}));
  ASSERT_EQ(RunCommand(folder, "info '" + path + "'", out), 0) << out;
  // info counts the joined picture as a frame along with the two cels: 3.
  EXPECT_NE(out.find(", 3 frames"), std::string::npos) << out;
  // convert writes single pictures, and names the commands that write these.
  std::string errors;
  // convert refuses a carried-picture stream with exit code 1 and names 'frames' and 'video' in
  // its error.
  EXPECT_EQ(RunCommand(folder, "convert '" + path + "'", out, &errors), 1);
  EXPECT_EQ(errors, "lanternfish-cli: " + path +
                        ": not converted: a stream of cel animations or joined pictures; 'frames' "
                        "and 'video' write them\n");

  // A joined picture that lacks a piece is reported and skipped; the frame after it is written.
  std::vector<Bytes> join = support::JoinChunks(imagFile, 16);
  // The damaged stream is a control chunk, then every piece of the join but the last, then the
  // whole join again. The first join is noticed to be incomplete when the next join's first piece
  // arrives.
  Bytes damaged = support::AnimControlChunk(TwoPixelCel({0, 0}, {}));
  for (size_t i = 0; i + 1 < join.size(); ++i)
    damaged.insert(damaged.end(), join[i].begin(), join[i].end());
  damaged.insert(damaged.end(), join[0].begin(), join[0].end());
  for (size_t i = 1; i < join.size(); ++i)
    damaged.insert(damaged.end(), join[i].begin(), join[i].end());
  const std::string broken = folder.write("broken.str", damaged);
  // Exit code 1 because a picture was skipped. The complete join after it is still written, as
  // frame 0.
  EXPECT_EQ(RunCommand(folder, "frames '" + broken + "'", out), 1) << out;
  EXPECT_NE(out.find("1 frame written"), std::string::npos) << out;
  EXPECT_EQ(support::ReadWholeFile(broken + "_fr_0.bmp"),
            BmpOf(2, 2, {kRedWord, kGreenWord, kBlueWord, kRedWord}));
}

// Two animations whose frames alternate on channels 0 and 1 (times 10, 20, 30), and on channel 1
// an IMAG picture joined from two pieces at time 40.
Bytes TwoChannelStream(const Bytes& imagFile) {
  Bytes stream;
  const auto append = [&stream](const Bytes& chunk) {
    stream.insert(stream.end(), chunk.begin(), chunk.end());
  };
  // Each channel gets its own header and control chunk before any frame of either channel.
  for (uint32_t channel : {0u, 1u}) {
    append(support::AnimHeaderChunk(3, channel));
    append(support::AnimControlChunk(TwoPixelCel({0, 0}, {}), channel));
  }
  // Only frame 0 of each channel carries a palette. Later frames leave it empty, and the test
  // expects each channel to keep its own colours: red/green on 0 and blue/green on 1.
  const std::vector<uint16_t> palettes[2] = {{0, kRed, kGreen}, {0, kBlue, kGreen}};
  for (uint32_t frame = 0; frame < 3; ++frame) {
    for (uint32_t channel : {0u, 1u}) {
      // Frames alternate channel 0, channel 1 at times 10, 20 and 30, that is 10 * (frame + 1).
      append(support::AnimFrameChunk(
          TwoPixelCel({1, 2}, frame == 0 ? palettes[channel] : std::vector<uint16_t>{}), 1,
          10 * (frame + 1), channel));
    }
  }
  // The 40-byte IMAG, in two 24-byte pieces at time 40 on channel 1, becomes that channel's fourth
  // frame.
  for (const Bytes& chunk : support::JoinChunks(imagFile, 24, 40, 1)) append(chunk);
  return stream;
}

// 2 x 2 with 16-bit colours; BuildImag makes it a 40-byte file, the size the damaged-join message
// below names.
support::ImagRecipe SmallImag() {
  support::ImagRecipe imag;
  imag.width = 2;
  imag.height = 2;
  imag.colours = {kRed, kGreen, kBlue, kRed};
  return imag;
}

TEST(CliCarriedFrames, EachChannelItsOwnFrames) {
  support::FixtureFolder folder;
  const std::string path =
      folder.write("pool.str", TwoChannelStream(support::BuildImag(SmallImag())));
  std::string out;
  std::string errors;
  ASSERT_EQ(RunCommand(folder, "frames '" + path + "'", out, &errors), 0) << out << errors;
  // 7 frames: 3 cels on channel 0, plus 3 cels and the joined IMAG on channel 1.
  EXPECT_EQ(out, path + ": 7 frames written\n");
  const Bytes redGreen = BmpOf(2, 1, {kRedWord, kGreenWord});
  const Bytes blueGreen = BmpOf(2, 1, {kBlueWord, kGreenWord});
  for (int k = 0; k < 3; ++k) {
    // With more than one channel, the names carry "_ch_N_" before the frame index, and each
    // channel counts its frames from 0.
    EXPECT_EQ(support::ReadWholeFile(path + "_ch_0_fr_" + std::to_string(k) + ".bmp"), redGreen);
    EXPECT_EQ(support::ReadWholeFile(path + "_ch_1_fr_" + std::to_string(k) + ".bmp"), blueGreen);
  }
  EXPECT_EQ(support::ReadWholeFile(path + "_ch_1_fr_3.bmp"),
            BmpOf(2, 2, {kRedWord, kGreenWord, kBlueWord, kRedWord}));
  // No file gets the one-channel name when the stream has two channels.
  EXPECT_FALSE(fs::exists(path + "_fr_0.bmp"));

  // One channel alone keeps the names that tell the channels apart.
  fs::create_directories(folder.path() / "one");
  // --channel limits the output to one channel, but the names still say which channel it is.
  ASSERT_EQ(RunCommand(folder,
                       "frames '" + path + "' --channel 1 --out '" + folder.file("one") + "'", out),
            0);
  EXPECT_EQ(out, path + ": 4 frames written\n");
  EXPECT_TRUE(fs::exists(folder.file("one/pool.str_ch_1_fr_3.bmp")));
  EXPECT_FALSE(fs::exists(folder.file("one/pool.str_ch_0_fr_0.bmp")));

  ASSERT_EQ(RunCommand(folder, "info '" + path + "'", out), 0) << out;
  EXPECT_NE(out.find(": " + std::to_string(fs::file_size(path)) +
                     " bytes, picture stream, 7 frames on 2 channels\n"),
            std::string::npos)
      << out;
  // Times are stream ticks of 184 / 44,100 s. Tick 10 is 0.0417 s, shown as 0.042; tick 30 is
  // 0.125 s; tick 40, the joined picture, is 0.167 s.
  EXPECT_NE(out.find("  picture channel 0: 3 frames (cel animation), from 0.042 s to 0.125 s\n"
                     "  picture channel 1: 4 frames (cel animation, joined IMAG pictures), from "
                     "0.042 s to 0.167 s\n"),
            std::string::npos)
      << out;
}

TEST(CliCarriedFrames, SlidesJoinedFromPiecesAreAPictureStream) {
  // Two pictures, each in three pieces: the "IMAG" words of the joins are no IMAG file.
  Bytes stream;
  // The two slides differ only in their first colour, red or blue, and are joined at times 0 and
  // 100.
  for (uint32_t slide = 0; slide < 2; ++slide) {
    support::ImagRecipe imag = SmallImag();
    imag.colours[0] = slide == 0 ? kRed : kBlue;
    for (const Bytes& chunk : support::JoinChunks(support::BuildImag(imag), 16, 100 * slide))
      stream.insert(stream.end(), chunk.begin(), chunk.end());
  }
  support::FixtureFolder folder;
  const std::string path = folder.write("slide.stream", stream);
  ViewerState viewer;
  // The viewer shows nothing for such a stream, although the pieces carry the IMAG words.
  EXPECT_EQ(ShowFile(viewer, path).kind, ShownKind::Nothing);
  std::string out;
  ASSERT_EQ(RunCommand(folder, "info '" + path + "'", out), 0) << out;
  // The line ends after the frame count, where the two-channel stream's line goes on with "on 2
  // channels".
  EXPECT_NE(
      out.find(path + ": " + std::to_string(stream.size()) + " bytes, picture stream, 2 frames\n"),
      std::string::npos)
      << out;
  ASSERT_EQ(RunCommand(folder, "frames '" + path + "'", out), 0) << out;
  // The second slide's first pixel is blue, so frame 1 is the blue variant.
  EXPECT_EQ(support::ReadWholeFile(path + "_fr_1.bmp"),
            BmpOf(2, 2, {kBlueWord, kGreenWord, kBlueWord, kRedWord}));
}

namespace st = support::streams;

// Three Cinepak frames of 16 x 4, one grey level each.
std::vector<Bytes> GreyFrames() {
  std::vector<Bytes> frames;
  for (uint8_t level : {0x40, 0x80, 0xC0}) {
    // Each frame is one strip whose codebook holds one grey level, so the three frames differ only
    // in grey.
    frames.push_back(st::OneStripFrame(
        16, 4, {st::FlatGreyV1Codebook({level}), st::CinepakChunk(0x3200, {0, 0, 0, 0})}));
  }
  return frames;
}

TEST(CliFrameEnds, MessagesAndExitCodes) {
  support::FixtureFolder folder;
  const std::vector<Bytes> frames = GreyFrames();
  const Bytes film = st::FilmStream(16, 4, frames);
  const std::string whole = folder.write("whole.stream", film);
  // Cut 20 bytes into the third frame chunk.
  const size_t third = st::FilmHeaderChunk(16, 4, 3).size() + st::FrameChunk(frames[0]).size() +
                       st::FrameChunk(frames[1]).size();
  // The third frame chunk starts after the film header and two frame chunks; cutting 20 bytes past
  // that start leaves the file ending inside the third frame.
  const std::string cut = folder.write(
      "cut.stream", Bytes(film.begin(), film.begin() + static_cast<ptrdiff_t>(third + 20)));
  const std::string pool =
      folder.write("pool.str", TwoChannelStream(support::BuildImag(SmallImag())));
  // A joined picture that lacks its second piece, noticed at the next join's first piece.
  const std::vector<Bytes> join = support::JoinChunks(support::BuildImag(SmallImag()), 24);
  // join has two pieces, since the 40-byte IMAG is split by 24. The file is join[0], then join[0]
  // and join[1]: the first join lacks its second piece, which shows when the next join begins at
  // offset 24.
  Bytes damaged = join[0];
  for (const Bytes& piece : join) damaged.insert(damaged.end(), piece.begin(), piece.end());
  const std::string broken = folder.write("broken.str", damaged);
  char cutAt[16];
  // The offset is written in hex with "0x", as the error message gives the start of the frame the
  // file ends in.
  std::snprintf(cutAt, sizeof cutAt, "0x%zx", third);

  // Asking for fewer frames than a cut film holds is no failure (exit 0, no error). Asking for
  // more than there are still writes what exists but exits 1. Channel errors write no frames.
  const struct {
    std::string arguments;
    int exitCode;
    std::string out;
    std::string errors;
  } cases[] = {
      {"'" + cut + "'", 1, cut + ": 2 frames written\n",
       "lanternfish-cli: " + cut +
           ": the film header promises 3 frames, the stream holds 2; the file ends inside the "
           "frame at " +
           cutAt + "\n"},
      {"'" + cut + "' --count 1", 0, cut + ": 1 frame written\n", ""},
      {"'" + whole + "' --count 5", 1, whole + ": 3 frames written\n",
       "lanternfish-cli: " + whole +
           ": 5 frames asked for, the stream holds 3 (its film header promises 3)\n"},
      {"'" + whole + "' --channel 1", 1, "",
       "lanternfish-cli: " + whole + ": a film has no picture channels (--channel)\n"},
      {"'" + pool + "' --channel 7", 1, "",
       "lanternfish-cli: " + pool + ": no pictures on channel 7 (pictures on channels 0, 1)\n"},
      {"'" + pool + "' --channel 0 --count 4", 1, pool + ": 3 frames written\n",
       "lanternfish-cli: " + pool + ": 4 frames asked for, channel 0 holds 3\n"},
      {"'" + broken + "'", 1, broken + ": 1 frame written\n",
       "lanternfish-cli: " + broken +
           ": offset 0x0: joined IMAG of 40 bytes is incomplete: its pieces bring 24, skipped\n"},
  };
  // Each case checks the exact standard output and error text, not just the exit code.
  for (const auto& c : cases) {
    std::string out;
    std::string errors;
    EXPECT_EQ(RunCommand(folder, "frames " + c.arguments, out, &errors), c.exitCode) << c.arguments;
    EXPECT_EQ(out, c.out) << c.arguments;
    EXPECT_EQ(errors, c.errors) << c.arguments;
  }
  // The frames before the cut are the film's first two, and nothing runs round to the first.
  EXPECT_NE(support::ReadWholeFile(cut + "_fr_1.bmp"), support::ReadWholeFile(cut + "_fr_0.bmp"));
  EXPECT_FALSE(fs::exists(cut + "_fr_2.bmp"));
}

// The presentation times of a movie's video frames, as ffprobe reads them.
std::vector<double> MovieFrameTimes(const support::FixtureFolder& folder,
                                    const std::string& movie) {
  const std::string list = folder.file("times.txt");
  const std::string command =
      "ffprobe -v error -select_streams v -show_entries frame=pts_time "
      "-of csv=p=0 '" +
      movie + "' > '" + list + "'";
  std::vector<double> times;
  // If ffprobe fails the list is empty, and the caller's size assertion fails on it.
  if (std::system(command.c_str()) != 0) return times;
  const Bytes text = support::ReadWholeFile(list);
  std::string line;
  // Only lines that end in a newline are parsed, each as one pts_time number.
  for (const uint8_t c : text) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    times.push_back(std::stod(line));
    line.clear();
  }
  return times;
}

TEST(CliVideo, CarriedPicturesAtTheirTimesAndCutFilmsToTheirLastWholeFrame) {
  support::FixtureFolder folder;
  std::string out;
  // The test is skipped when --help fails, when --help says that this build has no video command,
  // or when ffprobe is not on the path.
  if (RunCommand(folder, "--help", out) != 0 || out.find("no video command") != std::string::npos ||
      std::system("command -v ffprobe > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no video command in this build, or no ffprobe to read the movie";
  }
  const std::string pool =
      folder.write("pool.str", TwoChannelStream(support::BuildImag(SmallImag())));
  std::string errors;
  ASSERT_EQ(RunCommand(folder, "video '" + pool + "' '" + folder.file("one.mkv") + "' --channel 1",
                       out, &errors),
            0)
      << errors;
  EXPECT_EQ(out,
            pool + ": 4 frames of picture channel 1 written to " + folder.file("one.mkv") + "\n");
  // Times 10, 20, 30 and 40 stream ticks of 184 / 44,100 s, from the first frame on.
  const std::vector<double> times = MovieFrameTimes(folder, folder.file("one.mkv"));
  ASSERT_EQ(times.size(), 4u);
  for (size_t i = 0; i < times.size(); ++i) {
    // Times count from the first frame: tick 10 is 0 s, and frame 3 at tick 40 is 30 * 184 / 44100
    // ≈ 0.125 s, within 2 ms.
    EXPECT_NEAR(times[i], static_cast<double>(i) * 10 * 184 / 44100, 0.002) << i;
  }
  // Without --channel, the first channel's.
  ASSERT_EQ(RunCommand(folder, "video '" + pool + "' '" + folder.file("first.mkv") + "'", out), 0);
  EXPECT_EQ(MovieFrameTimes(folder, folder.file("first.mkv")).size(), 3u);

  const std::vector<Bytes> frames = GreyFrames();
  const Bytes film = st::FilmStream(16, 4, frames);
  // Dropping the last 8 bytes cuts the third frame, so the movie gets only the two whole frames
  // and the command exits 1.
  const Bytes cut(film.begin(), film.end() - 8);
  const std::string path = folder.write("cut.stream", cut);
  EXPECT_EQ(
      RunCommand(folder, "video '" + path + "' '" + folder.file("cut.mkv") + "'", out, &errors), 1);
  EXPECT_NE(errors.find("the film header promises 3 frames, the stream holds 2; the file ends "
                        "inside the frame at "),
            std::string::npos)
      << errors;
  EXPECT_EQ(MovieFrameTimes(folder, folder.file("cut.mkv")).size(), 2u);
}

TEST(CliInfo, PictureLayoutsAndSoundStreams) {
  std::map<std::string, Bytes> samples;
  for (const support::NamedSample& sample : support::ImagVariantSamples())
    samples[sample.name] = sample.bytes;
  // A banner's pixel words are checked against the file's length less 84 bytes.
  Bytes banner = support::BuildBanner(SmallImag());
  // 84 + 8 leaves exactly 8 bytes of pixel words: 2 bytes for each pixel of the 2 x 2 banner.
  banner.resize(84 + 8, 0);
  support::sound::MovieRecipe sound;
  // A sound movie with no picture frames and one tone track, which info must report as a sound
  // stream.
  sound.frameCount = 0;
  sound.tracks.push_back({});
  sound.tracks.back().samples = support::sound::ToneSamples(22050, 2, 0.1);
  const struct {
    std::string name;
    Bytes bytes;
    std::string kind;
  } cases[] = {
      {"pairs.imag", support::BuildImag(SmallImag()), "IMAG 2 x 2, 16-bit row pairs"},
      {"pairs.banner", banner, "banner 2 x 2, 16-bit row pairs"},
      {"tables.imag", samples["imag-line-tables"],
       "IMAG 4 x 4, 16-bit row pairs indexing 4 VDL colour tables"},
      {"rows.imag", samples["imag-rows"], "IMAG 3 x 2, 16-bit rows in order"},
      {"bytes.imag", samples["imag-332"], "IMAG 3 x 2, 8-bit 3-3-2 rows"},
      {"words.imag", samples["imag-coarse-fine"], "IMAG 3 x 2, 24-bit coarse/fine words"},
      {"sound.str", support::sound::BuildMovie(sound), "sound stream"},
  };
  support::FixtureFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.write(c.name, c.bytes);
    std::string out;
    EXPECT_EQ(RunCommand(folder, "info '" + path + "'", out), 0) << c.name;
    const std::string first =
        path + ": " + std::to_string(c.bytes.size()) + " bytes, " + c.kind + "\n";
    // Only the first line is compared; the lines after it depend on the kind.
    EXPECT_EQ(out.substr(0, first.size()), first) << out;
  }
}

}  // namespace
}  // namespace lanternfish
