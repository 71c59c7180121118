// Textures: the texture family file of the PC editions, BMP export, the 3DO cel cut-out with the
// packet file header.
#pragma once

namespace trackloom {

struct Run;

struct TextureState {};

}  // namespace trackloom
