// Objects along the road: descriptors and placements read into the object tables, and the object
// models with their materials.
#pragma once

namespace trackloom {

struct Run;

struct ObjectTables {};

// Reads the object section, writes "Objects_test.obj", "Objects.obj" and "Objects.mtl".
void ReadObjects(Run& run);

}  // namespace trackloom
