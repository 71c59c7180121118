// Copying bytes of a source into a file: a byte range of a disc image, an item of an archive or a
// whole file. The copy goes through the atomic writer in blocks, so that a file of hundreds of
// megabytes never sits in memory and a copy that cannot be read whole leaves no file behind.
#pragma once

#include <cstdint>
#include <string>

#include "io/byte_source.h"
#include "io/output_file.h"
#include "io/result.h"

namespace lanternfish {

// Writes the length bytes of source from offset on into out (opened). When a read fails the
// output is discarded and the reason returned: the system's words with the offset, or
// "cut short: 1000 of 5000 bytes" where the source ends before the range does. A failed write
// gives the writer's reason; out is then left to the caller, who commits or discards it.
Result<void> CopyRange(const ByteSource& source, uint64_t offset, uint64_t length,
                       PendingFile& out);

// The same into a new file at target, committed only when every byte was copied and written.
Result<void> CopyRangeToFile(const ByteSource& source, uint64_t offset, uint64_t length,
                             const std::string& target);

}  // namespace lanternfish
