#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/stream_pictures.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_picture_builder.h"

namespace lanternfish {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kRed = 0x7C00;
constexpr uint16_t kGreen = 0x03E0;
constexpr uint16_t kBlue = 0x001F;
constexpr ColourWord kRedPixel = 0x000000F8;
constexpr ColourWord kGreenPixel = 0x0000F800;
constexpr ColourWord kBluePixel = 0x00F80000;

// A coded 4-bit cel of 2 x 1 pixels; an empty palette gives no "PLUT" chunk.
support::CelSpec TwoPixels(std::vector<int32_t> values, std::vector<uint16_t> palette) {
  support::CelSpec cel;
  cel.width = 2;
  cel.height = 1;
  cel.bitsPerPixel = 4;
  cel.values = std::move(values);
  if (!palette.empty()) palette.resize(32, 0);
  cel.palette = std::move(palette);
  return cel;
}

// A 2 x 2 IMAG picture: red, green in the top row, blue, red below.
Bytes SmallImag() {
  support::ImagSpec recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.colours = {kRed, kGreen, kBlue, kRed};
  return support::BuildImag(recipe);
}

void Append(Bytes& to, const Bytes& chunk) {
  to.insert(to.end(), chunk.begin(), chunk.end());
}

void Append(Bytes& to, const std::vector<Bytes>& chunks) {
  for (const Bytes& chunk : chunks) Append(to, chunk);
}

struct Seen {
  StreamPicture info;
  CurrentPicture picture;
};

std::vector<Seen> ReadAll(const Bytes& stream) {
  StreamPictures pictures(stream);
  std::vector<Seen> all;
  Seen seen;
  while (pictures.next(seen.picture, seen.info)) {
    all.push_back(seen);
    seen = Seen{};
  }
  return all;
}

// Three cel frames of one control block, a sound chunk between them, a joined picture after the
// second, a "FILL" chunk in the middle.
Bytes MixedStream() {
  Bytes stream;
  Append(stream, support::SubtypeChunk("CTRL", "SYNC", {}));
  Append(stream, support::AnimHeaderChunk(3));
  Append(stream, support::AnimControlChunk(TwoPixels({1, 2}, {})));
  Append(stream, support::AnimFrameChunk(TwoPixels({1, 2}, {0, kRed, kGreen}), 6, 100));
  Append(stream, support::SubtypeChunk("SNDS", "SSMP", Bytes(40, 0x11)));
  Append(stream, support::AnimFrameChunk(TwoPixels({2, 1}, {}), 7, 110));
  Append(stream, support::SubtypeChunk("FILL", "FILL", Bytes(12, 0)));
  Append(stream, support::JoinChunks(SmallImag(), 12, 115));
  Append(stream, support::AnimFrameChunk(TwoPixels({1, 1}, {0, kBlue}), 8, 120));
  return stream;
}

TEST(StreamPictures, CelFramesAndJoinedPicturesInStreamOrder) {
  const Bytes stream = MixedStream();
  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(CountStreamPictures(stream), 4u);
  for (const Seen& seen : all) EXPECT_EQ(seen.info.result, StreamPictureResult::Decoded);

  EXPECT_EQ(all[0].info.kind, StreamPictureKind::CelFrame);
  EXPECT_EQ(all[0].info.duration, 6u);
  EXPECT_EQ(all[0].info.time, 100u);
  EXPECT_EQ(all[0].picture.pixels, (std::vector<uint32_t>{kRedPixel, kGreenPixel}));
  // No "PLUT" in the second frame: the palette of the first stays.
  EXPECT_EQ(all[1].picture.pixels, (std::vector<uint32_t>{kGreenPixel, kRedPixel}));
  EXPECT_EQ(all[1].info.duration, 7u);

  EXPECT_EQ(all[2].info.kind, StreamPictureKind::JoinedImag);
  EXPECT_EQ(all[2].info.time, 115u);
  EXPECT_EQ(all[2].picture.width, 2);
  EXPECT_EQ(all[2].picture.pixels,
            (std::vector<uint32_t>{kRedPixel, kGreenPixel, kBluePixel, kRedPixel}));

  EXPECT_EQ(all[3].info.kind, StreamPictureKind::CelFrame);
  EXPECT_EQ(all[3].picture.pixels, (std::vector<uint32_t>{kBluePixel, kBluePixel}));
}

TEST(StreamPictures, PiecesInAnyOrderAndChannelsApart) {
  // The pieces of a picture arrive last first; a second animation on channel 1 has its own
  // control block, 1 x 2 pixels.
  std::vector<Bytes> join = support::JoinChunks(SmallImag(), 20);
  std::reverse(join.begin() + 1, join.end());
  support::CelSpec tall = TwoPixels({1, 2}, {0, kBlue, kRed});
  tall.width = 1;
  tall.height = 2;
  Bytes stream;
  Append(stream, support::AnimControlChunk(TwoPixels({0, 0}, {})));
  Append(stream, support::AnimControlChunk(tall, 1));
  Append(stream, join);
  Append(stream, support::AnimFrameChunk(tall, 1, 0, 1));
  Append(stream, support::AnimFrameChunk(TwoPixels({1, 1}, {0, kGreen}), 1));
  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].picture.pixels,
            (std::vector<uint32_t>{kRedPixel, kGreenPixel, kBluePixel, kRedPixel}));
  EXPECT_EQ(all[1].info.channel, 1u);
  EXPECT_EQ(all[1].picture.height, 2);
  EXPECT_EQ(all[1].picture.pixels, (std::vector<uint32_t>{kBluePixel, kRedPixel}));
  EXPECT_EQ(all[2].picture.width, 2);
  EXPECT_EQ(all[2].picture.pixels, (std::vector<uint32_t>{kGreenPixel, kGreenPixel}));
}

