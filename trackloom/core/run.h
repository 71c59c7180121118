// The run object: the run context and every table a reader fills for later steps. The entry point
// owns one instance and passes it by reference to each step; there are no globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "core/tables.h"
#include "core/text_output.h"
#include "core/track_layout.h"
#include "core/work_buffer.h"

namespace trackloom {

struct Run {
  // Run context, set once by the entry point.
  std::string TrackName;       // the argument: the path the track is opened under
  std::string TrackFolder;     // the argument up to its last separator (empty: current directory)
  std::string TrackPrefix;     // first 3 characters of the track file's own name
  std::string PacketFileName;  // TrackFolder + TrackPrefix + "_PKT_000"
  // The whole track file; every reader parses its section from here through a ByteReader.
  FileBytes TrackFile;
  int32_t RoadLineCounter = -1;
  OutputHealth Outputs;  // set when an output could not be created or written
  // Scratch records of the readers (road, object, track block), zeroed by the output reset.
  WorkBuffers Work;

  // Tables, each filled by one reader and read by later steps.
  RoadModel Road;
  ObjectTables Objects;
  ModelState Models;
  BlockTables Blocks;
  TextureState Textures;

  TrackLayout layout() const { return LayoutFor(ReadEditionWord(TrackFile)); }

  // The scratch records, each at the start of its work buffer.
  VirtRdRecord& CurrentRoadRecord() { return Work.road.record<VirtRdRecord>(); }
  CurrentObjectRecord& CurrentObject() { return Work.object.record<CurrentObjectRecord>(); }
  TrackBlock& CurrentBlock() { return Work.block.record<TrackBlock>(); }
};

}  // namespace trackloom
