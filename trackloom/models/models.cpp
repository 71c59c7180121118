#include "models/models.h"

#include "driver/run.h"

namespace trackloom {

void ExportModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                 int32_t VertexBase, int32_t TexBase, bool is3DO) {
  if (is3DO) ExportPacketModel(run, heading, px, pz, py, ModelNumber, VertexBase, TexBase);
}

void ExportPacketModel(Run& run, float heading, float px, float pz, float py, int32_t ModelNumber,
                       int32_t VertexBase, int32_t TexBase) {
  (void)run, (void)heading, (void)px, (void)pz, (void)py, (void)ModelNumber, (void)VertexBase,
      (void)TexBase;
}

}  // namespace trackloom
