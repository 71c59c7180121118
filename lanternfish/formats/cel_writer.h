// Writing 3DO cels from ordinary pictures: the picture is brought to the cel's pixel values (5-5-5
// colours, 3-3-2 colours, or indices into a palette of at most 32 colours) and stored as a
// "CCB " chunk, a "PLUT" chunk for a coded cel and a "PDAT" chunk, in the form LoadCel reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/picture_input.h"

namespace lanternfish {

struct CelFormat {
  int bitsPerPixel = 16;  // 1, 2, 4, 6, 8 or 16
  bool packed = false;
  bool coded = false;  // palette indices; 1 to 6 bits per pixel are always coded
  // Rows in pairs, as the frame buffer holds them: 16 bits, uncoded and unpacked only.
  bool leftRightForm = false;
};

// Why a format or a picture cannot be stored as asked; "" when it can.
std::string CelFormatProblem(const CelFormat& format);

// A pixel no packet writes (transparent).
constexpr int32_t kTransparentValue = -1;

// A cel's values before they are stored.
struct CelPixels {
  CelFormat format;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<int32_t> values;    // width x height, row-major; kTransparentValue where transparent
  std::vector<uint16_t> palette;  // coded cels: the 3DO colours of values 0, 1, ... (at most 32)
  // BGND: set when the picture has no transparent pixels, so that its black is drawn. Clear, the
  // console skips every pixel of colour 000: that is how unpacked cels keep transparent pixels,
  // and why no visible pixel is given colour 000 then.
  bool background = true;
  // A left/right-form cel of a picture of odd height leaves its last row out.
  bool droppedLastRow = false;
};

// Colours at most as many as a coded cel of this depth can index: 2, 4, 16 or 32.
int CelPaletteCapacity(int bitsPerPixel);

// The cel's values for the picture: colours cut to 5 bits per channel; pixels with alpha below
// kOpaqueAlpha and, when given, pixels whose 5-bit colour is that of transparentRgb (0xRRGGBB)
// are transparent. With transparent pixels the cel is drawn without BGND: a packed cel skips
// them with its packets, an unpacked one stores them as colour 000, and a visible pixel that
// would come out as 000 (after the palette, for a coded cel) takes the nearest other colour.
// A coded cel gets the picture's own colours when they fit the palette, otherwise a palette chosen
// by the quantizer and each colour's nearest entry. False, with a message, when the picture cannot
// become such a cel.
bool ChooseCelValues(const InputPicture& picture, const CelFormat& format,
                     std::optional<uint32_t> transparentRgb, CelPixels& cel, std::string& error);

// The cel file. False, with a message, when a packed row is longer than its offset field can
// span.
bool EncodeCel(const CelPixels& cel, std::vector<uint8_t>& file, std::string& error);

}  // namespace lanternfish
