// Virtual road: the road section read into the RoadModel, and the road's OBJ, MTL and text dumps.
#pragma once

namespace trackloom {

struct Run;

struct RoadModel {};

// Reads the virtual road section into run.Road and writes the road files.
void ReadVirtualRoad(Run& run);

}  // namespace trackloom
