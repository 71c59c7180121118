#include "textures/horizon.h"

#include "driver/run.h"

namespace trackloom {

void ExportHorizonTexture(Run& run) { (void)run; }
void WriteHorizonModel(Run& run) { (void)run; }

}  // namespace trackloom
