#include "inversion/inversion.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/run.h"

namespace trackloom {

namespace inversion {

namespace {

// Reads a whole cel file; false when it cannot be opened (the block then has no cel).
bool ReadCelFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t chunk[1 << 14];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    out.insert(out.end(), chunk, chunk + n);
  if (std::ferror(file) != 0) {
    std::fprintf(stderr, "trackloom: cannot read %s at offset %zu\n", path.c_str(), out.size());
  }
  std::fclose(file);
  return true;
}

void WritePiece(OutputHealth& health, const std::string& path, std::span<const uint8_t> bytes) {
  OutputFile file(health, path, OutputFile::Mode::CreateBinary);
  file.write(bytes);
}

}  // namespace

CollectedTables CollectTables(Run& run) {
  CollectedTables tables;
  RoadModel& road = run.Road;
  if (const auto swapped = SwappedRecordIndex(road.RoadEnd);
      swapped && *swapped < road.RoadRecords.size()) {
    SwapRecordPosition(road.RoadRecords[*swapped].Bytes);
  }
  tables.roadRecords.reserve(road.RoadRecords.size() * kRoadRecordBytes);
  for (const RoadRecord& record : road.RoadRecords) {
    tables.roadRecords.insert(tables.roadRecords.end(), record.Bytes.begin(), record.Bytes.end());
  }
  tables.trkd.reserve(kBlockCount * kTrkdRecordBytes);
  for (const TrkdRecord& record : run.Blocks.TrkdTable) {
    if (tables.trkd.size() >= kBlockCount * kTrkdRecordBytes) break;
    tables.trkd.insert(tables.trkd.end(), record.bytes.begin(), record.bytes.end());
  }
  for (const auto& copy : run.Objects.DescriptorCopies) {
    tables.descriptorCopies.insert(tables.descriptorCopies.end(), copy.begin(), copy.end());
  }
  for (const RefnodeEntry& entry : run.Objects.RefnodeTable) {
    const auto bytes = RefnodeBytes(entry);
    tables.refnodes.insert(tables.refnodes.end(), bytes.begin(), bytes.end());
  }
  for (const auto& triple : run.Objects.TripleTable) {
    tables.triples.insert(tables.triples.end(), triple.begin(), triple.end());
  }
  return tables;
}

void WriteInvertedTrack(OutputHealth& health, const std::string& trackPrefix,
                        const InversionTables& tables) {
  const std::vector<uint8_t> road = BuildVirtualRoadPiece(tables.roadRecords);
  WritePiece(health, "Inverted_track/VirtualRoad", road);
  const std::vector<uint8_t> objects = BuildObjectsPiece(tables);
  WritePiece(health, "Inverted_track/TrafficAndObjects", objects);
  {
    OutputFile points(health, "refPoints024.obj", OutputFile::Mode::Create);
    points.text(BuildReferencePoints(tables.trkd).c_str());
  }

  // The block files are assembled in memory, each directly behind the one before.
  std::vector<uint8_t> blocks;
  blocks.reserve(kBlockCount * 0x3000);
  std::vector<uint32_t> celSizes(kBlockCount, 0);
  std::vector<uint8_t> cel;
  for (size_t i = 0; i < kBlockCount; ++i) {
    if (ReadCelFile("TRDKcels3DO/TRKD" + std::to_string(i), cel)) {
      celSizes[i] = static_cast<uint32_t>(cel.size());
      AppendBlock(blocks, tables.trkd, i, std::span<const uint8_t>(cel));
    } else {
      AppendBlock(blocks, tables.trkd, i, std::nullopt);
    }
  }
  WritePiece(health, "Inverted_track/TRKD", blocks);
  const std::vector<uint8_t> headers = BuildHeaderArea(celSizes);
  WritePiece(health, "Inverted_track/Headers", headers);

  // The join goes on from the pieces in memory, also when a piece file could not be written.
  OutputFile joined(health, "Inverted_track/" + trackPrefix + "_reversed.trk",
                    OutputFile::Mode::CreateBinary);
  joined.write(headers);
  joined.write(road);
  joined.write(objects);
  joined.write(blocks);
}

}  // namespace inversion

void InvertedTrackWriter(Run& run) {
  const inversion::CollectedTables tables = inversion::CollectTables(run);
  inversion::WriteInvertedTrack(run.Outputs, run.TrackPrefix, tables.view());
}

}  // namespace trackloom
