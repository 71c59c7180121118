// Helpers of the viewer's fuzz targets: the input as a FileImage, or as a file in the scratch
// directory for the loaders that open a path.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "formats/picture.h"

namespace fuzzing {

inline lanternfish::FileImage ImageOf(const uint8_t* data, size_t size) {
  return lanternfish::FileImageOf({data, size});
}

inline std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return name;
}

}  // namespace fuzzing
