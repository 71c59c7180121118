// Objects along the road: the descriptor and placement (refnode) blocks of the track file read
// into the object tables, the descriptor dump, and the flat object models with their materials.
#pragma once

namespace trackloom {

struct Run;

// Reads the object section, writes "Objects_test.obj", "Objects.obj" and "Objects.mtl", exports
// the object textures and places the 3D models.
void ReadObjects(Run& run);

}  // namespace trackloom