TEST(StreamPictures, PicturesThatCannotBeMadeAreReportedAndTheRestGoOn) {
  std::vector<Bytes> missingPiece = support::JoinChunks(SmallImag(), 16);
  missingPiece.erase(missingPiece.begin() + 2);
  Bytes tooLarge = support::JoinChunks(SmallImag(), 16).front();
  tooLarge[24] = 0x7F;  // total size beyond the stream
  std::vector<Bytes> notImag = support::JoinChunks(Bytes(40, 0x42), 40);

  Bytes stream;
  Append(stream, support::AnimFrameChunk(TwoPixels({1, 1}, {0, kGreen}), 1));  // no "ACCB" yet
  Append(stream, missingPiece);
  Append(stream, tooLarge);
  Append(stream, notImag);
  Append(stream, support::JoinChunks(SmallImag(), 16));
  Append(stream, support::AnimControlChunk(TwoPixels({0, 0}, {})));
  Bytes noPixels = support::SubtypeChunk("SANM", "FRME", {0, 0, 0, 1});
  Append(stream, noPixels);
  Append(stream, support::JoinChunks(SmallImag(), 16));
  Append(stream, Bytes(support::JoinChunks(SmallImag(), 16).front()));  // never completed

  const std::vector<Seen> all = ReadAll(stream);
  const std::vector<StreamPictureResult> expected = {
      StreamPictureResult::NoControlBlock, StreamPictureResult::Incomplete,
      StreamPictureResult::BadImag,        StreamPictureResult::BadImag,
      StreamPictureResult::Decoded,        StreamPictureResult::BadCel,
      StreamPictureResult::Decoded,        StreamPictureResult::Incomplete,
  };
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].info.result, expected[i]) << i;
  EXPECT_EQ(all[4].picture.pixels[3], kRedPixel);
}

TEST(StreamPictures, CutStreamsEndCleanly) {
  const Bytes whole = MixedStream();
  for (size_t length = 0; length <= whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
    StreamPictures pictures(cut);
    CurrentPicture picture;
    StreamPicture info;
    size_t count = 0;
    while (pictures.next(picture, info)) ASSERT_LT(++count, 10u) << length;
    EXPECT_EQ(count, CountStreamPictures(cut)) << length;
  }
}

}  // namespace
}  // namespace lanternfish
