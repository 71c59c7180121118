// The cel writer as a round trip: a small picture from the input (width, height and format from
// the first three bytes, then a 16-bit 5-5-5 colour per pixel whose top bit marks it transparent)
// is written as a cel and decoded by the viewer's loader. The decoded pixels must be the values
// the writer chose; at 16 bits uncoded, the picture itself, but for black, which a cel with
// transparent pixels holds as the nearest other colour.
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/cel_writer.h"
#include "formats/picture_input.h"
#include "viewer_fuzz.h"

namespace {

struct Format {
  int bits;
  bool coded;
};
constexpr Format kFormats[] = {{1, true}, {2, true},  {4, true},  {6, true},
                               {8, true}, {8, false}, {16, true}, {16, false}};

uint16_t Colour332(int32_t v) {
  return static_cast<uint16_t>(((v & 3) << 3) | ((v & 0x1C) << 5) | ((v & 0xE0) << 7));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const Format format = kFormats[data[2] % 8];
  const bool packed = (data[2] & 8) != 0;
  lanternfish::InputPicture picture;
  picture.width = 1 + data[0] % 48;
  picture.height = 1 + data[1] % 12;
  const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::vector<uint32_t> expected16(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const size_t at = 3 + i * 2;
    const uint32_t word = at + 1 < size ? (uint32_t{data[at]} << 8) | data[at + 1] : 0;
    const bool clear = packed && (word & 0x8000u) != 0;
    const auto colour = static_cast<uint16_t>(word & 0x7FFFu);
    picture.rgba.push_back(static_cast<uint8_t>(((colour >> 10) & 31) << 3));
    picture.rgba.push_back(static_cast<uint8_t>(((colour >> 5) & 31) << 3));
    picture.rgba.push_back(static_cast<uint8_t>((colour & 31) << 3));
    picture.rgba.push_back(clear ? 0 : 255);
    expected16[i] = clear ? lanternfish::kUnwrittenPixel : lanternfish::Rgb555ToColour(colour);
  }

  // Unpacked uncoded 16-bit pictures of two rows or more may be written in left/right form,
  // which keeps the rows of whole pairs.
  const bool leftRight =
      !packed && !format.coded && format.bits == 16 && (data[2] & 16) != 0 && picture.height >= 2;
  const size_t kept = static_cast<size_t>(picture.width) *
                      static_cast<size_t>(leftRight ? picture.height & ~1 : picture.height);
  lanternfish::CelPixels values;
  std::string error;
  std::vector<uint8_t> file;
  if (!lanternfish::ChooseCelValues(picture, {format.bits, packed, format.coded, leftRight},
                                    std::nullopt, values, error) ||
      !lanternfish::EncodeCel(values, file, error)) {
    std::abort();  // every such picture fits every format
  }
  lanternfish::CelState cel;
  lanternfish::CurrentPicture decoded;
  if (lanternfish::LoadCelImage(cel, decoded, fuzzing::ImageOf(file.data(), file.size())) !=
          lanternfish::CelResult::Loaded ||
      lanternfish::DecodeCel(cel, decoded) != lanternfish::DecodeCelResult::Decoded ||
      decoded.pixels.size() != kept) {
    std::abort();
  }
  for (size_t i = 0; i < kept; ++i) {
    const int32_t v = values.values[i];
    uint32_t want = expected16[i];
    if (v != lanternfish::kTransparentValue && format.coded) {
      want = lanternfish::Rgb555ToColour(values.palette.at(static_cast<size_t>(v)));
    } else if (v != lanternfish::kTransparentValue && format.bits == 8) {
      want = lanternfish::Rgb555ToColour(Colour332(v));
    } else if (v != lanternfish::kTransparentValue && want == 0 && !values.background) {
      want = lanternfish::Rgb555ToColour(static_cast<uint16_t>(v));
      if (want == 0) std::abort();  // a visible pixel the console would skip
    }
    if (decoded.pixels[i] != want) std::abort();
  }
  return 0;
}
