#include "inversion/inversion.h"

#include "driver/run.h"

namespace trackloom {

void InvertedTrackWriter(Run& run) { (void)run; }

}  // namespace trackloom
