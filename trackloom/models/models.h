// 3D objects placed by objects: models read from the texture family file (PC editions) or the
// packet file (3DO), turned to the object's heading and appended to "Object3D.obj"/"Obj3D.mtl".
#pragma once

#include <cstdint>

namespace trackloom {

struct Run;

// Places the 3D model of object ModelNumber at (px, py, pz) turned by heading (degrees).
void ExportModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                 int32_t VertexBase, int32_t TexBase, bool is3DO);

// The 3DO form of ExportModel: the model is read from the packet file.
void ExportPacketModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                       int32_t VertexBase, int32_t TexBase);

}  // namespace trackloom
