// "audio" and "info" of the built lanternfish-cli on AIFF-C sound files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "support/aiff_builder.h"
#include "support/scratch.h"
#include "support/sound_builder.h"

namespace {

using cli_messages::Cli;
using cli_messages::Ran;

// Checks the command-line tool on AIFF-C sound files: a mono 0.5 s tone is SDX2-encoded into one
// file, and the same recipe with only its compression tag changed to "ima4" goes into a second.
// The SDX2 file is turned into a WAV by "audio" and described by "info". "convert" must refuse it
// and a sound-only stream, naming "audio" instead. The "ima4" file must be refused by "audio"
// without leaving an output file.
TEST(SoundFileCommands, AudioWritesTheSamplesAndInfoDescribesTheFile) {
  support::FixtureFolder folder("cli-sound");
  // 0.5 s at 44,100 Hz mono gives 22,050 samples, the frame count that "info" reports below.
  const std::vector<int16_t> tone = support::sound::ToneSamples(44100, 1, 0.5);
  support::sound::AiffRecipe recipe;
  recipe.compressed = true;
  recipe.compression = "SDX2";
  recipe.channels = 1;
  recipe.rate = 44100;
  recipe.data = support::sound::EncodeSdx2(tone, 1);
  const std::string sdx2 = folder.write("music.aifc", support::sound::BuildAiff(recipe));
  // The recipe keeps its SDX2 data, so this file differs only in its tag; the refusal below is
  // decided by that tag alone.
  recipe.compression = "ima4";
  const std::string ima4 = folder.write("ima.aifc", support::sound::BuildAiff(recipe));

  const Ran audio = Cli("audio '" + sdx2 + "' '" + folder.file("music.wav") + "'");
  ASSERT_EQ(audio.status, 0) << audio.out;
  const std::vector<uint8_t> wav = support::ReadFile(folder.file("music.wav"));
  // A 44-byte WAV header followed by two bytes per 16-bit sample: 44 + 22,050 × 2 = 44,144 bytes.
  ASSERT_EQ(wav.size(), 44 + tone.size() * 2);
  EXPECT_EQ(wav[22], 1);                                         // channels
  // Only three bytes are combined because 44,100 (0xAC44) leaves the fourth little-endian byte
  // zero.
  EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 44100);  // rate
  // The expected samples come from decoding the same SDX2 bytes rather than from the tone, so the
  // check holds however the encoding rounds.
  const std::vector<int16_t> expected = support::sound::DecodeSdx2(recipe.data, 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(static_cast<int16_t>(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8)), expected[i]) << i;
  }

  const Ran info = Cli("info '" + sdx2 + "'");
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("AIFF-C sound file: SDX2, 44100 Hz, 1 channel, 22050 sample frames, "
                          "0.500 s"),
            std::string::npos)
      << info.out;

  // convert names the command that writes a sound file; in a folder the file is passed over.
  const Ran convert = Cli("convert '" + sdx2 + "'");
  EXPECT_EQ(convert.status, 1);
  EXPECT_EQ(convert.out, "lanternfish-cli: " + sdx2 +
                             ": not converted: a sound file; 'audio' writes it as WAV\n"
                             "Converted 0 of 1 file.\n");
  support::sound::MovieRecipe movie;
  movie.frameCount = 0;
  movie.tracks.push_back({});
  movie.tracks.back().samples = tone;
  // With no frames and one track holding the tone, the stream carries sound only.
  const std::string soundStream = folder.write("voice.str", support::sound::BuildMovie(movie));
  EXPECT_EQ(Cli("convert '" + soundStream + "'").out,
            "lanternfish-cli: " + soundStream +
                ": not converted: a stream of sound only; 'audio' writes its sound\n"
                "Converted 0 of 1 file.\n");
  EXPECT_EQ(Cli("convert '" + folder.path().string() + "'").status, 0);

  const Ran refused = Cli("audio '" + ima4 + "' '" + folder.file("ima.wav") + "'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("compression \"ima4\" (IMA 4:1 ADPCM) is not supported"),
            std::string::npos)
      << refused.out;
  // A refused conversion must leave no partial WAV behind.
  EXPECT_FALSE(folder.exists("ima.wav"));
}

}  // namespace
