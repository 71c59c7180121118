// The horizon: its picture from the family file and its model "Horizon.obj" / "Horizon.mtl".
#pragma once

namespace trackloom {

struct Run;

void ExportHorizonTexture(Run& run);
void WriteHorizonModel(Run& run);

}  // namespace trackloom
