// The object writers: one upright textured rectangle (two for SceneryType 6) per placed object in
// "Objects.obj", the 3D model of a SceneryType 1 object, and the materials of "Objects.mtl".
#pragma once

#include <cstdint>

#include "core/text_output.h"
#include "models/models.h"

namespace trackloom {

struct Run;

class ObjectWriter {
 public:
  // Opens "Objects.obj" for appending and writes its header line.
  ObjectWriter(Run& run, bool threeDO);

  // Writes the object of refnode k from run.Objects.CurrentObject.
  void writeObject(int k);
  // Closes "Objects.obj" and the files of the 3D models.
  void close();

 private:
  Run& run_;
  bool threeDO_;
  OutputFile file_;
  ModelFiles models_;
  int vertexCount_ = 0;    // vertex lines already in "Objects.obj"
  int texCoordCount_ = 0;  // "vt" lines already in "Objects.obj"
  int32_t VertexBase = 0;  // numbering of the next 3D model in "Object3D.obj"
  int32_t TexBase = 1;
};

// Writes "Objects.mtl": one material per object texture number, then the second textures that
// have none yet; each material's texture is exported as it is named.
void WriteObjectMaterials(Run& run, bool threeDO);

}  // namespace trackloom
