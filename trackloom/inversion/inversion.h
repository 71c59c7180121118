// The inverted track: a complete track file in the 3DO layout rebuilt from the run's tables (road
// records, track block copies, object descriptors, refnodes and the three-byte table) and from the
// track cels cut out earlier in the run. The pieces are built in memory from plain bytes, so each
// one can be checked on its own; InvertedTrackWriter wires them to the run and to the disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tables.h"
#include "core/text_output.h"
#include "core/track_layout.h"

namespace trackloom {

struct Run;

// Writes "Inverted_track/VirtualRoad", ".../TrafficAndObjects", "refPoints024.obj",
// ".../TRKD", ".../Headers" and ".../<prefix>_reversed.trk" (the four pieces joined).
void InvertedTrackWriter(Run& run);

namespace inversion {

// A 3DO block record as the rebuilt file holds it: thirteen block images and five row images
// after the 12-byte "TRKD" header, then the cel header and the cel.
constexpr size_t kBlockImageBytes = 600;
constexpr size_t kRowImageBytes = 156;
constexpr size_t kCelHeaderBytes = 80;

// The tables the writer reads, as the bytes they hold (multi-byte values in the byte order the
// readers kept them in). Spans shorter than the full table read as zero-filled.
struct InversionTables {
  std::span<const uint8_t> roadRecords;       // RoadRecords: 36 bytes per record, in order
  std::span<const uint8_t> trkd;              // TrkdTable: 732 bytes per block, 600 blocks
  std::span<const uint8_t> descriptorCopies;  // DescriptorCopies: 16 bytes each, 64 entries
  std::span<const uint8_t> refnodes;          // RefnodeTable in the 16-byte track layout
  std::span<const uint8_t> triples;           // TripleTable: 3 bytes each, 601 entries
};

// Reverses the bytes of PosX, PosY and PosZ (record bytes 8 to 19, each value on its own).
void SwapRecordPosition(std::span<uint8_t> record);
// The record whose position the writer swaps: RoadEnd - 3, or none when RoadEnd is below 3.
std::optional<size_t> SwappedRecordIndex(int32_t roadEnd);

// The road records that have a barrier distance, in order, then zero records up to 2400.
std::vector<uint8_t> BuildVirtualRoadPiece(std::span<const uint8_t> roadRecords);

// Triple table entries 1 to 600, the descriptor block and the refnodes, 19148 bytes.
std::vector<uint8_t> BuildObjectsPiece(const InversionTables& tables);

// One refnode in the track's 16-byte layout: record number, bitmap and angle (low bytes), the
// word and the three offsets, multi-byte values as RefnodeTable holds them.
std::array<uint8_t, kRefnodeSize> RefnodeBytes(const RefnodeEntry& entry);

// "v %f %f %f\n" per block: reference triple 1 in units, the third axis negated.
std::string BuildReferencePoints(std::span<const uint8_t> trkd);

// Slot of a block in the rebuilt file: 0x3000, or more in steps of 0x800 for a large cel.
int32_t BlockSlot(uint32_t celSize);
// Length a block's header announces: the cel and the 8672 bytes before it.
int32_t BlockLength(uint32_t celSize);

// The bytes of block file i (its 12-byte "TRKD" header first, then its body): thirteen block
// images, five row images and, when the block has a cel file, the cel header and cel data,
// padded to the block's slot. An absent cel is std::nullopt; an empty cel file is an empty span.
void AppendBlock(std::vector<uint8_t>& out, std::span<const uint8_t> trkd, size_t i,
                 std::optional<std::span<const uint8_t>> cel);

// The header area: edition word, slot sum, running totals of block lengths, block offsets.
std::vector<uint8_t> BuildHeaderArea(std::span<const uint32_t> celSizes);

// The run's tables as the bytes the writer reads. Swaps the position of record RoadEnd - 3 in
// run.Road.RoadRecords first; the swap stays there. The block records are read where they are in
// run.Blocks.TrkdTable, which must outlive the result.
struct CollectedTables {
  std::vector<uint8_t> roadRecords, descriptorCopies, refnodes, triples;
  std::span<const uint8_t> trkd;
  InversionTables view() const { return {roadRecords, trkd, descriptorCopies, refnodes, triples}; }
};
CollectedTables CollectTables(Run& run);

// Writes every file of the inverted track from the tables (the road records already carry their
// swapped record), reading the cel of block i from "TRDKcels3DO/TRKD<i>" when it exists; a cel
// found in `writtenCels` is taken from there instead of from the disk.
void WriteInvertedTrack(OutputHealth& health, const std::string& trackPrefix,
                        const InversionTables& tables, const WrittenFiles* writtenCels = nullptr);

}  // namespace inversion
}  // namespace trackloom
