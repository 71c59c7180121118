// Virtual road: the road section read into the RoadModel, and the road's OBJ, MTL and text dumps
// (plus, for a 3DO track, the copy "Al1_new.trk" with fixed road flags).
#pragma once

namespace trackloom {

struct Run;

// Reads the virtual road section into run.Road and writes the road files.
void ReadVirtualRoad(Run& run);

}  // namespace trackloom
