// The sound and video commands of the built lanternfish-cli, with ffmpeg as the independent
// reader: its stream demuxer decodes SDX2 sound of streams that begin with "CTRL", and it reads
// back the movie files we write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "stream/sound.h"
#include "stream/stream.h"
#include "support/ffmpeg_tool.h"
#include "support/sound_builder.h"

extern char** environ;

namespace {

// The bytes of a file on disk; null when it cannot be opened.
std::shared_ptr<const lanternfish::ByteSource> FileBytes(const std::string& path) {
  lanternfish::Result<std::unique_ptr<lanternfish::ByteSource>> opened =
      lanternfish::OpenFileSource(path);
  if (!opened) return nullptr;
  return std::move(*opened);
}

using namespace support::sound;
using support::streams::FindOnPath;
using support::streams::ReadBytes;
using support::streams::WriteBytes;
namespace fs = std::filesystem;

constexpr double kTick = 184.0 / 44100.0;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MovieCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ffmpeg_ = FindOnPath("ffmpeg");
    ffprobe_ = FindOnPath("ffprobe");
    folder_ = fs::temp_directory_path() /
              ("movie_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  bool haveFfmpeg() const { return !ffmpeg_.empty() && !ffprobe_.empty(); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::string write(const Bytes& bytes, const std::string& name = "movie.str") {
    EXPECT_TRUE(WriteBytes(path(name), bytes));
    return path(name);
  }

