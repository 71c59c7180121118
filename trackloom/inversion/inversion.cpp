#include "inversion/inversion.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"

namespace trackloom {

namespace inversion {

namespace {

constexpr const char* kCelDirectory = "TRDKcels3DO";

// The blocks that have a cel file "TRDKcels3DO/TRKD<i>", found with one look at the directory
// rather than one failed open per block (a PC track has none at all).
std::vector<bool> BlocksWithCelFiles() {
  std::vector<bool> present(kMaxTrackBlocks, false);
  std::error_code error;
  for (std::filesystem::directory_iterator it(kCelDirectory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 5 || name.size() > 7 || name.compare(0, 4, "TRKD") != 0) continue;
    const std::string digits = name.substr(4);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (digits.size() > 1 && digits[0] == '0') continue;
    const size_t block = std::stoul(digits);
    if (block < kMaxTrackBlocks) present[block] = true;
  }
  return present;
}

// Reads a whole cel file; false when it cannot be opened (the block then has no cel).
bool ReadCelFile(const std::string& path, FileBytes& out) {
  const FileBytes::ReadResult file = out.read(path);
  if (file.opened && !file.complete) WarnAt(path, out.size(), "cannot read the rest of the cel");
  return file.opened;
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
  tables.roadRecords.reserve(road.RoadRecords.size() * road_record::kSize);
  for (const RoadRecord& record : road.RoadRecords) {
    tables.roadRecords.insert(tables.roadRecords.end(), record.Bytes.begin(), record.Bytes.end());
  }
  // The block records lie back to back in TrkdTable: the writer reads them where they are.
  static_assert(sizeof(TrkdRecord) == TrkdRecord::kSize);
  const auto& blocks = run.Blocks.TrkdTable;
  tables.trkd =
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(blocks.data()), sizeof blocks);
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
                        const InversionTables& tables, const WrittenFiles* writtenCels) {
  const std::vector<uint8_t> road = BuildVirtualRoadPiece(tables.roadRecords);
  WritePiece(health, "Inverted_track/VirtualRoad", road);
  const std::vector<uint8_t> objects = BuildObjectsPiece(tables);
  WritePiece(health, "Inverted_track/TrafficAndObjects", objects);
  {
    OutputFile points(health, "refPoints024.obj", OutputFile::Mode::Create);
    points.text(BuildReferencePoints(tables.trkd).c_str());
  }

  // The cels first: the header area needs every block's cel size before the first block.
  const std::vector<bool> withCel = BlocksWithCelFiles();
  std::vector<FileBytes> celsRead(kMaxTrackBlocks);  // the cels read from the disk
  std::vector<std::optional<std::span<const uint8_t>>> cels(kMaxTrackBlocks);
  std::vector<uint32_t> celSizes(kMaxTrackBlocks, 0);
  for (size_t i = 0; i < kMaxTrackBlocks; ++i) {
    const std::string path = std::string(kCelDirectory) + "/TRKD" + std::to_string(i);
    // A cel this run wrote is on disk with exactly the bytes it remembers: no need to read it back.
    std::span<const uint8_t> known;
    if (writtenCels != nullptr) {
      if (const auto found = writtenCels->find(path); found != writtenCels->end()) {
        known = found->second.bytes;
      }
    }
    if (!known.empty()) {
      cels[i] = known;
    } else if (withCel[i] && ReadCelFile(path, celsRead[i])) {
      cels[i] = celsRead[i].span();
    }
    if (cels[i]) celSizes[i] = static_cast<uint32_t>(cels[i]->size());
  }
  const std::vector<uint8_t> headers = BuildHeaderArea(celSizes);

  // Each block (its "TRKD" header and body) is built once and goes both to the track block piece
  // and to the joined track, which follows the pieces in memory, so it is complete even when a
  // piece file could not be written. The blocks collect in one reused buffer and go out a run of
  // them at a time.
  OutputFile blockPiece(health, "Inverted_track/TRKD", OutputFile::Mode::CreateBinary);
  OutputFile joined(health, "Inverted_track/" + trackPrefix + "_reversed.trk",
                    OutputFile::Mode::CreateBinary);
  joined.write(headers);
  joined.write(road);
  joined.write(objects);
  constexpr size_t kBlockRunBytes = size_t{1} << 18;
  std::vector<uint8_t> blocks;
  blocks.reserve(kBlockRunBytes + 0x4000);
  for (size_t i = 0; i < kMaxTrackBlocks; ++i) {
    AppendBlock(blocks, tables.trkd, i, cels[i]);
    if (blocks.size() >= kBlockRunBytes || i + 1 == kMaxTrackBlocks) {
      joined.write(blocks);
      blockPiece.write(blocks);
      blocks.clear();
    }
  }
  blockPiece.close();
  WritePiece(health, "Inverted_track/Headers", headers);
}

}  // namespace inversion

void InvertedTrackWriter(Run& run) {
  const inversion::CollectedTables tables = inversion::CollectTables(run);
  inversion::WriteInvertedTrack(run.Outputs, run.TrackPrefix, tables.view(), &run.Textures.written);
}

}  // namespace trackloom
