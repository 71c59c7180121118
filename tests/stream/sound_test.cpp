/*
 * Exercises the stream chunk walker and the sound decoding built on it, using byte streams made by
 * the support builders or laid out by hand. ChunkWalk is checked for recovery at block boundaries,
 * for reading header fields and for falling back on a default block size. FindStreamContents then
 * picks out the tracks, and DecodeSoundTrack turns one into 16-bit samples, with warnings or a
 * refusal code with a reason. WavFile writes the result as a PCM file. Expected values are either
 * hand-traced numbers or round trips through the support encoders, so any change to how codes,
 * counts or headers are read shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stream/chunk_walk.h"
#include "stream/sound.h"
#include "stream/stream_timing.h"
#include "support/sound_builder.h"

namespace {

using lanternfish::ChunkId;
using lanternfish::ChunkWalk;
using lanternfish::SoundResult;
using lanternfish::SoundTrack;
using lanternfish::StreamContents;
using namespace support::sound;
using support::streams::Append;
using support::streams::AppendId;
using support::streams::PutBE32;
using support::streams::StreamChunk;

// One chunk as the walk reports it: where it starts in the byte vector and its four-character
// identifier.
struct Found {
  uint64_t offset;
  uint32_t id;
};

// Runs a full walk over the bytes and keeps only each chunk's offset and identifier, for checks on
// which chunks were found and where.
std::vector<Found> Walk(const Bytes& data) {
  ChunkWalk walk(data);
  std::vector<Found> found;
  for (const lanternfish::StreamChunk& chunk : walk) found.push_back({chunk.offset, chunk.id});
  return found;
}

// Chunks padded to a block's end, the bare "FILL" word and damaged sizes: the walk finds the
// chunks after each at the block boundary.
TEST(ChunkWalk, FollowsTheWeaversBlocks) {
  // Block size written into the stream header; the walk must read it back, as checked below,
  // before it can skip to 256, 512, 768 and so on.
  constexpr uint32_t kBlock = 256;
  Bytes data = StreamHeaderChunk(kBlock);          // 0: 96 bytes
  Append(data, StreamChunk("CTRL", 160));          // 96: to the block's end
  Append(data, StreamChunk("FILM", 252, "FRME"));  // 256: 4 bytes left
  // Only an identifier with no size sits in the block's last four bytes; the walk goes on at 512
  // and does not count this as broken, since the three breaks expected below are the JUNK, JOIN
  // and 4-byte FILL chunks.
  AppendId(data, "FILL");                          // 508: the bare word
  Append(data, StreamChunk("SNDS", 32, "SSMP"));   // 512
  Append(data, StreamChunk("JUNK", 8));            // 544
  // Overwrites the size field of the JUNK chunk at 544 (its bytes 4 to 8, ending at 552) with a
  // value far past the block; this is the first break, hence firstBrokenOffset 544.
  PutBE32(data, data.size() - 4, 0x01000010);      // top bits set: block ends
  // Fills 552 to 768 with bytes that form no chunk, so only a skip to the boundary reaches the
  // next SNDS.
  data.resize(768, 0xAB);                          // garbage to the boundary
  Append(data, StreamChunk("SNDS", 40, "SSMP"));   // 768
  Append(data, StreamChunk("JOIN", 10));           // 808: not a multiple of 4
  data.resize(1024, 0);
  Append(data, StreamChunk("FILM", 20, "FRME"));  // 1024
  Append(data, StreamChunk("FILL", 4));           // 1044: below 8
  data.resize(1280, 0);
  // This chunk claims 64 bytes but the data ends 20 bytes in, at 1300; it is still reported with
  // its claimed size, its 20 present bytes and cut() true.
  Append(data, StreamChunk("FILM", 64, "FRME"));  // 1280, cut short below
  data.resize(1300);

  ChunkWalk walk(data);
  EXPECT_EQ(walk.blockSize(), kBlock);
  std::vector<lanternfish::StreamChunk> chunks;
  for (const lanternfish::StreamChunk& chunk : walk) chunks.push_back(chunk);
  // The JUNK, JOIN and 4-byte FILL chunks are missing from the list: a damaged chunk is dropped
  // along with everything up to the next block boundary.
  const std::vector<std::pair<uint64_t, uint32_t>> expected = {
      {0, ChunkId("SHDR")},   {96, ChunkId("CTRL")},  {256, ChunkId("FILM")},
      {512, ChunkId("SNDS")}, {768, ChunkId("SNDS")}, {1024, ChunkId("FILM")},
      {1280, ChunkId("FILM")}};
  ASSERT_EQ(chunks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(chunks[i].offset, expected[i].first) << i;
    EXPECT_EQ(chunks[i].id, expected[i].second) << i;
  }
  EXPECT_EQ(walk.brokenBlocks(), 3u);
  EXPECT_EQ(walk.firstBrokenOffset(), 544u);
  EXPECT_EQ(chunks.back().size, 64u);
  EXPECT_EQ(chunks.back().bytes.size(), 20u);
  EXPECT_TRUE(chunks.back().cut());
}

TEST(ChunkWalk, ReadsTheHeaderFieldsAndKeepsTheChannelsLow16Bits) {
  Bytes chunk = StreamChunk("SNDS", 24, "SSMP");
  PutBE32(chunk, 8, 1234);         // time
  // The channel word at offset 12 carries flag bits above bit 15; only its low 16 bits, 3, come
  // out as the channel.
  PutBE32(chunk, 12, 0xC0010003);  // flags above the channel
  ChunkWalk walk(chunk);
  lanternfish::StreamChunk found;
  ASSERT_TRUE(walk.next(found));
  EXPECT_EQ(found.time, 1234u);
  EXPECT_EQ(found.channel, 3u);
  EXPECT_EQ(found.subtype, ChunkId("SSMP"));
  // A single chunk gives exactly one successful next(); the second call reports the end.
  EXPECT_FALSE(walk.next(found));

  // A chunk too short for the fields reads them as 0, never past its own size.
  Bytes small = StreamChunk("CTRL", 12);
  Append(small, StreamChunk("FILM", 20, "FRME"));
  // The 12-byte CTRL ends before the channel word at 12 and the subtype at 16, so both read as 0
  // rather than being taken from the FILM chunk that follows.
  ChunkWalk shortWalk(small);
  ASSERT_TRUE(shortWalk.next(found));
  EXPECT_EQ(found.subtype, 0u);
  EXPECT_EQ(found.channel, 0u);
}

TEST(ChunkWalk, BlockSizeFallsBackWhenTheHeaderGivesNoUsableOne) {
  // Each of these stored block sizes is rejected and replaced by kDefaultStreamBlockSize.
  for (const uint32_t stored : {0u, 3u, 102u, 0x40000000u}) {
    Bytes data = StreamHeaderChunk(stored);
    EXPECT_EQ(lanternfish::StreamBlockSize(data), lanternfish::kDefaultStreamBlockSize) << stored;
  }
  // The header need not come first: with a CTRL chunk ahead of it, the size is still read from the
  // SHDR at offset 32.
  Bytes afterControl = StreamChunk("CTRL", 32);
  Append(afterControl, StreamHeaderChunk(4096));
  EXPECT_EQ(lanternfish::StreamBlockSize(afterControl), 4096u);
  // A stream beginning with the bare film header walks from its end.
  Bytes bare = support::streams::BareFilmHeader(8, 8, 1);
  // BareFilmHeader takes 28 bytes here, so the first chunk the walk yields is the FILM chunk at
  // 28.
  Append(bare, StreamChunk("FILM", 20, "FRME"));
  const auto found = Walk(bare);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 28u);
}

// What the decoder reads, from one movie of the builders.
struct Decoded {
  // Result of DecodeSoundTrack, or NoTrack when the stream has no default track.
  SoundResult result;
  SoundTrack sound;
  // Reason text filled in by the decoder; stays "no track" when DecodeSoundTrack is never called.
  std::string message;
};

// Finds the stream's contents and decodes only its default track; when defaultTrack() is null, the
// preset NoTrack result is returned untouched.
Decoded DecodeFirst(const Bytes& data) {
  const StreamContents contents = lanternfish::FindStreamContents(data);
  Decoded decoded{SoundResult::NoTrack, {}, "no track"};
  if (const lanternfish::StreamSoundChannel* track = contents.defaultTrack()) {
    decoded.result = lanternfish::DecodeSoundTrack(data, *track, decoded.sound, decoded.message);
  }
  return decoded;
}

// A tiny hand-made case: even codes set the sample, odd ones add to that channel's previous
// sample, the predictor runs on across chunks and the result is clamped to 16 bits.
TEST(StreamSoundChannel, DecodesSdx2CodesByHand) {
  // Stereo: left 10 (200), right -3 (-18); left 3 (+18), right 5 (+50); then a new chunk:
  // left 127 + 127 + 127 (clamped at 32767), right -2 (-8).
  Bytes data = SoundHeaderChunk(0, 22050, 2, "SDX2");
  // Codes are signed bytes; the expected values fit each code c standing for c × |c| × 2 (10 gives
  // 200, -3 gives -18), which sets the sample when c is even and is added to the same channel's
  // last sample when c is odd.
  Append(data, SoundDataChunk(0, 0, {10, static_cast<uint8_t>(-3), 3, 5}));
  Append(data, SoundDataChunk(0, 1, {126, static_cast<uint8_t>(-2), 127, 1, 127, 1}));
  const Decoded decoded = DecodeFirst(data);
  ASSERT_EQ(decoded.result, SoundResult::Ok) << decoded.message;
  // Trace: left 126 is even, so 126 × 126 × 2 = 31752; left 127 is odd, and 31752 + 32258 = 64010
  // is clamped to 32767, as is the next odd 127; right -2 sets -8, then two odd 1s add 2 each,
  // giving -6 and -4.
  const std::vector<int16_t> expected = {200, -18, 218, 32, 31752, -8, 32767, -6, 32767, -4};
  EXPECT_EQ(decoded.sound.samples, expected);
}

TEST(StreamSoundChannel, DecodesEveryCodecTheBuildersWrite) {
  const std::vector<int16_t> tone = ToneSamples(11025, 2, 0.25);
  struct Case {
    const char* compression;
    uint32_t bits;
    int channels;
    std::vector<int16_t> expected;
  };
  // The mono track is the first 2000 values of the stereo tone, used as if they were one channel.
  std::vector<int16_t> mono(tone.begin(), tone.begin() + 2000);
  std::vector<int16_t> high8;
  // An 8-bit track keeps only each sample's high byte: 1000 >> 8 is 3, so 768 is expected, and
  // -1000 >> 8 is -4, so -1024.
  for (const int16_t s : tone) high8.push_back(static_cast<int16_t>((s >> 8) * 256));
  // SDX2 expectations come from the support encoder and decoder because that codec is lossy; NONE
  // at 16 bits must give the tone back exactly.
  const std::vector<Case> cases = {
      {"SDX2", 16, 2, DecodeSdx2(EncodeSdx2(tone, 2), 2)},
      {"SDX2", 16, 1, DecodeSdx2(EncodeSdx2(mono, 1), 1)},
      {"NONE", 16, 2, tone},
      {"NONE", 8, 2, high8},
  };
  for (const Case& c : cases) {
    MovieRecipe movie;
    movie.frameCount = 0;
    TrackRecipe track;
    track.rate = 11025;
    track.channels = c.channels;
    track.compression = c.compression;
    track.bits = c.bits;
    track.samples = c.channels == 1 ? mono : tone;
    track.chunkFrames = 333;  // chunks that do not line up with anything
    movie.tracks.push_back(track);
    const Decoded decoded = DecodeFirst(BuildMovie(movie));
    ASSERT_EQ(decoded.result, SoundResult::Ok) << c.compression << decoded.message;
    EXPECT_EQ(decoded.sound.channels, static_cast<uint32_t>(c.channels));
    EXPECT_EQ(decoded.sound.sampleRate, 11025u);
    EXPECT_EQ(decoded.sound.samples, c.expected) << c.compression << " " << c.bits;
    // Clean builder output must decode without warnings.
    EXPECT_TRUE(decoded.sound.warnings.empty());
  }
}

TEST(StreamSoundChannel, EncoderKeepsTheToneCloseAndExactSquaresExact) {
  const std::vector<int16_t> tone = ToneSamples(22050, 1, 0.5);
  const std::vector<int16_t> decoded = DecodeSdx2(EncodeSdx2(tone, 1), 1);
  ASSERT_EQ(decoded.size(), tone.size());
  double error = 0;
  for (size_t i = 0; i < tone.size(); ++i) error += std::abs(decoded[i] - tone[i]);
  // The mean absolute error per sample must stay under 200.
  EXPECT_LT(error / static_cast<double>(tone.size()), 200.0);
  // Values that are exactly c × |c| × 2 encode to their own code with no error: 200 is 10 × 10 × 2
  // and -31752 is -(126 × 126 × 2).
  const Bytes exact = EncodeSdx2({200, -31752, 0}, 1);
  EXPECT_EQ(exact, (Bytes{10, static_cast<uint8_t>(-126), 0}));
}

// The valid count, not the chunk size, says how many bytes are sound; a count past the chunk is
// cut to the chunk with a warning, and so is a chunk the file ends in.
TEST(StreamSoundChannel, UsesTheValidCountAndReportsDamage) {
  Bytes stale = SoundHeaderChunk(0, 22050, 1, "NONE");
  // The fourth argument, 4, counts valid bytes: two 16-bit samples out of the four written, and no
  // warning because the count fits within the chunk.
  Append(stale, SoundDataChunk(0, 0, Pcm16({1, 2, 3, 4}), 4, 40));
  Decoded decoded = DecodeFirst(stale);
  ASSERT_EQ(decoded.result, SoundResult::Ok);
  EXPECT_EQ(decoded.sound.samples, (std::vector<int16_t>{1, 2}));
  EXPECT_TRUE(decoded.sound.warnings.empty());

  Bytes past = SoundHeaderChunk(0, 22050, 1, "NONE");
  // A count of 1000 bytes overruns the 8 bytes of data; all four samples are kept with one
  // warning, and the next chunk still adds sample 5.
  Append(past, SoundDataChunk(0, 0, Pcm16({1, 2, 3, 4}), 1000));
  Append(past, SoundDataChunk(0, 1, Pcm16({5})));
  decoded = DecodeFirst(past);
  ASSERT_EQ(decoded.result, SoundResult::Ok);
  EXPECT_EQ(decoded.sound.samples, (std::vector<int16_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(decoded.sound.warnings.size(), 1u);
  EXPECT_NE(decoded.sound.warnings[0].find("runs past its chunk"), std::string::npos);

  Bytes cut = SoundHeaderChunk(0, 22050, 1, "NONE");
  Append(cut, SoundDataChunk(0, 0, Pcm16({1, 2, 3, 4, 5, 6})));
  // Six samples take 12 bytes; dropping the last 5 leaves 7, so three whole samples decode and the
  // odd byte is dropped with a "cut short" warning.
  cut.resize(cut.size() - 5);  // half of the fourth sample is left
  decoded = DecodeFirst(cut);
  ASSERT_EQ(decoded.result, SoundResult::Ok);
  EXPECT_EQ(decoded.sound.samples, (std::vector<int16_t>{1, 2, 3}));
  ASSERT_EQ(decoded.sound.warnings.size(), 1u);
  EXPECT_NE(decoded.sound.warnings[0].find("cut short"), std::string::npos);
}

TEST(StreamSoundChannel, RefusesHeadersItCannotDecodeWithAReason) {
  struct Case {
    Bytes header;
    SoundResult result;
    const char* words;
  };
  // Each header fault maps to its own result, and the message must name the value at fault: the
  // rate, the channel count, the bit depth or the codec's four characters, with an unprintable
  // byte shown as '?' inside quotes.
  const std::vector<Case> cases = {
      {SoundHeaderChunk(0, 0, 2), SoundResult::BadHeader, "0 Hz"},
      {SoundHeaderChunk(0, 500, 2), SoundResult::BadHeader, "500 Hz"},
      {SoundHeaderChunk(0, 22050, 0), SoundResult::BadHeader, "0 channels"},
      {SoundHeaderChunk(0, 22050, 1, "NONE", 12), SoundResult::BadHeader, "12 bits"},
      {SoundHeaderChunk(0, 22050, 1, "ADP4", 16), SoundResult::Unsupported, "ADP4"},
      {SoundHeaderChunk(0, 22050, 1, "MP3\x01", 16), SoundResult::UnknownCodec, "\"MP3?\""},
      {SoundHeaderChunk(7, 22050, 1), SoundResult::NoHeader, "no sound header"},
  };
  for (const Case& c : cases) {
    Bytes data = c.header;
    // Every case gets the same data chunk, so track(0) exists even when its header is refused, or
    // when the header carries 7 as its first argument where the data chunk carries 0.
    Append(data, SoundDataChunk(0, 0, {2, 4, 6, 8}));
    const StreamContents contents = lanternfish::FindStreamContents(data);
    const lanternfish::StreamSoundChannel* track = contents.track(0);
    ASSERT_NE(track, nullptr);
    SoundTrack sound;
    std::string message;
    EXPECT_EQ(lanternfish::DecodeSoundTrack(data, *track, sound, message), c.result) << c.words;
    EXPECT_NE(message.find(c.words), std::string::npos) << message;
  }
}

TEST(StreamSoundChannel, TellsTracksApartByChannelAndTakesTheClockTrack) {
  MovieRecipe movie;
  movie.frameCount = 0;
  movie.streamHeader = true;
  // The clock channel decides which track defaultTrack() returns: channel 2 here, the second of
  // the two.
  movie.clockChannel = 2;
  for (const uint16_t channel : {1, 2}) {
    TrackRecipe track;
    track.channel = channel;
    track.channels = 1;
    track.compression = "NONE";
    track.samples = std::vector<int16_t>(3000, static_cast<int16_t>(channel * 100));
    // Each track gets its own level (channel × 100) and start time (channel × 10), so the checks
    // below catch samples or times taken from the other track.
    track.startTime = channel * 10;
    movie.tracks.push_back(track);
  }
  const Bytes data = BuildMovie(movie);
  const StreamContents contents = lanternfish::FindStreamContents(data);
  ASSERT_EQ(contents.tracks.size(), 2u);
  ASSERT_NE(contents.defaultTrack(), nullptr);
  EXPECT_EQ(contents.defaultTrack()->channel, 2u);
  EXPECT_EQ(contents.defaultTrack()->sampleFrames(), 3000u);
  for (const lanternfish::StreamSoundChannel& track : contents.tracks) {
    SoundTrack sound;
    std::string message;
    ASSERT_EQ(lanternfish::DecodeSoundTrack(data, track, sound, message), SoundResult::Ok);
    EXPECT_EQ(sound.samples, std::vector<int16_t>(3000, static_cast<int16_t>(track.channel * 100)));
    EXPECT_EQ(sound.startTime, track.channel * 10u);
  }
}

TEST(StreamSoundChannel, WritesAPcmWavFile) {
  SoundTrack sound;
  sound.sampleRate = 22050;
  sound.channels = 2;
  sound.samples = {1, -2};
  const std::vector<uint8_t> wav = lanternfish::WavFile(sound);
  // A 44-byte RIFF/WAVE header in little-endian order followed by the samples: the byte rate 22050
  // × 2 channels × 2 bytes is 88200 (0x015888), and -2 is stored as FE FF.
  const std::vector<uint8_t> expected = {
      'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V',  'E',    // RIFF, 36 + data
      'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   2,    0,      // PCM, 2 channels
      0x22, 0x56, 0,   0,   0x88, 0x58, 1, 0,                         // 22050 Hz, 88200 bytes/s
      4,    0,    16,  0,                                             // 4-byte frames of 16 bits
      'd',  'a',  't', 'a', 4,    0,    0, 0, 1,   0,   0xFE, 0xFF};  // the samples
  EXPECT_EQ(wav, expected);
}

}  // namespace
