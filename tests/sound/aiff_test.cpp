// AIFF and AIFF-C files from the builder, read back sample for sample, refused with their reason
// when damaged or coded otherwise, and compared with ffmpeg's decoding of the same SDX2 files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sound/aiff.h"
#include "sound/sound_coding.h"
#include "support/aiff_builder.h"
#include "support/ffmpeg_tool.h"
#include "support/scratch.h"
#include "support/sound_builder.h"

namespace {

using lanternfish::AiffResult;
using support::sound::AiffRecipe;
using support::sound::BuildAiff;

// Test samples from the builder's tone at the given rate, channel count and length, 22050 Hz and
// 0.05 s unless stated.
std::vector<int16_t> Tone(int channels, uint32_t rate = 22050, double seconds = 0.05) {
  return support::sound::ToneSamples(rate, channels, seconds);
}

// The decoded samples with the header they were read by.
struct SoundFile : lanternfish::SoundTrack {
  // Filled from the file's header by DecodeAiff while the SoundTrack base receives the samples and
  // warnings.
  lanternfish::AiffInfo info;
};

AiffResult Decode(const std::vector<uint8_t>& file, SoundFile& sound, std::string& message) {
  // The one object is passed both as the header to fill and as the track to decode into.
  return lanternfish::DecodeAiff(file, sound.info, sound, message);
}

// Every coding the reader takes, with the chunks it must pass over and a sample offset.
TEST(Aiff, DecodesEveryCodingSampleForSample) {
  const std::vector<int16_t> stereo = Tone(2);
  const std::vector<int16_t> mono = Tone(1, 44100);
  // The same samples in AIFF's big-endian order, as the NONE and twos codings expect.
  support::sound::Bytes bigEndian = support::sound::Pcm16(stereo);
  support::sound::Bytes littleEndian;
  // The sowt case needs the low byte of each sample first.
  for (const int16_t s : stereo) {
    littleEndian.push_back(static_cast<uint8_t>(s));
    littleEndian.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  std::vector<int16_t> eightBit;
  // 8-bit PCM keeps only each sample's top byte, which comes back scaled by 256: e.g. 300 becomes
  // 1 and then 256.
  for (const int16_t s : mono) eightBit.push_back(static_cast<int16_t>((s >> 8) * 256));
  // SDX2 expectations come from the builder's decoder run on the same codes, not from the tone
  // itself.
  const support::sound::Bytes stereoCodes = support::sound::EncodeSdx2(stereo, 2);
  const support::sound::Bytes monoCodes = support::sound::EncodeSdx2(mono, 1);

  struct Case {
    const char* name;
    bool compressed;
    const char* compression;
    uint16_t channels;
    uint16_t bits;
    double rate;
    support::sound::Bytes data;
    std::vector<int16_t> expected;
    const char* coding;
  };
  // The 12-bit case stores 16-bit words and expects them back unchanged, named as 16-bit PCM.
  const Case cases[] = {
      {"AIFF 16-bit", false, "NONE", 2, 16, 22050, bigEndian, stereo, "16-bit PCM"},
      {"AIFF 8-bit", false, "NONE", 1, 8, 44100, support::sound::Pcm8(mono), eightBit, "8-bit PCM"},
      {"AIFF-C NONE", true, "NONE", 2, 16, 22050, bigEndian, stereo, "16-bit PCM"},
      {"AIFF-C twos", true, "twos", 2, 16, 22050, bigEndian, stereo, "16-bit PCM"},
      {"AIFF-C sowt", true, "sowt", 2, 16, 22050, littleEndian, stereo,
       "16-bit PCM, little-endian"},
      {"AIFF-C 12-bit", true, "twos", 2, 12, 22050, bigEndian, stereo, "16-bit PCM"},
      {"SDX2 stereo", true, "SDX2", 2, 16, 22050, stereoCodes,
       support::sound::DecodeSdx2(stereoCodes, 2), "SDX2"},
      {"SDX2 mono", true, "SDX2", 1, 16, 44100, monoCodes, support::sound::DecodeSdx2(monoCodes, 1),
       "SDX2"},
  };
  for (const Case& c : cases) {
    // Each case is read once with the samples right after the SSND header and once with 6 bytes of
    // offset before them; the samples must not differ.
    for (const uint32_t offset : {0u, 6u}) {
      AiffRecipe recipe;
      recipe.compressed = c.compressed;
      recipe.compression = c.compression;
      recipe.channels = c.channels;
      recipe.sampleSize = c.bits;
      recipe.rate = c.rate;
      recipe.data = c.data;
      recipe.soundOffset = offset;
      SoundFile sound;
      std::string message;
      // The reader's message is appended so a refusal shows its reason.
      ASSERT_EQ(Decode(BuildAiff(recipe), sound, message), AiffResult::Ok) << c.name << message;
      EXPECT_EQ(sound.samples, c.expected) << c.name << " offset " << offset;
      EXPECT_EQ(sound.sampleRate, static_cast<uint32_t>(c.rate)) << c.name;
      EXPECT_EQ(sound.channels, c.channels) << c.name;
      EXPECT_EQ(sound.info.compressed, c.compressed) << c.name;
      // codingName names what the data was read as, which for sowt includes the byte order.
      EXPECT_STREQ(sound.info.codingName(), c.coding) << c.name;
      // None of these files is damaged, so none may warn.
      EXPECT_TRUE(sound.warnings.empty()) << c.name;
    }
  }
}

// A rate that is no whole number (the Macintosh's 22,254.545 Hz) is rounded; the duration follows
// from the frames the data holds.
TEST(Aiff, ReadsTheExtendedRateAndTheDuration) {
  AiffRecipe recipe;
  // A rate between two whole numbers, so both the stored extended value and its rounding can be
  // checked.
  recipe.rate = 22254.5454545;
  recipe.channels = 1;
  // 22254 mono 16-bit frames of 2 bytes each.
  recipe.data.assign(22254 * 2, 0);
  lanternfish::AiffInfo info;
  std::string message;
  ASSERT_EQ(lanternfish::ReadAiff(BuildAiff(recipe), info, message), AiffResult::Ok) << message;
  EXPECT_NEAR(info.sampleRate, 22254.5454545, 1e-6);
  // rate() rounds 22254.545... up to 22255, and seconds() divides the 22254 frames by that rounded
  // rate, not by the exact one.
  EXPECT_EQ(info.rate(), 22255u);
  EXPECT_EQ(info.frames(), 22254u);
  EXPECT_NEAR(info.seconds(), 22254.0 / 22255.0, 1e-9);
}

TEST(Aiff, RefusesWhatItCannotReadWithTheReason) {
  struct Case {
    const char* name;
    AiffRecipe recipe;
    std::vector<uint8_t> file;  // used when not empty
    AiffResult result;
    const char* message;
  };
  auto recipe = [](auto change) {
    AiffRecipe r;
    // Each recipe starts from 40 bytes of sound data and then takes the case's change.
    r.data.assign(40, 1);
    change(r);
    return r;
  };
  // A FORM whose size of 4 covers only the AIFF form type, so no chunk follows at all.
  std::vector<uint8_t> noCommon = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};
  std::vector<uint8_t> riff = BuildAiff(recipe([](AiffRecipe&) {}));
  // A valid file whose first tag is overwritten, so only that tag makes it something other than
  // AIFF.
  riff[0] = 'R';
  riff[1] = 'I';
  riff[2] = 'F';
  riff[3] = 'F';
  const Case cases[] = {
      {"RIFF", {}, riff, AiffResult::NotAiff, "not an AIFF"},
      {"no COMM", {}, noCommon, AiffResult::NoCommon, "no \"COMM\" chunk"},
      {"IMA",
       recipe([](AiffRecipe& r) {
         r.compressed = true;
         r.compression = "ima4";
       }),
       {},
       AiffResult::Unsupported,
       "compression \"ima4\" (IMA 4:1 ADPCM) is not supported"},
      {"ADP4",
       recipe([](AiffRecipe& r) {
         r.compressed = true;
         r.compression = "ADP4";
       }),
       {},
       AiffResult::Unsupported,
       "compression \"ADP4\""},
      {"24-bit",
       recipe([](AiffRecipe& r) { r.sampleSize = 24; }),
       {},
       AiffResult::Unsupported,
       "24 bits per sample is not supported"},
      {"no channels",
       recipe([](AiffRecipe& r) { r.channels = 0; }),
       {},
       AiffResult::BadHeader,
       "0 channels"},
      {"nine channels",
       recipe([](AiffRecipe& r) { r.channels = 9; }),
       {},
       AiffResult::BadHeader,
       "9 channels"},
      {"rate 0", recipe([](AiffRecipe& r) { r.rate = 0; }), {}, AiffResult::BadHeader, "at 0 Hz"},
      {"rate 1e30", recipe([](AiffRecipe& r) { r.rate = 1e30; }), {}, AiffResult::BadHeader, "Hz"},
  };
  for (const Case& c : cases) {
    SoundFile sound;
    std::string message;
    // Cases with a hand-made file use it as it is; the others are built from their recipe.
    const std::vector<uint8_t> file = c.file.empty() ? BuildAiff(c.recipe) : c.file;
    EXPECT_EQ(Decode(file, sound, message), c.result) << c.name;
    // The message only has to contain the case's fragment, so "Hz" alone covers the huge rate.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
  // The sound data chunk cut away entirely.
  std::vector<uint8_t> file = BuildAiff(recipe([](AiffRecipe& r) { r.otherChunks = false; }));
  // 56 bytes are the 40 sound bytes plus SSND's 8-byte chunk header and its 8 bytes of offset and
  // block size.
  file.erase(file.end() - 56, file.end());
  SoundFile sound;
  std::string message;
  EXPECT_EQ(Decode(file, sound, message), AiffResult::NoSoundData);
}

// A file cut at every length never reads past its end: what is left decodes, with a warning when
// the header promised more; the whole file decodes completely again afterwards.
TEST(Aiff, FileCutAtEveryLengthDecodesWhatIsLeft) {
  AiffRecipe recipe;
  recipe.compressed = true;
  recipe.compression = "SDX2";
  // 2 ms of stereo tone keeps the file short enough to cut at every length.
  recipe.data = support::sound::EncodeSdx2(Tone(2, 22050, 0.002), 2);
  const std::vector<uint8_t> whole = BuildAiff(recipe);
  // The sound codes end the file, so they start this many bytes before its end.
  const size_t dataStart = whole.size() - recipe.data.size();
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
    SoundFile sound;
    std::string message;
    const AiffResult result = Decode(cut, sound, message);
    // Cuts from dataStart - 8 up keep SSND's 8-byte chunk header and must decode, even when the
    // offset and block size fields after it are cut.
    if (length < dataStart - 8) {  // the "SSND" chunk header is not whole
      EXPECT_NE(result, AiffResult::Ok) << length;
      continue;
    }
    ASSERT_EQ(result, AiffResult::Ok) << length << message;
    // Each SDX2 code is one sample and only whole stereo frames are kept: e.g. 5 code bytes past
    // dataStart give 2 frames, 4 samples.
    EXPECT_EQ(sound.samples.size(), length > dataStart ? (length - dataStart) / 2 * 2 : 0)
        << length;
    // Every cut is shorter than the whole file, so the header's frame count always promises more
    // and exactly one warning follows.
    ASSERT_EQ(sound.warnings.size(), 1u) << length;
    EXPECT_NE(sound.warnings[0].find("cut short by the end of the file"), std::string::npos);
  }
  SoundFile sound;
  std::string message;
  // The uncut file decodes to the builder's decoding of all its codes.
  ASSERT_EQ(Decode(whole, sound, message), AiffResult::Ok);
  EXPECT_EQ(sound.samples, support::sound::DecodeSdx2(recipe.data, 2));
}

// The header's frame count limits the samples taken from a longer data chunk.
TEST(Aiff, TakesNoMoreFramesThanTheHeaderGives) {
  AiffRecipe recipe;
  recipe.channels = 1;
  recipe.data = support::sound::Pcm16({1, 2, 3, 4, 5});
  // The chunk holds five samples but the header gives three frames.
  recipe.frames = 3;
  SoundFile sound;
  std::string message;
  ASSERT_EQ(Decode(BuildAiff(recipe), sound, message), AiffResult::Ok);
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{1, 2, 3}));
}

