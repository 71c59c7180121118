// The picture and cel files of a run, each written whole, and not again while its bytes stay the
// same: a model's textures are exported once per placement of the model.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/file_bytes.h"

namespace trackloom {

struct Run;

// Creates or replaces `path` with `bytes`, a stretch of `source`, unless this run already wrote
// exactly these bytes there. The run keeps the stretch, not a copy.
void WriteTextureFile(Run& run, const std::string& path, const FileBytes& source,
                      std::span<const uint8_t> bytes);
// The run's buffer for building a file in, emptied; it stays the run's (one file at a time).
std::vector<uint8_t>& BuildBuffer(Run& run);
// Creates or replaces `path` with `bytes` built for it (in BuildBuffer), unless this run already
// wrote these bytes there: a file written with the same size and digest is read back and compared.
void WriteBuiltFile(Run& run, const std::string& path, std::span<const uint8_t> bytes);

// `stem` followed by the number in decimal.
std::string NumberedPath(const char* stem, int64_t number);

}  // namespace trackloom
