// Tracks of each edition small enough for a fuzzer to convert thousands of times a second: a few
// road records, descriptors and placements and two track blocks at the edition's section offsets,
// naming textures the sample's family and packet files hold.
#pragma once

#include "support/track_image.h"

namespace support {

TrackImage BuildSmallTrack(TrackEdition edition);

}  // namespace support