// ffmpeg's AIFF reader and SDX2 decoder give the same samples as ours, mono and stereo, at both
// rates 3DO titles use.
TEST(Aiff, Sdx2EqualsFfmpegsDecoding) {
  const std::string ffmpeg = support::streams::FindOnPath("ffmpeg");
  // Without ffmpeg there is nothing independent to compare with, so the test is skipped rather
  // than failed.
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not on PATH: it is the independent decoder";
  support::FixtureFolder folder("aiff-interop");
  for (const auto& [channels, rate] :
       {std::pair{1, 22050u}, std::pair{2, 22050u}, std::pair{1, 44100u}, std::pair{2, 44100u}}) {
    AiffRecipe recipe;
    recipe.compressed = true;
    recipe.compression = "SDX2";
    recipe.compressionName = "Squared 2:1";
    recipe.channels = static_cast<uint16_t>(channels);
    recipe.rate = rate;
    // Loud enough for the odd codes' clamping to show.
    recipe.data = support::sound::EncodeSdx2(Tone(channels, rate, 0.3), channels);
    // The first 64 codes are forced to 0x7F, overwriting the start of the tone.
    for (size_t i = 0; i < 64 && i < recipe.data.size(); ++i) recipe.data[i] = 0x7F;
    const std::string input = folder.write("in.aifc", BuildAiff(recipe));
    const std::string output = folder.file("out.raw");
    // ffmpeg reads the AIFF-C file itself and writes raw signed 16-bit little-endian samples.
    ASSERT_EQ(support::streams::RunProgram(
                  {ffmpeg, "-nostdin", "-v", "error", "-y", "-i", input, "-f", "s16le", output}),
              0);
    const std::vector<uint8_t> raw = support::ReadFile(output);
    std::vector<int16_t> theirs;
    // Rebuilt low byte first; a trailing odd byte would be dropped.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      theirs.push_back(static_cast<int16_t>(raw[i] | (raw[i + 1] << 8)));
    }
    SoundFile sound;
    std::string message;
    ASSERT_EQ(Decode(support::ReadFile(input), sound, message), AiffResult::Ok) << message;
    // One sample per SDX2 code byte.
    EXPECT_EQ(sound.samples.size(), recipe.data.size());
    EXPECT_EQ(sound.samples, theirs) << channels << " channels at " << rate;
  }
}

}  // namespace
