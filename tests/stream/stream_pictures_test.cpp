#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/stream_pictures.h"
#include "support/anim_builder.h"
#include "support/cel_builder.h"
#include "support/imag_builder.h"
#include "support/stream_picture_builder.h"

namespace lanternfish {
namespace {

using Bytes = std::vector<uint8_t>;

using namespace support::pure;
using support::TwoPixelCel;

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
  Append(stream, support::AnimControlChunk(TwoPixelCel({1, 2}, {})));
  Append(stream, support::AnimFrameChunk(TwoPixelCel({1, 2}, {0, kRed, kGreen}), 6, 100));
  Append(stream, support::SubtypeChunk("SNDS", "SSMP", Bytes(40, 0x11)));
  Append(stream, support::AnimFrameChunk(TwoPixelCel({2, 1}, {}), 7, 110));
  Append(stream, support::SubtypeChunk("FILL", "FILL", Bytes(12, 0)));
  Append(stream, support::JoinChunks(SmallImag(), 12, 115));
  Append(stream, support::AnimFrameChunk(TwoPixelCel({1, 1}, {0, kBlue}), 8, 120));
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
  EXPECT_EQ(all[0].picture.pixels, (std::vector<uint32_t>{kRedWord, kGreenWord}));
  // No "PLUT" in the second frame: the palette of the first stays.
  EXPECT_EQ(all[1].picture.pixels, (std::vector<uint32_t>{kGreenWord, kRedWord}));
  EXPECT_EQ(all[1].info.duration, 7u);

  EXPECT_EQ(all[2].info.kind, StreamPictureKind::JoinedImag);
  EXPECT_EQ(all[2].info.time, 115u);
  EXPECT_EQ(all[2].picture.width, 2);
  EXPECT_EQ(all[2].picture.pixels,
            (std::vector<uint32_t>{kRedWord, kGreenWord, kBlueWord, kRedWord}));

  EXPECT_EQ(all[3].info.kind, StreamPictureKind::CelFrame);
  EXPECT_EQ(all[3].picture.pixels, (std::vector<uint32_t>{kBlueWord, kBlueWord}));
}

TEST(StreamPictures, PiecesInAnyOrderAndChannelsApart) {
  // The pieces of a picture arrive last first; a second animation on channel 1 has its own
  // control block, 1 x 2 pixels.
  std::vector<Bytes> join = support::JoinChunks(SmallImag(), 20);
  std::reverse(join.begin() + 1, join.end());
  support::CelSpec tall = TwoPixelCel({1, 2}, {0, kBlue, kRed});
  tall.width = 1;
  tall.height = 2;
  Bytes stream;
  Append(stream, support::AnimControlChunk(TwoPixelCel({0, 0}, {})));
  Append(stream, support::AnimControlChunk(tall, 1));
  Append(stream, join);
  Append(stream, support::AnimFrameChunk(tall, 1, 0, 1));
  Append(stream, support::AnimFrameChunk(TwoPixelCel({1, 1}, {0, kGreen}), 1));
  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].picture.pixels,
            (std::vector<uint32_t>{kRedWord, kGreenWord, kBlueWord, kRedWord}));
  EXPECT_EQ(all[1].info.channel, 1u);
  EXPECT_EQ(all[1].picture.height, 2);
  EXPECT_EQ(all[1].picture.pixels, (std::vector<uint32_t>{kBlueWord, kRedWord}));
  EXPECT_EQ(all[2].picture.width, 2);
  EXPECT_EQ(all[2].picture.pixels, (std::vector<uint32_t>{kGreenWord, kGreenWord}));
}

TEST(StreamPictures, PicturesThatCannotBeMadeAreReportedAndTheRestGoOn) {
  std::vector<Bytes> missingPiece = support::JoinChunks(SmallImag(), 16);
  missingPiece.erase(missingPiece.begin() + 2);
  Bytes tooLarge = support::JoinChunks(SmallImag(), 16).front();
  tooLarge[24] = 0x7F;  // total size beyond the stream
  std::vector<Bytes> notImag = support::JoinChunks(Bytes(40, 0x42), 40);

  Bytes stream;
  Append(stream, support::AnimFrameChunk(TwoPixelCel({1, 1}, {0, kGreen}), 1));  // no "ACCB" yet
  Append(stream, missingPiece);
  Append(stream, tooLarge);
  Append(stream, notImag);
  Append(stream, support::JoinChunks(SmallImag(), 16));
  Append(stream, support::AnimControlChunk(TwoPixelCel({0, 0}, {})));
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
  EXPECT_EQ(all[4].picture.pixels[3], kRedWord);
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