  // Runs a program without a shell, its output and errors kept.
  Ran run(const std::vector<std::string>& argv) {
    const std::string out = path("run.out");
    const std::string err = path("run.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    Ran ran;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ) == 0) {
      int status = 0;
      if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = ReadText(out);
    ran.err = ReadText(err);
    return ran;
  }
  Ran cli(std::vector<std::string> args) {
    args.insert(args.begin(), LANTERNFISH_CLI);
    return run(args);
  }
  // ffmpeg's decoding of one stream kind ("a" or "v") of a file as raw bytes.
  Bytes decode(const std::string& file, const char* kind, const std::vector<std::string>& format) {
    std::vector<std::string> argv = {ffmpeg_, "-v", "error", "-y",
                                     "-i",    file, "-map",  std::string("0:") + kind};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back(path("decoded.raw"));
    const Ran ran = run(argv);
    EXPECT_EQ(ran.status, 0) << ran.err;
    Bytes bytes;
    ReadBytes(path("decoded.raw"), bytes);
    return bytes;
  }
  // ffprobe's entries, one "a,b,c" line per stream or packet.
  std::vector<std::string> probe(const std::string& file, const std::vector<std::string>& what) {
    std::vector<std::string> argv = {ffprobe_, "-v", "error"};
    argv.insert(argv.end(), what.begin(), what.end());
    argv.insert(argv.end(), {"-of", "csv=p=0", file});
    const Ran ran = run(argv);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::vector<std::string> lines;
    std::stringstream text(ran.out);
    for (std::string line; std::getline(text, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  // The samples of a WAV file we wrote (its data after the 44-byte header).
  Bytes wavData(const std::string& file) {
    Bytes wav;
    ReadBytes(file, wav);
    return wav.size() > 44 ? Bytes(wav.begin() + 44, wav.end()) : Bytes{};
  }

  std::string ffmpeg_;
  std::string ffprobe_;
  fs::path folder_;
};

#define NEED_FFMPEG()                                                                      \
  if (!haveFfmpeg()) {                                                                     \
    GTEST_SKIP() << "ffmpeg and ffprobe are not on PATH: they are the independent reader"; \
  }

TrackRecipe Track(uint32_t rate, int channels, double seconds, uint32_t chunkFrames = 2048) {
  TrackRecipe track;
  track.rate = rate;
  track.channels = channels;
  track.samples = ToneSamples(rate, channels, seconds);
  track.chunkFrames = chunkFrames;
  return track;
}

// Our WAV holds, sample for sample, what ffmpeg decodes from the same SDX2 stream: mono and
// stereo, with and without pictures, in plain chunks and woven into "FILL"-padded blocks.
TEST_F(MovieCommands, WavEqualsFfmpegsSdx2Decoding) {
  NEED_FFMPEG();
  struct Case {
    const char* name;
    uint32_t rate;
    int channels;
    int frames;
    uint32_t blockSize;
  };
  for (const Case& c : {Case{"stereo", 22050, 2, 0, 0}, Case{"mono", 44100, 1, 0, 0},
                        Case{"woven", 22050, 2, 6, 4096}}) {
    MovieRecipe movie;
    movie.frameCount = c.frames;
    movie.streamHeader = c.blockSize != 0;
    movie.blockSize = c.blockSize;
    // ffmpeg decodes each chunk's whole payload: every chunk here ends with its last sample.
    movie.tracks.push_back(Track(c.rate, c.channels, 0.4, 1764));
    const std::string stream = write(BuildMovie(movie));
    const Ran ran = cli({"audio", stream, path("out.wav")});
    ASSERT_EQ(ran.status, 0) << c.name << ran.err;
    const Bytes ours = wavData(path("out.wav"));
    EXPECT_EQ(ours.size(), movie.tracks[0].samples.size() * 2) << c.name;
    EXPECT_EQ(ours, decode(stream, "a", {"-f", "s16le"})) << c.name;
  }
}

// ffmpeg takes a sample chunk's whole payload, stale bytes included; we stop at the valid count.
TEST_F(MovieCommands, ValidCountCutsTheStaleTailFfmpegKeeps) {
  NEED_FFMPEG();
  const std::vector<int16_t> samples = ToneSamples(22050, 2, 0.1);
  const Bytes codes = EncodeSdx2(samples, 2);
  Bytes stream = support::streams::StreamChunk("CTRL", 32, "SYNC");
  support::streams::Append(stream, SoundHeaderChunk(0, 22050, 2));
  support::streams::Append(stream, SoundDataChunk(0, 0, codes, -1, 200));
  const std::string file = write(stream);
  ASSERT_EQ(cli({"audio", file, path("out.wav")}).status, 0);
  const Bytes ours = wavData(path("out.wav"));
  const Bytes theirs = decode(file, "a", {"-f", "s16le"});
  ASSERT_EQ(ours.size(), samples.size() * 2);
  // 4410 codes and 200 stale bytes fill a chunk of 4636 bytes, 4612 after its header.
  ASSERT_EQ(theirs.size(), size_t{4612} * 2);
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin()));
}

// Our decoder's frames, in stream order, as ffmpeg's bgr0 bytes.
Bytes OurFrames(const std::string& file, int count) {
  lanternfish::StreamState stream;
  lanternfish::CurrentPicture picture;
  Bytes bytes;
  if (lanternfish::OpenStream(stream, picture, FileBytes(file)) != lanternfish::OpenStreamCode::Ok)
    return {};
  // A call that meets a film header decodes nothing; the next one goes on past it.
  for (int i = 0, steps = 0; i < count && steps < 4 * count; ++i) {
    while (i > 0 && steps++ < 4 * count &&
           lanternfish::NextFrame(stream, picture) != lanternfish::NextFrameCode::Ok) {
    }
    for (const uint32_t word : picture.pixels) {
      // Stream frames hold blue in bits 0-7, green 8-15, red 16-23.
      bytes.insert(bytes.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                 static_cast<uint8_t>(word >> 16), 0});
    }
  }
  lanternfish::CloseStream(stream);
  return bytes;
}

MovieRecipe TimedMovie() {
  MovieRecipe movie;
  movie.width = 64;
  movie.height = 48;
  movie.frameCount = 10;
  movie.firstFrameTime = 100;
  movie.ticksPerFrame = 17;  // about 14.1 frames a second, no whole number of milliseconds
  movie.streamHeader = true;
  TrackRecipe track = Track(22050, 2, 0.8, 1000);
  track.startTime = 97;  // the sound starts 3 ticks before the first frame
  movie.tracks.push_back(track);
  return movie;
}

std::vector<double> Times(const std::vector<std::string>& lines) {
  std::vector<double> times;
  for (const std::string& line : lines) times.push_back(std::stod(line));
  return times;
}

TEST_F(MovieCommands, MkvHoldsOurFramesAndSoundAtTheirChunkTimes) {
  NEED_FFMPEG();
  const MovieRecipe movie = TimedMovie();
  const std::string stream = write(BuildMovie(movie));
  const Ran ran = cli({"video", stream, path("out.mkv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  ASSERT_EQ(cli({"audio", stream, path("out.wav")}).status, 0);

  EXPECT_EQ(probe(path("out.mkv"), {"-show_entries", "stream=codec_name,pix_fmt,width,height"}),
            (std::vector<std::string>{"ffv1,64,48,bgr0", "flac"}));
  EXPECT_EQ(decode(path("out.mkv"), "v", {"-f", "rawvideo", "-pix_fmt", "bgr0"}),
            OurFrames(stream, movie.frameCount));
  EXPECT_EQ(decode(path("out.mkv"), "a", {"-f", "s16le"}), wavData(path("out.wav")));

  // The movie starts with the sound, 3 ticks before the first frame.
  const std::vector<double> video =
      Times(probe(path("out.mkv"), {"-select_streams", "v", "-show_entries", "packet=pts_time"}));
  ASSERT_EQ(video.size(), static_cast<size_t>(movie.frameCount));
  for (size_t i = 0; i < video.size(); ++i) {
    EXPECT_NEAR(video[i], (3 + 17.0 * static_cast<double>(i)) * kTick, 0.001) << i;
  }
  const std::vector<double> audio =
      Times(probe(path("out.mkv"), {"-select_streams", "a", "-show_entries", "packet=pts_time"}));
  ASSERT_FALSE(audio.empty());
  EXPECT_NEAR(audio[0], 0.0, 0.001);
}

TEST_F(MovieCommands, Mp4HoldsH264AndAacWithEveryFrameInItsColours) {
  NEED_FFMPEG();
  const MovieRecipe movie = TimedMovie();
  const std::string stream = write(BuildMovie(movie));
  const Ran ran = cli({"video", stream, path("out.mp4")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(probe(path("out.mp4"), {"-show_entries", "stream=codec_name,pix_fmt,channels"}),
            (std::vector<std::string>{"h264,yuv420p", "aac,2"}));
  const std::vector<double> video =
      Times(probe(path("out.mp4"), {"-select_streams", "v", "-show_entries", "frame=pts_time"}));
  ASSERT_EQ(video.size(), static_cast<size_t>(movie.frameCount));
  for (size_t i = 0; i < video.size(); ++i) {
    EXPECT_NEAR(video[i], (3 + 17.0 * static_cast<double>(i)) * kTick, 0.001) << i;
  }
  // Lossy, but each channel stays near ours: a swapped channel or a wrong matrix would not.
  const Bytes theirs = decode(path("out.mp4"), "v", {"-f", "rawvideo", "-pix_fmt", "bgr0"});
  const Bytes ours = OurFrames(stream, movie.frameCount);
  ASSERT_EQ(theirs.size(), ours.size());
  double difference[3] = {};
  for (size_t i = 0; i < ours.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) difference[c] += std::abs(ours[i + c] - theirs[i + c]);
  }
  for (const double sum : difference) EXPECT_LT(sum / static_cast<double>(ours.size() / 4), 6.0);
}

// A second film header with another size: its frames are scaled to the first size, each movie
// pixel taken from the nearest frame pixel.
TEST_F(MovieCommands, FramesOfAnotherSizeAreScaledToTheFirst) {
  NEED_FFMPEG();
  namespace st = support::streams;
  Bytes stream = st::StreamChunk("CTRL", 32, "SYNC");
  st::Append(stream, st::FilmHeaderChunk(32, 16, 4));
  for (int t = 0; t < 2; ++t) {
    Bytes frame = st::FrameChunk(PatternFrame(32, 16, t));
    st::PutBE32(frame, 8, static_cast<uint32_t>(t * 20));
    st::Append(stream, frame);
  }
  st::Append(stream, st::FilmHeaderChunk(64, 32, 4));
  for (int t = 2; t < 4; ++t) {
    Bytes frame = st::FrameChunk(PatternFrame(64, 32, t));
    st::PutBE32(frame, 8, static_cast<uint32_t>(t * 20));
    st::Append(stream, frame);
  }
  const std::string file = write(stream);
  const Ran ran = cli({"video", file, path("out.mkv")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(probe(path("out.mkv"), {"-show_entries", "stream=width,height"}),
            std::vector<std::string>{"32,16"});
  const Bytes theirs = decode(path("out.mkv"), "v", {"-f", "rawvideo", "-pix_fmt", "bgr0"});
  const Bytes ours = OurFrames(file, 4);  // two frames of 32 x 16, two of 64 x 32
  ASSERT_EQ(theirs.size(), size_t{4} * 32 * 16 * 4);
  ASSERT_EQ(ours.size(), size_t{2} * 32 * 16 * 4 + size_t{2} * 64 * 32 * 4);
  EXPECT_TRUE(std::equal(theirs.begin(), theirs.begin() + 2 * 32 * 16 * 4, ours.begin()));
  for (size_t frame = 2; frame < 4; ++frame) {
    for (size_t y = 0; y < 16; ++y) {
      for (size_t x = 0; x < 32; ++x) {
        const size_t at = (frame * 32 * 16 + y * 32 + x) * 4;
        const size_t from = 2 * 32 * 16 * 4 + ((frame - 2) * 64 * 32 + 2 * y * 64 + 2 * x) * 4;
        ASSERT_TRUE(std::equal(theirs.begin() + at, theirs.begin() + at + 4, ours.begin() + from))
            << frame << " " << x << "," << y;
      }
    }
  }
}

// A sound track that cannot be read costs the sound, not the pictures: the movie is written
// without it, the reason goes to stderr and the exit status is 1.
TEST_F(MovieCommands, DamagedSoundLeavesThePicturesExported) {
  NEED_FFMPEG();
  struct Case {
    const char* name;
    Bytes header;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"zero rate", SoundHeaderChunk(0, 0, 2), "0 Hz"},
      {"zero channels", SoundHeaderChunk(0, 22050, 0), "0 channels"},
      {"unknown codec", SoundHeaderChunk(0, 22050, 2, "XYZW"), "unknown compression \"XYZW\""},
      {"ADP4", SoundHeaderChunk(0, 22050, 1, "ADP4", 16), "ADP4 compression is not supported"},
      {"no header", SoundHeaderChunk(5, 22050, 2), "no sound header"},
  };
  for (const Case& c : cases) {
    MovieRecipe movie = TimedMovie();
    movie.tracks.clear();
    Bytes stream = BuildMovie(movie);
    support::streams::Append(stream, c.header);
    support::streams::Append(stream, SoundDataChunk(0, 0, Bytes(400, 2)));
    const std::string file = write(stream);
    const Ran ran = cli({"video", file, path("out.mkv")});
    EXPECT_EQ(ran.status, 1) << c.name;
    EXPECT_NE(ran.err.find(c.words), std::string::npos) << c.name << ": " << ran.err;
    EXPECT_EQ(probe(path("out.mkv"), {"-show_entries", "stream=codec_name"}),
              std::vector<std::string>{"ffv1"})
        << c.name;
    EXPECT_EQ(cli({"audio", file, path("out.wav")}).status, 1) << c.name;
    fs::remove(path("out.mkv"));
  }
}

TEST_F(MovieCommands, AllTracksBecomeAudioStreamsAndTrackPicksOne) {
  NEED_FFMPEG();
  MovieRecipe movie = TimedMovie();
  movie.tracks[0].channel = 1;
  TrackRecipe second = Track(44100, 1, 0.5);
  second.channel = 4;
  second.compression = "NONE";
  movie.tracks.push_back(second);
  const std::string stream = write(BuildMovie(movie));
  ASSERT_EQ(cli({"video", stream, path("out.mkv"), "--all-tracks"}).status, 0);
  EXPECT_EQ(probe(path("out.mkv"), {"-show_entries", "stream=codec_name,sample_rate"}),
            (std::vector<std::string>{"ffv1", "flac,22050", "flac,44100"}));
  ASSERT_EQ(cli({"audio", stream, path("four.wav"), "--track", "4"}).status, 0);
  Bytes expected;
  for (const int16_t s : second.samples) {
    expected.push_back(static_cast<uint8_t>(s));
    expected.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  EXPECT_EQ(wavData(path("four.wav")), expected);
  const Ran missing = cli({"audio", stream, path("none.wav"), "--track", "9"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no sound track 9"), std::string::npos);
}

// A stream of sound alone: "audio" writes it, "info" lists it, "video" has no pictures to write.
TEST_F(MovieCommands, SoundOnlyStreamsGiveTheirSound) {
  MovieRecipe movie;
  movie.control = false;
  movie.frameCount = 0;
  movie.tracks.push_back(Track(22050, 2, 0.25));
  const std::string stream = write(BuildMovie(movie));
  ASSERT_EQ(cli({"audio", stream, path("out.wav")}).status, 0);
  EXPECT_EQ(wavData(path("out.wav")).size(), movie.tracks[0].samples.size() * 2);
  const Ran info = cli({"info", stream});
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("sound track 0: SDX2, 22050 Hz, 2 channels, 0.250 s"), std::string::npos)
      << info.out;
  const Ran video = cli({"video", stream, path("out.mkv")});
  EXPECT_EQ(video.status, 1);
  EXPECT_NE(video.err.find("no pictures"), std::string::npos) << video.err;
  EXPECT_FALSE(fs::exists(path("out.mkv")));
}

TEST_F(MovieCommands, InfoGivesTheVideoTimingAndUsageErrorsGiveTwo) {
  const std::string stream = write(BuildMovie(TimedMovie()));
  const Ran info = cli({"info", stream});
  EXPECT_NE(info.out.find("video timing: 10 frames from 0.417 s, 14.098 frames per second from "
                          "the frame times"),
            std::string::npos)
      << info.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"video", stream, path("out.avi")},
        std::vector<std::string>{"video", stream},
        std::vector<std::string>{"audio", stream, path("a.wav"), "--track", "x"},
        std::vector<std::string>{"video", stream, path("o.mkv"), "--track", "1", "--all-tracks"}}) {
    EXPECT_EQ(cli(args).status, 2) << args.back();
  }
  EXPECT_FALSE(fs::exists(path("out.avi")));
}

}  // namespace

// The encoder is a module loaded only for movies: a copy of the program in a folder of its own
// finds it where the install puts it (lib/trackloom-lanternfish beside bin), and without it the
// video command says what is missing, exits 1 and leaves no file; the sound commands do not need
// it.
TEST_F(MovieCommands, TheEncoderModuleIsFoundWhereInstalledAndItsAbsenceIsReported) {
  NEED_FFMPEG();
  const std::string stream = write(BuildMovie(TimedMovie()));
  const fs::path module = fs::path(LANTERNFISH_CLI).parent_path() / "lanternfish-movie.so";
  ASSERT_TRUE(fs::exists(module));
  const fs::path bin = folder_ / "usr" / "bin";
  fs::create_directories(bin);
  fs::copy_file(LANTERNFISH_CLI, bin / "lanternfish-cli");
  const std::string program = (bin / "lanternfish-cli").string();

  const Ran missing = run({program, "video", stream, path("out.mkv")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("lanternfish-movie.so) is not installed"), std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(path("out.mkv")));
  EXPECT_EQ(run({program, "audio", stream, path("out.wav")}).status, 0);

  const fs::path installed = bin / LANTERNFISH_MOVIE_MODULE_DIR;
  fs::create_directories(installed);
  fs::copy_file(module, installed / "lanternfish-movie.so");
  const Ran found = run({program, "video", stream, path("out.mkv")});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(probe(path("out.mkv"), {"-show_entries", "stream=codec_name"}),
            (std::vector<std::string>{"ffv1", "flac"}));
}
