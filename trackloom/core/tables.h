// The tables the steps share: each is filled by one reader and read by later steps, and all of
// them live in the run object. The scratch records (the road record, object and track block being
// converted) live in the run's work buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/file_bytes.h"
#include "core/material_text.h"
#include "core/track_layout.h"

namespace trackloom {

// ---- Virtual road -----------------------------------------------------------------------------

// One road record exactly as stored (for a 3DO track still big-endian) with its 1-based number.
struct RoadRecord {
  std::array<uint8_t, road_record::kSize> Bytes{};
  int32_t RecordNumber = 0;
};

// The road record being converted, with the interpreted fields in host byte order.
struct VirtRdRecord {
  uint8_t VergeLeft = 0;
  uint8_t VergeRight = 0;
  uint8_t BarrierLeft = 0;
  uint8_t BarrierRight = 0;
  std::array<int8_t, 4> RoadFlags{};
  int32_t PosX = 0;
  int32_t PosY = 0;
  int32_t PosZ = 0;
  int16_t Heading = 0;  // 1/16384 of a turn
  int16_t Slant = 0;    // degrees = value * 360 / 65353
};

// The road as read, by record number n from 0 in file order. Entries past those filled are zero.
struct RoadModel {
  // n = 0 .. RoadCount (the terminating record included when there is one).
  std::array<RoadRecord, kRoadCapacity> RoadRecords{};
  // n = 0 .. RoadCount - 1: (east, negated third axis, height) in units.
  std::array<std::array<float, 3>, kRoadCapacity> RoadCentres{};
  // n = 0 .. RoadCount - 1: the road's direction in degrees (stored 0 .. 16383 give -180 .. 180).
  std::array<float, kRoadCapacity> RoadHeadings{};
  // RoadFlagTable[k][n] = RoadFlags[k] of record n, sign-extended; n = 0 .. RoadCount.
  std::array<std::array<int32_t, kRoadCapacity>, 4> RoadFlagTable{};
  int32_t RoadCount = 0;  // records before the terminating record (2400 when none was met)
  int32_t RoadEnd = 0;    // RecordNumber of the terminating record; 0 when none was met
};

// ---- Objects ----------------------------------------------------------------------------------

// One descriptor in native values; an entry no descriptor filled reads as all 0.
struct ObjectDescriptor {
  float Width = 0;
  float Height = 0;
  int32_t SceneryType = 0;
  int32_t SceneryFlags = 0;
  int32_t rID = 0;
  int32_t rID2 = 0;
};

// One refnode as the inversion writes it back: the multi-byte fields keep the file's bytes.
struct RefnodeEntry {
  std::array<uint8_t, 4> roadRecordNumber{};  // file byte order
  uint16_t bitmap = 0;                        // descriptor number, widened
  uint16_t angle = 0;                         // widened
  std::array<uint8_t, 4> word{};              // the uninterpreted word, file byte order
  std::array<uint8_t, 2> offsetX{};           // file byte order
  std::array<uint8_t, 2> offsetY{};
  std::array<uint8_t, 2> offsetZ{};
};

// The refnode being converted, in native values.
struct CurrentObjectRecord {
  int32_t roadRecordNumber = 0;
  int16_t bitmap = 0;
  int16_t angle = 0;
  int16_t offsetX = 0, offsetY = 0, offsetZ = 0;
  std::array<float, 3> roadCentre{};  // in RoadCentres component order
  float Width = 0;
  float Height = 0;
  int32_t SceneryType = 0;
  int32_t rID = 0;
  int32_t rID2 = 0;
};

constexpr int kDescriptorCapacity = 1000;

struct ObjectTables {
  std::array<ObjectDescriptor, kDescriptorCapacity> DescriptorTable{};
  // Entry i: descriptor i as 16 bytes for the inversion (see ReadObjects for the byte layout).
  std::array<std::array<uint8_t, kDescriptorSize>, kDescriptorCopyCount> DescriptorCopies{};
  std::array<RefnodeEntry, kRefnodeCapacity> RefnodeTable{};
  int RefnodeCount = 0;  // records read, the terminating one included
  // Entry k + 1: texture numbers (rID / 4, rID2 / 4) of the k-th refnode's descriptor; entry 0
  // stays 0. One entry more than refnodes, so that the 1000th refnode has its entry too.
  std::array<uint16_t, kRefnodeCapacity + 1> ObjectTextureTable{};
  std::array<uint16_t, kRefnodeCapacity + 1> SecondTextureTable{};
  // Entry 0 is the three bytes before the table's offset, entries 1 to 600 the table.
  std::array<std::array<uint8_t, kTripleSize>, kTripleCount> TripleTable{};
};

// ---- Track blocks -----------------------------------------------------------------------------

constexpr int kStripTextureSlots = 5000;  // per strip, indexed by block position
constexpr int kFenceTextureSlots = 1000;  // indexed by block position
constexpr int kSceneryTextureSlots = 20000;

struct BlockPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

// The block being processed, numbers in native byte order.
struct TrackBlock {
  uint32_t blockNumber = 0;
  std::array<uint8_t, kStripsPerBlock> stripTexture{};
  uint8_t fenceBit7 = 0;
  uint8_t fenceBit6 = 0;
  int32_t fenceTexture = 0;
  std::array<std::array<BlockPoint, kGridColumns>, kGridRows> grid{};  // [row][column]
};

// One block as the inverted track needs it: 732 bytes, values in the track file's byte order
// except the reference triples, whose 32-bit values have their bytes reversed against the file.
struct TrkdRecord {
  static constexpr size_t kSize = 732;
  static constexpr size_t kBlockNumber = 0;         // 4 bytes
  static constexpr size_t kStripTextures = 4;       // 10 bytes
  static constexpr size_t kFenceByte = 16;          // 1 byte
  static constexpr size_t kRows0To3 = 24;           // 4 rows of 11 points of 12 bytes
  static constexpr size_t kRow4Column0 = 552;       // 12 bytes, 3DO tracks only (first candidate)
  static constexpr size_t kRow4Columns1To10 = 564;  // 120 bytes
  static constexpr size_t kReferenceTriples = 684;  // 4 triples of three reversed 32-bit values
  static constexpr size_t kReferenceTripleSize = 12;
  std::array<uint8_t, kSize> bytes{};
};

struct BlockTables {
  std::array<TrkdRecord, kMaxTrackBlocks> TrkdTable{};
  // StripTextureTable[k][h]: texture of strip k of the h-th block read.
  std::vector<std::vector<uint16_t>> StripTextureTable = std::vector<std::vector<uint16_t>>(
      kStripsPerBlock, std::vector<uint16_t>(kStripTextureSlots, 0));
  std::vector<uint16_t> FenceTextureTable = std::vector<uint16_t>(kFenceTextureSlots, 0);
  std::vector<int32_t> SceneryTextureList = std::vector<int32_t>(kSceneryTextureSlots, 0);
  int32_t SceneryTextureCount = 0;
  int32_t BlocksRead = 0;  // blocks read so far; entries 0 .. BlocksRead-1 of TrkdTable are valid
};

// ---- 3D models --------------------------------------------------------------------------------

struct ModelState {
  // The model being written takes the family's second set (last container, materials 1110 + 10 i).
  bool SecondSet = false;
  // Vertex lines in "Object3D.obj" so far: the next model's VertexBase.
  int32_t ModelVertexTotal = 0;
  // PC polygons written so far: the next PC model's TexBase is 4 x this + 1.
  int32_t ModelPolygonTotal = 0;
  // The texture-coordinate number after the last one of the 3DO model written last.
  int32_t PacketTexCounter = 1;
  // Every line this run has appended to "Obj3D.mtl" (emptied by the output reset).
  MaterialText Materials;
};

// ---- Textures ---------------------------------------------------------------------------------

// A source file read whole on first use; `present` is false when it could not be opened.
struct LoadedFile {
  bool attempted = false;
  bool present = false;
  FileBytes bytes;
};

// What a file was written with. A stretch of an input file (a cel cut from the track or the
// packet file) is kept as `bytes`, alive through `owner`. Of bytes built for the file only their
// size and digest are kept (`bytes` stays empty): keeping every built picture would cost fresh
// memory for each, where a buffer used again costs none.
struct WrittenFile {
  std::shared_ptr<const void> owner;
  std::span<const uint8_t> bytes;
  size_t builtSize = 0;
  uint64_t builtDigest = 0;
};
// Files written earlier in the run, by path.
using WrittenFiles = std::unordered_map<std::string, WrittenFile>;

struct TextureState {
  LoadedFile family;  // the texture family file (PC editions)
  LoadedFile packet;  // PacketFileName (3DO edition)
  // Every picture and cel file this run has written, by path: a model's textures are exported
  // once per placement of the model, and writing identical bytes again changes nothing on disk but
  // costs a replace (and the flush that replacing a non-empty file brings).
  WrittenFiles written;
  // Results of searches of the family file's bundle directories for an image tag, by first word
  // examined, words examined and tag: every placement of a model looks its textures up again, and
  // a damaged directory count lets one search read the whole file.
  std::map<std::tuple<uint64_t, uint64_t, uint32_t>, std::optional<uint32_t>> directorySearches;
  // Where a picture or cel is built before it is written, and where a file is read back to be
  // compared; both reused from one file to the next.
  std::vector<uint8_t> built;
  std::vector<uint8_t> readBack;
};

}  // namespace trackloom
