// The horizon: its picture from block 2 of the texture family file, and its model "Horizon.obj" /
// "Horizon.mtl", a fixed open box of four walls around which the picture runs once.
#pragma once

namespace trackloom {

struct Run;

// "SceneryTextures/Horizon1.bmp" (640 x 110) and "SceneryTextures/horzpalette1.bmp"; nothing
// when the family file is missing or its horizon bundle starts without a palette entry.
void ExportHorizonTexture(Run& run);
// Appends the box to "Horizon.obj" and its material to "Horizon.mtl"; the same for every track
// except the material's picture path, which follows the edition.
void WriteHorizonModel(Run& run);

}  // namespace trackloom
