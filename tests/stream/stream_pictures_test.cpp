#include <gtest/gtest.h>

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
  support::ImagRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.colours = {kRed, kGreen, kBlue, kRed};
  return support::BuildImag(recipe);
}

const std::vector<uint32_t> kSmallImagWords = {kRedWord, kGreenWord, kBlueWord, kRedWord};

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

std::vector<Seen> ReadAll(const Bytes& stream, std::optional<uint16_t> channel = std::nullopt) {
  StreamPictures pictures(stream, channel);
  std::vector<Seen> all;
  Seen seen;
  while (pictures.next(seen.picture, seen.info)) {
    all.push_back(seen);
    seen = Seen{};
  }
  return all;
}

TEST(StreamPictures, TwoPieceJoinLaidOutByHand) {
  const Bytes stream = {
      // "JOIN" chunk of 64 bytes at time 500 on channel 2: the first piece of an IMAG file.
      'J', 'O', 'I', 'N', 0, 0, 0, 64, 0, 0, 0x01, 0xF4, 0, 0, 0, 2, 'I', 'M', 'A',
      'G',                 // 16: the joined data's type
      'J', 'H', 'D', 'R',  // 20: the first piece
      0, 0, 0, 40,         // 24: total size of the joined file
      0, 0, 0, 4,          // 28: memory type
      0, 0, 0, 0,          // 32: no compression
      0, 0, 0, 24,         // 36: this piece's size
      // 40: the file's "IMAG" chunk: 2 x 2 pixels, 4 bytes per row, 16 bits.
      'I', 'M', 'A', 'G', 0, 0, 0, 24, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 16,
      // "JOIN" chunk of 44 bytes: the second and last piece.
      'J', 'O', 'I', 'N', 0, 0, 0, 44, 0, 0, 0x01, 0xF4, 0, 0, 0, 2, 'I', 'M', 'A', 'G',  // 16
      'J', 'D', 'A', 'T',  // 20: a further piece
      0, 0, 0, 16,         // 24: this piece's size
      // 28: the file's "PDAT" chunk, one row pair: red over blue, green over red.
      'P', 'D', 'A', 'T', 0, 0, 0, 16, 0x7C, 0x00, 0x00, 0x1F, 0x03, 0xE0, 0x7C, 0x00};
  // The builder lays a join out the same way.
  Bytes built;
  Append(built, support::JoinChunks(SmallImag(), 24, 500, 2));
  EXPECT_EQ(built, stream);

  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].info.result, StreamPictureResult::Decoded);
  EXPECT_EQ(all[0].info.kind, StreamPictureKind::JoinedImag);
  EXPECT_EQ(all[0].info.offset, 0u);
  EXPECT_EQ(all[0].info.time, 500u);
  EXPECT_EQ(all[0].info.channel, 2u);
  EXPECT_EQ(all[0].info.totalSize, 40u);
  EXPECT_EQ(all[0].picture.width, 2);
  EXPECT_EQ(all[0].picture.pixels, kSmallImagWords);
}

// Chunks laid out in blocks of 32,768 bytes as the weaver does, each block padded with a "FILL"
// chunk where the next chunk does not fit.
Bytes InBlocks(const std::vector<Bytes>& chunks) {
  constexpr size_t kBlock = 32768;
  Bytes stream;
  for (const Bytes& chunk : chunks) {
    const size_t left = kBlock - stream.size() % kBlock;
    if (chunk.size() > left) {
      Bytes fill;
      support::PutText(fill, "FILL");
      support::PutBE32(fill, static_cast<uint32_t>(left));
      fill.resize(left, 0);
      Append(stream, fill);
    }
    Append(stream, chunk);
  }
  return stream;
}

