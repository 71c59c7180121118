/*
 * Exercises opening and stepping through film streams held in files. OpenStream finds the film
 * header behind any leading chunks, decodes the first frame into a CurrentPicture and fills a
 * StreamState; each NextFrame call then moves to the next film chunk and wraps back to the start
 * when the file runs out. The StreamWalk fixture writes each built stream to a temporary folder
 * for the current test and reuses one state and one picture for all calls, closing the stream
 * before the folder is removed. Checks cover the return codes for bad openings and odd chunks,
 * frame-size changes, delays derived from presentation times through FrameDelayTicks, and random
 * damage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "stream/stream.h"
#include "support/stream_builder.h"

namespace {

// The bytes of a file on disk; null when it cannot be opened.
std::shared_ptr<const lanternfish::ByteSource> FileBytes(const std::string& path) {
  // Opening fails for a missing path or a directory; the null pointer returned then is handed on
  // to OpenStream, which must answer CannotOpen.
  lanternfish::Result<std::unique_ptr<lanternfish::ByteSource>> opened =
      lanternfish::OpenFileSource(path);
  if (!opened) return nullptr;
  return std::move(*opened);
}

using lanternfish::NextFrameCode;
using lanternfish::OpenStreamCode;
using namespace support::streams;
namespace fs = std::filesystem;

constexpr uint16_t kSide = 8;

// A frame that paints the whole 8x8 picture in one grey level, so each frame is recognised by
// the level of its first pixel.
Bytes LevelFrame(uint8_t level, uint16_t width = kSide, uint16_t height = kSide) {
  // Blocks are 4 x 4 pixels, rounded up on each side: 8 x 8 gives 2 × 2 = 4, 12 x 4 gives 3 × 1 =
  // 3 and 16 x 16 gives 16; one zero byte per block selects the codebook's only entry, so every
  // block shows the level.
  const size_t blocks = size_t{(width + 3u) / 4u} * ((height + 3u) / 4u);
  return OneStripFrame(width, height,
                       {FlatGreyV1Codebook({level}), CinepakChunk(0x3200, Bytes(blocks, 0))});
}

uint32_t Grey(uint8_t level) {
  // Repeats the level in three bytes, 0x10 giving 0x101010, the value every pixel of a LevelFrame
  // is expected to decode to.
  return level * 0x010101u;
}

class StreamWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep the folders of different tests and runs apart.
    folder_ = fs::temp_directory_path() /
              ("stream_walk_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The stream is closed before the folder holding its file is deleted.
    lanternfish::CloseStream(stream_);
    fs::remove_all(folder_);
  }
  std::string write(const Bytes& bytes, const std::string& name = "stream.bin") {
    // Unless given another name, every write uses the same file name, so each open() replaces the
    // previous stream's file.
    std::string path = (folder_ / name).string();
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  OpenStreamCode open(const Bytes& bytes) {
    // Opens through the shared stream_ and picture_, so later calls see whatever state earlier
    // ones in the same test left behind.
    return lanternfish::OpenStream(stream_, picture_, FileBytes(write(bytes)));
  }
  NextFrameCode next() { return lanternfish::NextFrame(stream_, picture_); }
  // Gives 0xFFFFFFFF when there are no pixels, a value no Grey level reaches, since Grey stays
  // within 24 bits.
  uint32_t firstPixel() const { return picture_.pixels.empty() ? 0xFFFFFFFFu : picture_.pixels[0]; }

  fs::path folder_;
  lanternfish::StreamState stream_;
  lanternfish::CurrentPicture picture_;
};

TEST_F(StreamWalk, TwoFramesRunRoundThroughTheHeader) {
  Bytes file = FilmHeaderChunk(kSide, kSide, 2);
  Append(file, FrameChunk(LevelFrame(0x10), 7));
  Append(file, FrameChunk(LevelFrame(0x20), 9, "EZFL"));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  EXPECT_TRUE(stream_.open);
  EXPECT_EQ(stream_.frameCount, 2);
  // The delay comes from the first frame chunk's duration argument, 7; after the next call it is
  // the second frame's 9.
  EXPECT_EQ(stream_.delay, 7);
  EXPECT_EQ(picture_.width, kSide);
  EXPECT_EQ(picture_.height, kSide);
  EXPECT_EQ(firstPixel(), Grey(0x10));
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x20));
  EXPECT_EQ(stream_.delay, 9);
  // After the last frame the walk returns to the film header, which costs one call reported as
  // NotAFrame before the frames repeat.
  EXPECT_EQ(next(), NextFrameCode::NotAFrame);  // the header, met after the wrap
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x10));
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x20));
  lanternfish::CloseStream(stream_);
  EXPECT_FALSE(stream_.open);
  // After CloseStream the state reads as closed with frameCount 100, and NextFrame refuses with
  // NotOpen.
  EXPECT_EQ(stream_.frameCount, 100);
  EXPECT_EQ(next(), NextFrameCode::NotOpen);
}

TEST_F(StreamWalk, OpeningChunksLeadToTheFilmHeader) {
  struct Case {
    const char* name;
    Bytes lead;
  };
  Bytes twoChunks = StreamChunk("CTRL", 24);
  Append(twoChunks, StreamChunk("XYZW", 12));
  Bytes shdrThenFill = StreamChunk("SHDR", 32);
  Append(shdrThenFill, StreamChunk("FILL", 16));
  // Each lead is a chunk, or a pair of chunks, that is not a film chunk; the film header after it
  // may use either film identifier.
  const Case cases[] = {{"CTRL", StreamChunk("CTRL", 20)},     {"FILL", StreamChunk("FILL", 16)},
                        {"JOIN", StreamChunk("JOIN", 40)},     {"SHDR", StreamChunk("SHDR", 64)},
                        {"CTRL then another kind", twoChunks}, {"SHDR then FILL", shdrThenFill}};
  for (const Case& c : cases) {
    for (const char* film : {"FILM", "EZFL"}) {
      Bytes file = c.lead;
      Append(file, FilmHeaderChunk(kSide, kSide, 1, "cvid", film));
      Append(file, FrameChunk(LevelFrame(0x30), 1, film));
      EXPECT_EQ(open(file), OpenStreamCode::Ok) << c.name << " " << film;
      EXPECT_EQ(firstPixel(), Grey(0x30)) << c.name << " " << film;
      // firstPosition is the film header's offset, which equals the lead's length.
      EXPECT_EQ(stream_.firstPosition, c.lead.size());
    }
  }
}

TEST_F(StreamWalk, BareFilmHeaderStartsAfterTheChunkThatFollowsIt) {
  // The bare header, a chunk at 28, the film header chunk at the end of that one, then frames.
  Bytes file = BareFilmHeader(12, 4, 3, "raw ");
  Append(file, StreamChunk("CTRL", 20));
  Append(file, FilmHeaderChunk(12, 4, 3));
  Append(file, FrameChunk(LevelFrame(0x40, 12, 4)));
  Append(file, FrameChunk(LevelFrame(0x50, 12, 4)));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  EXPECT_EQ(stream_.frameCount, 3);
  EXPECT_EQ(stream_.firstPosition, 48u);
  EXPECT_EQ(picture_.width, 12);
  EXPECT_EQ(picture_.height, 4);
  EXPECT_EQ(firstPixel(), Grey(0x40));
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x50));
  // Only two frames follow although the count is 3; the third call wraps to the film header at 48.
  EXPECT_EQ(next(), NextFrameCode::NotAFrame);
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x40));
}

TEST_F(StreamWalk, OpeningFailuresGiveTheirCodes) {
  struct Case {
    const char* name;
    Bytes file;
    OpenStreamCode expected;
  };
  const auto withFrame = [](Bytes file, const Bytes& frame) {
    Append(file, FrameChunk(frame));
    return file;
  };
  // The first film chunk after the CTRL is a frame, not a header, so opening reports
  // NotAFilmHeader.
  Bytes ctrlToFrame = StreamChunk("CTRL", 16);
  Append(ctrlToFrame, FrameChunk(LevelFrame(1)));
  Bytes ctrlZero = StreamChunk("CTRL", 16);
  Append(ctrlZero, StreamChunk("ABCD", 0));
  Append(ctrlZero, FilmHeaderChunk(kSide, kSide, 1));
  Bytes ctrlPast = StreamChunk("CTRL", 16);
  Append(ctrlPast, StreamChunk("ABCD", 16));
  // The size field of the chunk at 16 sits at offset 20; 0x10000000 sends the walk far past the
  // end of the file.
  PutBE32(ctrlPast, 20, 0x10000000);
  Bytes undecodable = FilmHeaderChunk(kSide, kSide, 1);
  Append(undecodable, FrameChunk(CinepakFrame(8, 8, {CinepakStrip(0x1000, 4, 4, 4, 4, {})})));
  // Dimensions of 100000 × 100000 make a picture too large to hold, which opening reports as a
  // failed first frame.
  Bytes huge = FilmHeaderChunk(100000, 100000, 1);
  Append(huge, FrameChunk(LevelFrame(1)));
  const Case cases[] = {
      {"not a stream", Bytes(64, 'x'), OpenStreamCode::NotAStream},
      {"empty", {}, OpenStreamCode::NotAStream},
      {"CTRL only", StreamChunk("CTRL", 16), OpenStreamCode::NoFilmHeader},
      {"CTRL of size 0", StreamChunk("CTRL", 0), OpenStreamCode::NoFilmHeader},
      {"walk meets a size of 0", ctrlZero, OpenStreamCode::NoFilmHeader},
      {"walk passes the end", ctrlPast, OpenStreamCode::NoFilmHeader},
      {"SHDR past the end", StreamChunk("SHDR", 8), OpenStreamCode::NoFilmHeader},
      {"bare header alone", BareFilmHeader(8, 8, 1), OpenStreamCode::NoFilmHeader},
      {"first film chunk a frame", ctrlToFrame, OpenStreamCode::NotAFilmHeader},
      {"unknown compression", withFrame(FilmHeaderChunk(kSide, kSide, 1, "jpeg"), LevelFrame(1)),
       OpenStreamCode::UnknownCompression},
      {"first frame fails", undecodable, OpenStreamCode::FirstFrameFailed},
      {"frame too large to hold", huge, OpenStreamCode::FirstFrameFailed},
  };
  // Every failure must leave the state closed, with no byte source attached.
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.file), c.expected) << c.name;
    EXPECT_FALSE(stream_.open) << c.name;
    EXPECT_FALSE(stream_.source) << c.name;
  }
  // A missing file and a directory path must both give CannotOpen.
  EXPECT_EQ(lanternfish::OpenStream(stream_, picture_, FileBytes((folder_ / "missing").string())),
            OpenStreamCode::CannotOpen);
  EXPECT_EQ(lanternfish::OpenStream(stream_, picture_, FileBytes(folder_.string())),
            OpenStreamCode::CannotOpen);
}

TEST_F(StreamWalk, ShdrBetweenFramesCostsOneCall) {
  Bytes file = FilmHeaderChunk(kSide, kSide, 2);
  Append(file, FrameChunk(LevelFrame(0x10)));
  Append(file, StreamChunk("SHDR", 24));
  Append(file, FrameChunk(LevelFrame(0x20)));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  // The SHDR between the frames is answered by one Ok call that leaves the first frame's picture
  // in place; the call after it decodes the second frame.
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x10));
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x20));
}

TEST_F(StreamWalk, FilmHeaderMidStreamChangesTheFrameSize) {
  Bytes file = FilmHeaderChunk(kSide, kSide, 3);
  Append(file, FrameChunk(LevelFrame(0x10)));
  // The second header gives 16 x 4 and a count of 99: meeting it reports NotAFrame with the old
  // width, the following frame takes the new size, and frameCount keeps the first header's 3.
  Append(file, FilmHeaderChunk(16, 4, 99));
  Append(file, FrameChunk(LevelFrame(0x20, 16, 4)));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  EXPECT_EQ(next(), NextFrameCode::NotAFrame);
  EXPECT_EQ(picture_.width, kSide);
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(picture_.width, 16);
  EXPECT_EQ(picture_.height, 4);
  EXPECT_EQ(picture_.pixels.size(), 64u);
  EXPECT_EQ(picture_.pixels[63], Grey(0x20));
  EXPECT_EQ(stream_.frameCount, 3);
}

TEST_F(StreamWalk, OversizedFrameChunkGivesThreeAndIsSteppedOver) {
  Bytes file = FilmHeaderChunk(kSide, kSide, 3);
  Append(file, FrameChunk(LevelFrame(0x10)));
  // A frame chunk of 1000001 bytes is reported as ChunkTooLarge without being decoded; the next
  // call moves on to the frame after it.
  Bytes big = StreamChunk("FILM", 1000001, "FRME");
  Append(file, big);
  Append(file, FrameChunk(LevelFrame(0x20)));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  EXPECT_EQ(next(), NextFrameCode::ChunkTooLarge);
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x20));
}

TEST_F(StreamWalk, FilmChunkHiddenInASizeFieldIsFound) {
  Bytes file = FilmHeaderChunk(kSide, kSide, 2);
  Append(file, FrameChunk(LevelFrame(0x10)));
  AppendId(file, "PADS");  // four bytes whose "size" is the next film chunk's identifier
  Append(file, FrameChunk(LevelFrame(0x20)));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  // The walk must get past the four stray bytes and still reach the second frame on the first
  // call.
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x20));
}

TEST_F(StreamWalk, ChunksRunningPastTheEndEndTheFile) {
  // A frame cut short by the end of the file decodes the bytes present; a chunk claiming more
  // than the file holds ends the walk, which starts over.
  Bytes frame = LevelFrame(0x20);
  Bytes file = FilmHeaderChunk(kSide, kSide, 3);
  Append(file, FrameChunk(LevelFrame(0x10)));
  Append(file, StreamChunk("JUNK", 8));
  // The JUNK chunk's size field, its last four bytes, is set to 0x7FFFFFF0, far beyond the file;
  // the walk ends there and starts over at the film header.
  PutBE32(file, file.size() - 4, 0x7FFFFFF0);
  Bytes cut = FrameChunk(frame);
  // Dropping the frame chunk's last four bytes leaves a frame that the end of the file cuts short;
  // it is used in the second half below.
  cut.resize(cut.size() - 4);
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  EXPECT_EQ(next(), NextFrameCode::NotAFrame);  // wrapped to the header
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x10));

  Bytes truncated = FilmHeaderChunk(kSide, kSide, 2);
  Append(truncated, FrameChunk(LevelFrame(0x10)));
  Append(truncated, cut);
  ASSERT_EQ(open(truncated), OpenStreamCode::Ok);
  EXPECT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x20));
  // After the cut frame the file has ended, so the walk wraps to the header.
  EXPECT_EQ(next(), NextFrameCode::NotAFrame);
}

TEST_F(StreamWalk, NoFilmChunkAfterTheFirstPositionGivesTwo) {
  // After a bare header the walk starts behind the chunk that follows the one at 28; an "SHDR"
  // there opens the stream with nothing decoded, and no film chunk lies beyond.
  Bytes file = BareFilmHeader(kSide, kSide, 1);
  Append(file, StreamChunk("CTRL", 16));
  Append(file, StreamChunk("FILL", 16));
  Append(file, StreamChunk("SHDR", 16));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  // NoFilmChunk repeats on every call rather than giving way to a wrap that would decode a frame.
  EXPECT_EQ(next(), NextFrameCode::NoFilmChunk);
  EXPECT_EQ(next(), NextFrameCode::NoFilmChunk);
}

// A frame as the 3DO tools write it: a chunk of identifier 0xFE00 and size 6 before the strip, and
// the size word at 24 equal to the frame data's length. 16 x 16 pixels are 16 blocks; the vector
// chunk's last 8 bytes are the indices of the bottom two block rows, which a length 8 short of the
// data would leave stale.
TEST_F(StreamWalk, FullLengthSizeWordDecodesTheLastBlocks) {
  Bytes data =
      OneStripFrame(16, 16, {FlatGreyV1Codebook({0x80}), CinepakChunk(0x3200, Bytes(16, 0))});
  const Bytes leading = CinepakChunk(0xFE00, {0, 0});
  // Inserting at offset 10 places the extra chunk ahead of the strip and makes the data 6 bytes
  // longer.
  data.insert(data.begin() + 10, leading.begin(), leading.end());
  // Only byte 3 of the frame header is rewritten with the new length, so the length must fit in
  // that byte.
  data[3] = static_cast<uint8_t>(data.size());  // the frame header's length, 6 bytes longer
  Bytes second = FrameChunk(data);
  // Offset 24 of the frame chunk holds the size word; it is set to the whole data length, not 8
  // short of it.
  PutBE32(second, 24, static_cast<uint32_t>(data.size()));
  Bytes file = FilmHeaderChunk(16, 16, 2);
  Append(file, FrameChunk(LevelFrame(0x10, 16, 16)));
  Append(file, second);
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  // Pixel 255, the bottom-right, shows the first frame's level, so a bottom block row left stale
  // would still read 0x10 after the second frame.
  EXPECT_EQ(picture_.pixels[255], Grey(0x10));
  ASSERT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(picture_.pixels[0], Grey(0x80));
  // Pixel 8 × 16 starts row 8, the first pixel row of the bottom two block rows, whose indices
  // come last in the vector chunk.
  EXPECT_EQ(picture_.pixels[8 * 16], Grey(0x80));
  EXPECT_EQ(picture_.pixels[255], Grey(0x80));
}

// Each frame's presentation time (offset 8) and the next frame's are kept; increasing times set
// the delay to the time between them in 10 ms ticks, others leave the frame's duration.
TEST_F(StreamWalk, PresentationTimesSetTheDelay) {
  // Builds a frame chunk with its presentation time written at offset 8.
  const auto frameAt = [](uint8_t level, uint32_t duration, uint32_t time) {
    Bytes chunk = FrameChunk(LevelFrame(level), duration);
    PutBE32(chunk, 8, time);
    return chunk;
  };
  Bytes file = FilmHeaderChunk(kSide, kSide, 4);
  Append(file, frameAt(0x10, 7, 240));
  Append(file, StreamChunk("SNDS", 40));
  Append(file, frameAt(0x20, 7, 264));
  Append(file, StreamChunk("SHDR", 16));
  Append(file, frameAt(0x30, 9, 272));
  Append(file, frameAt(0x40, 5, 100));
  ASSERT_EQ(open(file), OpenStreamCode::Ok);
  // The SNDS chunk between the first two frames is passed over when looking for the next time,
  // 264.
  EXPECT_EQ(stream_.presentationTime, 240u);
  EXPECT_EQ(stream_.nextPresentationTime, 264u);
  EXPECT_EQ(stream_.delay, 10);  // 24 ticks: 100.1 ms
  ASSERT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(stream_.presentationTime, 264u);
  EXPECT_EQ(stream_.nextPresentationTime, 272u);  // past the "SHDR"
  EXPECT_EQ(stream_.delay, 3);                    // 8 ticks: 33.4 ms
  ASSERT_EQ(next(), NextFrameCode::Ok);           // the "SHDR"
  ASSERT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(firstPixel(), Grey(0x30));
  EXPECT_EQ(stream_.delay, 9);  // the next time is earlier
  ASSERT_EQ(next(), NextFrameCode::Ok);
  EXPECT_EQ(stream_.nextPresentationTime, std::nullopt);  // the end of the file comes first
  EXPECT_EQ(stream_.delay, 5);
}

TEST(FrameDelay, TicksOfTheTimeToTheNextFrameOrTheDuration) {
  // The expected ticks fit the time difference × 184 / 441 rounded to the nearest integer: 24
  // gives 10.01, so 10; 240 gives 100.13, so 100; 1 gives 0.42 yet the result is 1, so it never
  // drops below 1. A zero or negative difference, or no next time, gives the duration instead.
  const struct {
    uint32_t duration, time;
    std::optional<uint32_t> next;
    int32_t ticks;
  } cases[] = {
      {5, 100, 124, 10},
      {5, 0, 240, 100},
      {5, 100, 101, 1},
      {5, 100, 100, 5},
      {5, 100, 90, 5},
      {5, 100, std::nullopt, 5},
      {0, 0, 0xFFFFFFFF, 1792004495},  // 4294967295 x 184 / 441 = 1792004494.97
  };
  // In the last case the product 4294967295 × 184 needs more than 32 bits, and the expected value
  // shows it is not cut short.
  for (const auto& c : cases) {
    EXPECT_EQ(lanternfish::FrameDelayTicks(c.duration, c.time, c.next), c.ticks)
        << c.time << " " << c.next.value_or(0);
  }
}

TEST_F(StreamWalk, DamagedStreamsNeverCrash) {
  Bytes file = StreamChunk("CTRL", 16);
  Append(file, FilmHeaderChunk(kSide, kSide, 3));
  Append(file, FrameChunk(LevelFrame(0x10)));
  Append(file, StreamChunk("SHDR", 12));
  Append(file, FilmHeaderChunk(12, 12, 3, "cvid", "EZFL"));
  Append(file, FrameChunk(LevelFrame(0x20, 12, 12), 1, "EZFL"));
  // A fixed seed makes the 400 damaged copies the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = file;
    // One to four random bytes are overwritten per round, cycling with the round number.
    const int pokes = 1 + round % 4;
    for (int i = 0; i < pokes; ++i) {
      damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    }
    // Every fifth round also cuts the file to a random length, which can be zero.
    if (round % 5 == 0) damaged.resize(random() % damaged.size());
    if (open(damaged) == OpenStreamCode::Ok) {
      for (int call = 0; call < 8; ++call) {
        next();
        // Whatever NextFrame returns, the picture must hold exactly width × height pixels,
        // multiplied as size_t so that large sizes cannot overflow int.
        ASSERT_EQ(picture_.pixels.size(),
                  static_cast<size_t>(picture_.width) * static_cast<size_t>(picture_.height));
      }
    }
  }
}

}  // namespace
