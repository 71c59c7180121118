// Textures: the texture family file of the PC editions, BMP export, the 3DO cel cut-out with the
// packet file header, and the horizon picture and model.
#pragma once

namespace trackloom {

struct Run;

struct TextureState {};

void ExportHorizonTexture(Run& run);
void WriteHorizonModel(Run& run);

}  // namespace trackloom
