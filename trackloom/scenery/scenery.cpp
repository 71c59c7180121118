/*
 * Defines ReadTrackBlocks as a body that leaves its run untouched.
 */
#include "scenery/scenery.h"

#include "driver/run.h"

namespace trackloom {

void ReadTrackBlocks(Run& run) { (void)run; }

}  // namespace trackloom
