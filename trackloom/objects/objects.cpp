#include "objects/objects.h"

#include "driver/run.h"

namespace trackloom {

void ReadObjects(Run& run) { (void)run; }

}  // namespace trackloom
