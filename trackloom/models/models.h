// 3D objects placed by objects: models read from the texture family file (PC editions) or the
// packet file (3DO), turned to the object's heading and appended to "Object3D.obj"/"Obj3D.mtl".
#pragma once

#include <cstdint>
#include <optional>

#include "core/text_output.h"

namespace trackloom {

struct Run;

// "Object3D.obj" and "Obj3D.mtl", each opened for appending when a model first writes to it and
// kept open for the models that follow, which append to them in turn.
struct ModelFiles {
  std::optional<OutputFile> materials;  // "Obj3D.mtl"
  std::optional<OutputFile> models;     // "Object3D.obj"

  OutputFile& modelFile(OutputHealth& health);
  OutputFile& materialFile(OutputHealth& health);
};

// Places the 3D model of object ModelNumber at (px, py, pz) turned by heading (degrees).
void ExportModel(Run& run, ModelFiles& files, float heading, float px, float pz, float py,
                 int32_t ModelNumber, int32_t VertexBase, int32_t TexBase, bool is3DO);
// The same for a single model, with the files opened for it alone.
void ExportModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                 int32_t VertexBase, int32_t TexBase, bool is3DO);

// The 3DO form of ExportModel: the model is read from the packet file.
void ExportPacketModel(Run& run, ModelFiles& files, float heading, float px, float pz, float py,
                       int32_t ModelNumber, int32_t VertexBase, int32_t TexBase);
void ExportPacketModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                       int32_t VertexBase, int32_t TexBase);

}  // namespace trackloom
