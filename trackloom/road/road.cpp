#include "road/road.h"

#include "driver/run.h"

namespace trackloom {

void ReadVirtualRoad(Run& run) { (void)run; }

}  // namespace trackloom
