// Writing 16-bit IMAG pictures from ordinary pictures: an "IMAG" chunk describing 5-5-5 colours in
// row pairs and a "PDAT" chunk of 32-bit words, each holding a pixel of an even row and the pixel
// below it, in the form LoadImag reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture_input.h"

namespace lanternfish {

// The IMAG file of the picture: colours cut to 5 bits per channel, alpha not kept (an IMAG
// picture has no transparent pixels). False, with a message, for a picture of no pixels or of
// more than 16,777,216.
bool EncodeImag(const InputPicture& picture, std::vector<uint8_t>& file, std::string& error);

}  // namespace lanternfish
