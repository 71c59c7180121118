// Builder output as the loaders see a file read from disk.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/picture.h"

inline lanternfish::FileImage ImageOf(const std::vector<uint8_t>& bytes) {
  return lanternfish::FileImageOf(bytes);
}
