/*
 * Puts the sample's road nodes into the given track image.
 */
#include "support/road_builder.h"
#include "support/sample.h"

namespace support {

void AddSampleRoad(TrackImage& track) {
  PutRoad(track, SampleRoadNodes());
}

}  // namespace support
