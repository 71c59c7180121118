// The one warning about damaged or missing input data, on stderr with the file and the offset.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform.h"

namespace trackloom {

// Prints "trackloom: <file>: offset <offset>: <what>\n" on stderr, <what> formatted as printf does.
void WarnAt(const std::string& file, uint64_t offset, const char* format, ...)
    TRACKLOOM_PRINTF_LIKE(3, 4);

}  // namespace trackloom