TEST(StreamPictures, FivePieceSlidesOfFullScreenPictures) {
  // Two 320 x 240 pictures of 153,632 bytes each, cut into four pieces of 32,000 bytes and a
  // fifth of 25,632, one chunk per block.
  std::vector<Bytes> chunks;
  for (uint16_t slide = 0; slide < 2; ++slide) {
    support::ImagRecipe recipe;
    recipe.width = 320;
    recipe.height = 240;
    for (int i = 0; i < 320 * 240; ++i)
      recipe.colours.push_back(static_cast<uint16_t>((i + slide) & 0x7FFF));
    const std::vector<Bytes> pieces =
        support::JoinChunks(support::BuildImag(recipe), 32000, 1000u * (slide + 1));
    ASSERT_EQ(pieces.size(), 5u);
    chunks.insert(chunks.end(), pieces.begin(), pieces.end());
  }
  const Bytes stream = InBlocks(chunks);
  ASSERT_EQ(stream.size(), 9u * 32768 + 25632 + 28);

  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 2u);
  for (uint16_t slide = 0; slide < 2; ++slide) {
    const Seen& seen = all[slide];
    EXPECT_EQ(seen.info.result, StreamPictureResult::Decoded);
    EXPECT_EQ(seen.info.offset, slide * 5u * 32768);
    EXPECT_EQ(seen.info.time, 1000u * (slide + 1));
    EXPECT_EQ(seen.info.totalSize, 153632u);
    ASSERT_EQ(seen.picture.width, 320);
    ASSERT_EQ(seen.picture.height, 240);
    // Pixel (x, y) holds colour y * 320 + x + slide: probes in the first and the last piece.
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 1}, {319, 239}, {17, 200}}) {
      const uint32_t colour = static_cast<uint32_t>((y * 320 + x + slide) & 0x7FFF);
      const uint32_t word =
          ((colour >> 10) & 31) << 3 | ((colour >> 5) & 31) << 11 | (colour & 31) << 19;
      EXPECT_EQ(seen.picture.pixels[static_cast<size_t>(y * 320 + x)], word) << x << "," << y;
    }
  }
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
  const std::vector<Seen> all = ReadAll(MixedStream());
  ASSERT_EQ(all.size(), 4u);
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
  EXPECT_EQ(all[2].picture.pixels, kSmallImagWords);

  EXPECT_EQ(all[3].info.kind, StreamPictureKind::CelFrame);
  EXPECT_EQ(all[3].picture.pixels, (std::vector<uint32_t>{kBlueWord, kBlueWord}));
}

// Two animations whose frames alternate, channel 1's cels 1 x 2 pixels with a palette of their
// own; a join on each channel, their pieces interleaved.
Bytes TwoChannelStream() {
  support::CelRecipe tall = TwoPixelCel({1, 2}, {0, kBlue, kRed});
  tall.width = 1;
  tall.height = 2;
  const std::vector<Bytes> first = support::JoinChunks(SmallImag(), 16, 40, 0);
  support::ImagRecipe recipe;
  recipe.width = 1;
  recipe.height = 1;
  recipe.colours = {kGreen};
  const std::vector<Bytes> second = support::JoinChunks(support::BuildImag(recipe), 16, 45, 1);
  Bytes stream;
  Append(stream, support::AnimHeaderChunk(2, 0));
  Append(stream, support::AnimHeaderChunk(2, 1));
  Append(stream, support::AnimControlChunk(TwoPixelCel({0, 0}, {}), 0));
  Append(stream, support::AnimControlChunk(tall, 1));
  Append(stream, support::AnimFrameChunk(TwoPixelCel({1, 2}, {0, kRed, kGreen}), 1, 10, 0));
  Append(stream, support::AnimFrameChunk(tall, 1, 10, 1));
  Append(stream, support::AnimFrameChunk(TwoPixelCel({2, 2}, {}), 1, 20, 0));
  support::CelRecipe tallAgain = tall;
  tallAgain.values = {2, 1};
  tallAgain.palette.clear();
  Append(stream, support::AnimFrameChunk(tallAgain, 1, 20, 1));
  for (size_t i = 0; i < first.size() || i < second.size(); ++i) {
    if (i < first.size()) Append(stream, first[i]);
    if (i < second.size()) Append(stream, second[i]);
  }
  return stream;
}

TEST(StreamPictures, ChannelsApartAndOneChannelAlone) {
  const Bytes stream = TwoChannelStream();
  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 6u);
  const std::vector<uint16_t> channels = {0, 1, 0, 1, 0, 1};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].info.result, StreamPictureResult::Decoded) << i;
    EXPECT_EQ(all[i].info.channel, channels[i]) << i;
  }
  EXPECT_EQ(all[1].picture.pixels, (std::vector<uint32_t>{kBlueWord, kRedWord}));
  EXPECT_EQ(all[2].picture.pixels, (std::vector<uint32_t>{kGreenWord, kGreenWord}));
  // Channel 1's second frame keeps channel 1's palette, not channel 0's.
  EXPECT_EQ(all[3].picture.pixels, (std::vector<uint32_t>{kRedWord, kBlueWord}));
  EXPECT_EQ(all[4].picture.pixels, kSmallImagWords);
  EXPECT_EQ(all[5].picture.pixels, (std::vector<uint32_t>{kGreenWord}));

  const std::vector<Seen> one = ReadAll(stream, 1);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[1].picture.pixels, all[3].picture.pixels);
  EXPECT_EQ(one[2].info.time, 45u);

  const std::vector<PictureChannel> listed = StreamPictureChannels(stream);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].channel, 1u);
  ASSERT_EQ(listed[1].frames.size(), 3u);
  EXPECT_EQ(listed[1].frames[1].time, 20u);
  EXPECT_TRUE(listed[0].skipped.empty());
}

