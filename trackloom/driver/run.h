// The run object: the run context and every table a reader fills for later steps. The driver owns
// one instance and passes it by reference to each step; there are no globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/text_output.h"
#include "driver/track_layout.h"
#include "driver/work_buffer.h"
#include "models/models.h"
#include "objects/objects.h"
#include "road/road.h"
#include "scenery/scenery.h"
#include "textures/textures.h"

namespace trackloom {

struct Run {
  // Run context, set once by the driver.
  std::string TrackName;       // first 8 characters of the argument
  std::string TrackPrefix;     // first 3 characters
  std::string PacketFileName;  // TrackPrefix + "_PKT_000"
  // The whole track file; every reader parses its section from here through a ByteReader.
  std::vector<uint8_t> TrackFile;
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
};

}  // namespace trackloom
