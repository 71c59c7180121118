// IMAG pictures written from ordinary pictures are read back by the viewer's own loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/file_image.h"
#include "formats/imag.h"
#include "formats/imag_writer.h"
#include "formats/picture_input.h"

namespace lanternfish {
namespace {

TEST(ImagWriter, RowPairsDecodeToThePicturesColoursAtEveryHeight) {
  for (int32_t height : {1, 2, 3, 6}) {
    SCOPED_TRACE(height);
    InputPicture picture;
    picture.width = 5;
    picture.height = height;
    std::vector<ColourWord> expected;
    for (int32_t i = 0; i < picture.width * height; ++i) {
      const auto r = static_cast<uint8_t>(i * 37), g = static_cast<uint8_t>(i * 11 + 5),
                 b = static_cast<uint8_t>(255 - i * 9);
      // Alpha is not kept: an IMAG picture has no transparent pixels.
      picture.rgba.insert(picture.rgba.end(), {r, g, b, static_cast<uint8_t>(i % 2 ? 0 : 255)});
      expected.push_back(
          Rgb555ToColour(static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))));
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeImag(picture, file, error)) << error;
    CurrentPicture loaded;
    ImagForm form = ImagForm::None;
    ASSERT_EQ(LoadImagImage(loaded, ImageOf(file), &form), ImagResult::Loaded);
    EXPECT_EQ(form, ImagForm::Imag);
    EXPECT_EQ(loaded.width, 5);
    EXPECT_EQ(loaded.height, height);
    EXPECT_EQ(loaded.pixels, expected);
    // Whole row pairs: an odd last row is paired with zeros.
    EXPECT_EQ(file.size(), 28u + 8u + static_cast<size_t>((height + 1) / 2) * 5u * 4u);
  }
}

TEST(ImagWriter, RefusesPicturesTheLoaderWouldRefuse) {
  InputPicture picture;
  picture.width = 4097;
  picture.height = 4096;
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_FALSE(EncodeImag(picture, file, error));
  EXPECT_NE(error.find("1 to 16777216"), std::string::npos) << error;
  EXPECT_TRUE(file.empty());
}

}  // namespace
}  // namespace lanternfish
