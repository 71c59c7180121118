// Whole files that appear complete or not at all: the bytes go to a temporary file beside the
// target, which then replaces it in one rename, so an interrupted run never leaves half a file
// under the target's name.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/text_output.h"

namespace trackloom {

// Creates or replaces `path` with `bytes`; false (reported on stderr, the run marked incomplete)
// when it could not be written, the old file then left as it was.
bool WriteFileAtomically(OutputHealth& health, const std::string& path,
                         std::span<const uint8_t> bytes);
// The same with the file's bytes given as pieces in order.
bool WriteFileAtomically(OutputHealth& health, const std::string& path,
                         std::span<const std::span<const uint8_t>> pieces);
// The same with the file's bytes written by `write`, as they are made.
bool WriteFileAtomically(OutputHealth& health, const std::string& path,
                         const std::function<void(OutputFile&)>& write);

}  // namespace trackloom