TEST(StreamPictures, JoinedAnimationGivesEveryCel) {
  support::CelAnimationRecipe recipe;
  recipe.animHeader = true;
  recipe.frames = {TwoPixelCel({1, 2}, {0, kRed, kGreen}), TwoPixelCel({2, 1}, {})};
  Bytes stream;
  Append(stream, support::JoinChunks(support::BuildCelAnimation(recipe), 20, 7, 3, "ANIM"));
  Append(stream, support::JoinChunks(Bytes(30, 0x55), 20, 8, 3, "SNDD"));
  const std::vector<Seen> all = ReadAll(stream);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].info.kind, StreamPictureKind::JoinedCel);
  EXPECT_EQ(all[0].picture.pixels, (std::vector<uint32_t>{kRedWord, kGreenWord}));
  EXPECT_EQ(all[1].info.result, StreamPictureResult::Decoded);
  EXPECT_EQ(all[1].info.time, 7u);
  EXPECT_EQ(all[1].picture.pixels, (std::vector<uint32_t>{kGreenWord, kRedWord}));
  // Joined data of another type is gathered whole and named, not decoded.
  EXPECT_EQ(all[2].info.result, StreamPictureResult::NotAPicture);
  EXPECT_EQ(DataTypeName(all[2].info.dataType), "SNDD");
  EXPECT_EQ(all[2].info.received, 30u);
}

TEST(StreamPictures, JoinsThatCannotBeMadeAreReportedAndTheRestGoOn) {
  std::vector<Bytes> missingPiece = support::JoinChunks(SmallImag(), 16);
  missingPiece.erase(missingPiece.begin() + 1);
  std::vector<Bytes> tooLarge = support::JoinChunks(SmallImag(), 16);
  tooLarge[0][24] = 0x7F;  // total size beyond the stream
  std::vector<Bytes> overflowing = support::JoinChunks(SmallImag(), 16);
  overflowing[0][27] = 30;  // the pieces bring 40 bytes
  std::vector<Bytes> compressed = support::JoinChunks(SmallImag(), 16);
  compressed[0][35] = 1;
  std::vector<Bytes> shortPiece = support::JoinChunks(SmallImag(), 16);
  shortPiece[1][27] = 20;  // more than its chunk holds
  const std::vector<Bytes> stray = support::JoinChunks(SmallImag(), 16);

  Bytes stream;
  Append(stream, support::AnimFrameChunk(TwoPixelCel({1, 1}, {0, kGreen}), 1));  // no "ACCB" yet
  Append(stream, missingPiece);
  Append(stream, tooLarge);
  Append(stream, overflowing);
  Append(stream, compressed);
  Append(stream, shortPiece);
  Append(stream, support::JoinChunks(Bytes(40, 0x42), 40));
  Append(stream, stray[1]);
  Append(stream, stray[2]);
  Append(stream, support::JoinChunks(SmallImag(), 16));
  Append(stream, support::AnimControlChunk(TwoPixelCel({0, 0}, {})));
  Append(stream, support::SubtypeChunk("SANM", "FRME", {0, 0, 0, 1}));
  Append(stream, support::JoinChunks(SmallImag(), 16).front());  // never completed

  const std::vector<Seen> all = ReadAll(stream);
  const std::vector<StreamPictureResult> expected = {
      StreamPictureResult::NoControlBlock, StreamPictureResult::Incomplete,
      StreamPictureResult::Oversized,      StreamPictureResult::Oversized,
      StreamPictureResult::Compressed,     StreamPictureResult::Incomplete,
      StreamPictureResult::BadImag,        StreamPictureResult::StrayPiece,
      StreamPictureResult::Decoded,        StreamPictureResult::BadCel,
      StreamPictureResult::Incomplete,
  };
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].info.result, expected[i]) << i;
  // The missing piece is noticed at the next join's header, and reported with its own.
  EXPECT_EQ(all[1].info.offset,
            support::AnimFrameChunk(TwoPixelCel({1, 1}, {0, kGreen}), 1).size());
  EXPECT_EQ(all[1].info.received, 24u);
  EXPECT_EQ(all[8].picture.pixels, kSmallImagWords);
}

TEST(StreamPictures, CutStreamsEndCleanly) {
  const Bytes whole = TwoChannelStream();
  const size_t pictures = ReadAll(whole).size();
  for (size_t length = 0; length <= whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
    const std::vector<Seen> all = ReadAll(cut);
    ASSERT_LE(all.size(), pictures) << length;
    for (const Seen& seen : all) {
      if (seen.info.result == StreamPictureResult::Decoded) {
        ASSERT_EQ(seen.picture.pixels.size(),
                  static_cast<size_t>(seen.picture.width * seen.picture.height));
      }
    }
  }
}

}  // namespace
}  // namespace lanternfish
