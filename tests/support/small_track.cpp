#include "support/small_track.h"

#include <vector>

#include "support/block_builder.h"
#include "support/object_builder.h"
#include "support/road_builder.h"

namespace support {

TrackImage BuildSmallTrack(TrackEdition edition) {
  TrackImage track(edition);
  // The start of the sample's loop: a straight with its verges, barriers and flags.
  std::vector<RoadNode> road = SampleRoadNodes();
  road.resize(12);
  PutRoad(track, road);

  // A flat picture, a sign, a bush of two crossed faces and a 3D model (descriptor 3).
  PutDescriptors(
      track,
      {{0, 4, 0, 0, 20, 36}, {0, 2, 4, 0, 16, 10}, {0, 6, 8, 12, 14, 14}, {0, 1, 16, 0, 8, 6}});
  std::vector<RefnodeRecipe> refnodes;
  for (uint8_t i = 0; i < 4; ++i) {
    RefnodeRecipe r;
    r.roadRecord = 1 + 3 * i;
    r.bitmap = i;
    r.angle = static_cast<uint8_t>(i * 16);
    r.x = static_cast<int16_t>(i % 2 == 0 ? 3800 : -3800);
    refnodes.push_back(r);
  }
  PutRefnodes(track, refnodes);
  if (track.bigEndian()) {
    // The three-byte table before the 3DO objects: one entry per road record.
    std::vector<uint8_t> triples(3 * road.size());
    for (size_t i = 0; i < triples.size(); i += 3) triples[i] = static_cast<uint8_t>(i / 3);
    track.putBytes(track.sections().tripleTable - 3, triples);
  }

  std::vector<TrackBlockRecipe> blocks(2);
  for (uint32_t h = 0; h < blocks.size(); ++h) {
    TrackBlockRecipe& block = blocks[h];
    block.number = h;
    block.grid = StraightGrid(static_cast<int>(h));
    for (uint32_t r = 0; r < 4; ++r) block.triples[r] = {4 * h + r, 0, 0};
    block.strips = {1, 2, 3, 4, 5, 1, 2, 3, 4, 6};
    block.fenceByte = static_cast<uint8_t>(h == 0 ? 0x87 : 0x48);
    if (track.bigEndian()) {
      block.tail = ThreeDOTrackCel(h == 0, 4, true, static_cast<uint8_t>(0x20 + h));
    }
  }
  PutTrackBlocks(track, blocks);
  return track;
}

}  // namespace support
