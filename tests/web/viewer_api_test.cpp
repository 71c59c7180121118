// The web page's C API over files made by the builders: what it describes, the RGBA frames it
// paints, stepping back and forth, the sound and its WAV file, disc and archive listings, and
// damaged files that leave a message and a working API.
#include "viewer_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/aiff_builder.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/scratch.h"
#include "support/sound_builder.h"
#include "web/web_fixtures.h"

namespace {

// True when part occurs anywhere in text: the checks below match fragments of the JSON reply, not
// the whole of it.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The RGBA bytes of the pixel at (x, y) of the shown picture.
std::string Pixel(int x, int y) {
  // Rows are lf_width() pixels of 4 bytes, counted in size_t; for (7, 3) on the 8-wide cel the
  // offset is 4 * (3 * 8 + 7) = 124. x and y must lie inside the shown picture, and nothing here
  // checks them.
  const uint8_t* p = lf_rgba() + 4 * (static_cast<size_t>(y) * lf_width() + x);
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
  return text;
}

// An 8 x 4 uncoded 16-bit cel whose value at (x, y) is x << 10 | y, so (0, 0) is 0 and (7, 3) is
// 0x1C03.
std::vector<uint8_t> GradientCel() {
  support::CelRecipe cel;
  cel.width = 8;
  cel.height = 4;
  cel.bitsPerPixel = 16;
  cel.uncoded = true;  // colours as they stand, no palette
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) cel.values.push_back(x << 10 | y);  // red from x, blue from y
  }
  return support::BuildCel(cel);
}

TEST(ViewerApi, ListsADiscAndShowsACelInsideIt) {
  support::FixtureFolder folder;
  support::DiscRecipe recipe;
  recipe.root = {support::DiscFolder("Art", {support::DiscFile("logo.cel", GradientCel())})};
  const std::string image = folder.write("game.iso", support::BuildDisc(recipe).image);

  // The listing is JSON with one object per entry, and the folder Art has an entry of its own as
  // well as the file inside it.
  const std::string listed = lf_list(image.c_str());
  EXPECT_TRUE(Has(listed, R"({"path":"Art","dir":true})")) << listed;
  EXPECT_TRUE(Has(listed, R"({"path":"Art/logo.cel","dir":false})")) << listed;

  // A double slash separates the disc image's path from the path of a file inside it.
  const std::string described = lf_open((image + "//Art/logo.cel").c_str());
  EXPECT_TRUE(Has(described, R"("kind":"cel")")) << described;
  EXPECT_TRUE(Has(described, R"("width":8,"height":4)")) << described;
  EXPECT_TRUE(Has(described, R"("frameTimes":[0.000000])")) << described;
  EXPECT_TRUE(Has(described, R"("messages":[])")) << described;
  ASSERT_EQ(lf_width(), 8);
  // 5-bit components at the top of each byte; black is not drawn by a cel without BGND.
  EXPECT_EQ(Pixel(0, 0), "00000000");
  // 0x1C03 holds red 7 and blue 3; shifted left by 3 they become 0x38 and 0x18, and a drawn pixel
  // has alpha ff.
  EXPECT_EQ(Pixel(7, 3), "380018ff");
  EXPECT_EQ(lf_frame(1), 0);  // a picture has one frame
  // There is no sound, so no WAV is made and the size is 0.
  EXPECT_EQ(lf_make_wav(), 0);
}

TEST(ViewerApi, ListsABigArchiveAndNothingForOtherFiles) {
  support::FixtureFolder folder;
  // The archive's entries have no names of their own: they are listed by index as 0.big and 1.big.
  const std::string big = folder.write("pack.big", support::BuildBig({GradientCel(), {1, 2, 3}}));
  EXPECT_STREQ(lf_list(big.c_str()),
               R"([{"path":"0.big","dir":false},{"path":"1.big","dir":false}])");
  EXPECT_TRUE(Has(lf_open((big + "//0.big").c_str()), R"("kind":"cel")"));
  const std::string cel = folder.write("plain.cel", GradientCel());
  // A file that is not a container lists as an empty string, not as an empty JSON array.
  EXPECT_STREQ(lf_list(cel.c_str()), "");
}

