/*
 * Reads the object section of the track file into run.Objects and writes the object files.
 * Descriptors are read first because each placement record looks up its descriptor by its bitmap
 * byte. Each placement (refnode) record is copied raw into the refnode table, its texture numbers
 * are entered, and a placed object is copied into the current-object record that
 * ObjectWriter::writeObject then reads. Materials are written only after the placement loop has
 * filled both texture tables.
 */
#include "objects/objects.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/byte_reader.h"
#include "core/run.h"
#include "core/warning.h"
#include "objects/object_export.h"

namespace trackloom {

namespace {

void Warn(const Run& run, size_t offset, const char* what) {
  WarnAt(run.TrackName, offset, "%s", what);
}

// Decodes one 16-byte descriptor into its table entry and the inversion's copy. The size bytes
// lie at 6 and 14 in the PC editions and at 5 and 13 in the 3DO edition; the byte beside each
// is kept only for the inversion. index is below 64.
void StoreDescriptor(ObjectTables& tables, size_t index,
                     const std::array<uint8_t, kDescriptorSize>& d, bool threeDO) {
  const uint8_t width = threeDO ? d[5] : d[6];
  const uint8_t height = threeDO ? d[13] : d[14];
  // The copy puts width and height in the first two slots. Slot 6 holds d[6] only for 3DO and is 0
  // for PC. Slot 14 holds d[14] for 3DO and d[13] for PC.
  const uint8_t keptBesideWidth = threeDO ? d[6] : 0;
  const uint8_t keptBesideHeight = threeDO ? d[14] : d[13];

  ObjectDescriptor& entry = tables.DescriptorTable[index];
  entry.Width = width;
  entry.Height = height;
  entry.SceneryType = d[1];
  entry.SceneryFlags = d[0];
  entry.rID = d[2];
  entry.rID2 = d[3];
  tables.DescriptorCopies[index] = {width, height, d[1], d[0],  d[2],  d[3],  keptBesideWidth,  0,
                                    d[7],  d[8],   d[9], d[10], d[11], d[12], keptBesideHeight, 0};
}

// Reads the descriptor block and writes one dump line per descriptor to "Objects_test.obj".
void ReadDescriptors(Run& run, const TrackLayout& layout, OutputFile& dump) {
  ByteReader reader(run.TrackFile, layout.bigEndian);
  reader.seek(layout.descriptorOffset);
  // The count is signed, so a negative count makes the loop below run zero times.
  int32_t count = reader.s32();
  if (!reader.ok()) {
    Warn(run, layout.descriptorOffset, "object descriptor block missing");
    return;
  }
  // Only 64 descriptors fit before the refnode block begins.
  if (count > kDescriptorCopyCount) {
    Warn(run, layout.descriptorOffset, "more than 64 object descriptors; reading the first 64");
    count = kDescriptorCopyCount;
  }
  for (int i = 0; i < count; ++i) {
    // Descriptors follow a head of kDescriptorHeadSize bytes. For example, descriptor 2 starts at
    // descriptorOffset + head + 2 * kDescriptorSize.
    const size_t at =
        layout.descriptorOffset + kDescriptorHeadSize + kDescriptorSize * static_cast<size_t>(i);
    reader.seek(at);
    std::array<uint8_t, kDescriptorSize> raw{};
    reader.bytes(raw);
    if (!reader.ok()) {
      Warn(run, at, "object descriptor cut short");
      // Descriptors already stored are kept; the later entries keep whatever the table held
      // before.
      return;
    }
    StoreDescriptor(run.Objects, static_cast<size_t>(i), raw, layout.isThreeDO());
    const ObjectDescriptor& d = run.Objects.DescriptorTable[static_cast<size_t>(i)];
    dump.printf("Counter %d SceneryFlags %d SceneryType %d rID %d rID2 %d Width %f Height %f \n", i,
                d.SceneryFlags, d.SceneryType, d.rID, d.rID2, static_cast<double>(d.Width),
                static_cast<double>(d.Height));
  }
}

// Entry 0 is the three bytes before the table; 3DO tracks only (PC tracks keep zeros).
void ReadTripleTable(Run& run, const TrackLayout& layout) {
  if (!layout.isThreeDO() || layout.tripleTableOffset < kTripleSize) return;
  ByteReader reader(run.TrackFile, layout.bigEndian);
  // The seek starts three bytes before the table so that entry 0 gets those bytes.
  reader.seek(layout.tripleTableOffset - 3);
  for (std::array<uint8_t, 3>& entry : run.Objects.TripleTable) reader.bytes(entry);
  // ok() is checked once, after every entry has been read.
  if (!reader.ok())
    Warn(run, layout.tripleTableOffset, "three-byte table cut short; rest read as zeros");
}

}  // namespace

void ReadObjects(Run& run) {
  const TrackLayout layout = run.layout();
  const bool threeDO = layout.isThreeDO();
  ObjectTables& tables = run.Objects;
  PrintBanner(layout, "objects");

  OutputFile dump(run.Outputs, "Objects_test.obj", OutputFile::Mode::Append);
  dump.text("# Objects params data\n");
  ReadDescriptors(run, layout, dump);

  ObjectWriter writer(run, threeDO);
  ByteReader reader(run.TrackFile, layout.bigEndian);
  for (int k = 0; k < kRefnodeCapacity; ++k) {
    const size_t at = layout.placementOffset + kRefnodeSize * static_cast<size_t>(k);
    reader.seek(at);
    if (reader.remaining() < kRefnodeSize) {
      Warn(run, at, "object placement list ends without its terminating record");
      break;
    }
    RefnodeEntry& stored = tables.RefnodeTable[static_cast<size_t>(k)];
    // peek does not advance the reader, so the s32 below still reads from the start of the record.
    const std::span<const uint8_t> raw = reader.peek(kRefnodeSize);
    using namespace refnode_record;
    std::copy_n(raw.begin() + kRoadRecordNumber, 4, stored.roadRecordNumber.begin());
    std::copy_n(raw.begin() + kWord, 4, stored.word.begin());
    std::copy_n(raw.begin() + kOffsetX, 2, stored.offsetX.begin());
    std::copy_n(raw.begin() + kOffsetY, 2, stored.offsetY.begin());
    std::copy_n(raw.begin() + kOffsetZ, 2, stored.offsetZ.begin());
    // The count also includes the terminating record and any skipped ones.
    tables.RefnodeCount = k + 1;

    const int32_t roadRecord = reader.s32();
    const uint8_t bitmap = reader.u8();
    const uint8_t angle = reader.u8();
    // The seek skips any bytes between the angle byte and the offsets.
    reader.seek(at + kOffsetX);
    const int16_t offsetX = reader.s16();
    const int16_t offsetY = reader.s16();
    const int16_t offsetZ = reader.s16();
    stored.bitmap = bitmap;
    stored.angle = angle;

    const ObjectDescriptor& descriptor = tables.DescriptorTable[bitmap];
    // Entry k + 1 belongs to refnode k, so the loop never writes entry 0. Texture numbers are rID
    // / 4, so an rID of 124 gives texture 31.
    tables.ObjectTextureTable[static_cast<size_t>(k) + 1] =
        static_cast<uint16_t>(descriptor.rID / 4);
    tables.SecondTextureTable[static_cast<size_t>(k) + 1] =
        static_cast<uint16_t>(descriptor.rID2 / 4);
    if (descriptor.rID == 124) std::printf("\nRefnode with bitmap #%d = %d\n", bitmap, roadRecord);

    // This test comes after the table writes, so the terminating record's texture numbers also
    // reach WriteObjectMaterials.
    if (roadRecord == -1) break;
    // A record that is out of range keeps its stored bytes and texture numbers but gets no
    // geometry.
    if (roadRecord < 0 || roadRecord >= kRoadCapacity) {
      Warn(run, at, "object placed at a road record outside the road; skipped");
      continue;
    }

    // writeObject takes all of its input from this record, so every field must be set before the
    // call.
    CurrentObjectRecord& current = run.CurrentObject();
    current.roadRecordNumber = roadRecord;
    current.bitmap = bitmap;
    current.angle = angle;
    current.offsetX = offsetX;
    current.offsetY = offsetY;
    current.offsetZ = offsetZ;
    current.roadCentre = run.Road.RoadCentres[static_cast<size_t>(roadRecord)];
    current.Width = descriptor.Width;
    current.Height = descriptor.Height;
    current.SceneryType = descriptor.SceneryType;
    current.rID = descriptor.rID;
    current.rID2 = descriptor.rID2;
    writer.writeObject(k);
  }
  writer.close();
  dump.close();

  WriteObjectMaterials(run, threeDO);
  ReadTripleTable(run, layout);
}

}  // namespace trackloom
