// 3D objects placed by objects: models read from the texture family file (PC editions) or the
// packet file (3DO), turned to the object's heading and appended to "Object3D.obj"/"Obj3D.mtl".
#pragma once

#include <cstdint>

namespace trackloom {

struct Run;

struct ModelState {
  // The model being written takes the family's second set (last container, materials 1110 + 10 i).
  bool SecondSet = false;
  // Vertex lines in "Object3D.obj" so far: the next model's VertexBase.
  int32_t ModelVertexTotal = 0;
  // PC polygons written so far: the next PC model's TexBase is 4 x this + 1.
  int32_t ModelPolygonTotal = 0;
  // The texture-coordinate number after the last one of the 3DO model written last.
  int32_t PacketTexCounter = 1;
};

// Places the 3D model of object ModelNumber at (px, py, pz) turned by heading (degrees).
void ExportModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                 int32_t VertexBase, int32_t TexBase, bool is3DO);

// The 3DO form of ExportModel: the model is read from the packet file.
void ExportPacketModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                       int32_t VertexBase, int32_t TexBase);

}  // namespace trackloom
