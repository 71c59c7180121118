#include "support/sample.h"

namespace support {

void AddSampleRoad(TrackImage& track) { (void)track; }

}  // namespace support