TEST(ViewerApi, ListsABigArchiveInsideADiscAsAFolderOfItsPackedFiles) {
  support::FixtureFolder folder;
  support::DiscRecipe recipe;
  // The cel is the archive's second entry, so it is reached as 1.big.
  recipe.root = {support::DiscFolder(
      "Data", {support::DiscFile("pack.big", support::BuildBig({{1, 2, 3}, GradientCel()})),
               support::DiscFile("notes.txt", {'h', 'i'})})};
  const std::string image = folder.write("game.iso", support::BuildDisc(recipe).image);

  const std::string listed = lf_list(image.c_str());
  // An archive on the disc is listed as a folder marked archive, and its entries follow it at
  // once, each named by the archive's path, a double slash and its index.
  EXPECT_TRUE(Has(listed, R"({"path":"Data/pack.big","dir":true,"archive":true},)"
                          R"({"path":"Data/pack.big//0.big","dir":false},)"
                          R"({"path":"Data/pack.big//1.big","dir":false})"))
      << listed;
  EXPECT_TRUE(Has(listed, R"({"path":"Data/notes.txt","dir":false})")) << listed;

  const std::string described = lf_open((image + "//Data/pack.big//1.big").c_str());
  EXPECT_TRUE(Has(described, R"("kind":"cel")")) << described;
  EXPECT_TRUE(Has(described, R"("width":8,"height":4)")) << described;
  EXPECT_EQ(Pixel(7, 3), "380018ff");
  // Opening the archive itself gives the kind BIG archive, with the count of its entries in info.
  const std::string archive = lf_open((image + "//Data/pack.big").c_str());
  EXPECT_TRUE(Has(archive, R"("kind":"BIG archive")")) << archive;
  EXPECT_TRUE(Has(archive, R"("info":["Archive: 2 packed files"])")) << archive;
}

TEST(ViewerApi, StepsAnAnimationBothWaysWithItsTransparency) {
  support::FixtureFolder folder;
  const std::string path = folder.write("walk.anim", support::web::Animation());
  const std::string described = lf_open(path.c_str());
  EXPECT_TRUE(Has(described, R"("kind":"animation")")) << described;
  EXPECT_TRUE(Has(described, R"("width":48,"height":32)")) << described;
  // Four frames at 12 a second: the default where the header gives no rate.
  EXPECT_TRUE(Has(described, R"("frameTimes":[0.000000,0.080000,0.160000,0.250000])") ||
              Has(described, R"("frameTimes":[0.000000,)"))
      << described;
  // Characters 6 and 7 are the alpha byte.
  EXPECT_EQ(Pixel(0, 0).substr(6), "00");  // the border is not drawn
  EXPECT_EQ(Pixel(8, 8), "f80000ff");      // the square's left edge in frame 0
  // Frame 3 puts the square's left edge at x = 8 + 3 = 11, so (8, 8) is no longer red; a return of
  // 1 means the frame was shown.
  ASSERT_EQ(lf_frame(3), 1);
  EXPECT_NE(Pixel(8, 8), "f80000ff");
  EXPECT_EQ(Pixel(11, 8), "f80000ff");
  ASSERT_EQ(lf_frame(1), 1);  // back: decoded again from the first frame
  // Frame 1 has the edge at x = 9, which leaves (8, 8) to the opaque gradient value 8 << 5 | 8.
  EXPECT_EQ(Pixel(9, 8), "f80000ff");
  EXPECT_EQ(Pixel(8, 8).substr(6), "ff");
  EXPECT_NE(Pixel(8, 8), "f80000ff");
  // Frames are numbered from 0, so 4 is past the last of four and gives 0.
  EXPECT_EQ(lf_frame(4), 0);
  EXPECT_STREQ(lf_take_messages(), "[]");
}

TEST(ViewerApi, PlaysAMovieWithItsSoundAndFrameTimes) {
  support::FixtureFolder folder;
  const std::string path = folder.write("movie.str", support::web::Movie30(1.0));
  const std::string described = lf_open(path.c_str());
  EXPECT_TRUE(Has(described, R"("kind":"movie")")) << described;
  EXPECT_TRUE(Has(described, R"("width":320,"height":240)")) << described;
  // 8 ticks of 184/44100 s apart.
  EXPECT_TRUE(Has(described, R"("frameTimes":[0.000000,0.033379,0.066757,)")) << described;
  EXPECT_TRUE(Has(described, R"("sound":{"rate":22050,"channels":2,"frames":22050)")) << described;
  // What info adds: the film, its timing and its sound track.
  EXPECT_TRUE(Has(described, R"("info":["Film: Cinepak, 30 frames")")) << described;
  // 44100 / (8 * 184) = 44100 / 1472 = 29.959: the spacing of 0.033379 s turned back into a rate.
  EXPECT_TRUE(Has(described, R"("Timing: from the frame times, 29.959 frames a second")"))
      << described;
  EXPECT_TRUE(Has(described, R"(, 22050 Hz, 2 channels, 1.000 s)")) << described;
  // Samples are counted over both channels: 2 * 22050.
  EXPECT_EQ(lf_sample_count(), 2 * 22050);
  // Frames 0 to 29 exist, and 30 is one past the last.
  ASSERT_EQ(lf_frame(29), 1);
  EXPECT_EQ(lf_frame(30), 0);
  ASSERT_EQ(lf_frame(2), 1);
  EXPECT_EQ(Pixel(0, 0).substr(6), "ff");
  const int size = lf_make_wav();
  // A 44-byte header, then 22050 frames of 2 channels of 2 bytes: 44 + 88200 = 88244.
  ASSERT_EQ(size, 44 + 4 * 22050);
  EXPECT_EQ(std::memcmp(lf_wav(), "RIFF", 4), 0);
  EXPECT_STREQ(lf_take_messages(), "[]");
}

TEST(ViewerApi, ShowsASoundFileAsItsWaveformAndPlaysItsSamples) {
  support::FixtureFolder folder;
  support::sound::AiffRecipe recipe;
  recipe.channels = 1;
  recipe.rate = 11025;
  // Half a second of a mono tone at 11025 Hz, stored as 16-bit samples.
  recipe.data = support::sound::Pcm16(support::sound::ToneSamples(11025, 1, 0.5));
  const std::string path = folder.write("tone.aiff", support::sound::BuildAiff(recipe));
  const std::string described = lf_open(path.c_str());
  EXPECT_TRUE(Has(described, R"("kind":"sound")")) << described;
  // No picture: the page draws the waveform from the samples.
  EXPECT_TRUE(Has(described, R"("width":0,"height":0)")) << described;
  EXPECT_TRUE(Has(described, R"("info":["Sound file: AIFF, 16-bit PCM"])")) << described;
  // 0.5 * 11025 = 5512.5, and the sound holds 5512 whole frames.
  EXPECT_TRUE(
      Has(described, R"("sound":{"rate":11025,"channels":1,"frames":5512,"start":0.000000})"))
      << described;
  EXPECT_EQ(lf_sample_count(), 5512);
  EXPECT_EQ(lf_samples()[0], support::sound::ToneSamples(11025, 1, 0.5)[0]);
  // 44 header bytes plus 5512 mono samples of 2 bytes each: 11068.
  EXPECT_EQ(lf_make_wav(), 44 + 2 * 5512);
}

TEST(ViewerApi, DamagedAndUnknownFilesLeaveAMessageAndTheApiWorking) {
  support::FixtureFolder folder;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Each case gives a file's name, its bytes and the message lf_open must leave after the path and
  // a colon.
  const Case cases[] = {
      {"damaged.cel", support::web::DamagedCel(),
       "cel data ends at byte 2760, the header asks for 8280 at offset 2760"},
      {"noise.bin", {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5, 6, 7, 8}, "no 3DO kind"},
      {"empty", {}, "no 3DO kind"},
  };
  for (const Case& c : cases) {
    const std::string path = folder.write(c.name, c.bytes);
    const std::string described = lf_open(path.c_str());
    EXPECT_TRUE(Has(described, R"("kind":"nothing")")) << c.name << ": " << described;
    // The message must be the only one in the list.
    EXPECT_TRUE(Has(described, R"("messages":[")" + path + ": " + c.message + "\"]"))
        << c.name << ": " << described;
    // A failed open shows no picture: the width is 0.
    EXPECT_EQ(lf_width(), 0) << c.name;
  }
  EXPECT_TRUE(Has(lf_open(folder.file("missing.cel").c_str()), "no such file"));
  const std::string good = folder.write("good.cel", GradientCel());
  EXPECT_TRUE(Has(lf_open(good.c_str()), R"("kind":"cel")"));
}

}  // namespace
