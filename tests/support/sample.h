// The bundled sample: a plausible track of each edition with its texture family file (PC) or
// packet file (3DO), made by the same builders the tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/track_image.h"

namespace support {

struct SampleFiles {
  TrackImage track;
  std::vector<uint8_t> familyFile;  // PREFIX_001.FAM of a PC track; empty for 3DO
  std::vector<uint8_t> packetFile;  // PREFIX_PKT_000 of a 3DO track; empty for PC
};

SampleFiles BuildSample(TrackEdition edition);

// Writes the sample of one edition into a directory as NAME, PREFIX_001.FAM / PREFIX_PKT_000.
bool WriteSample(TrackEdition edition, const std::string& directory, const std::string& trackName);

// The parts of the sample, each made by its section's builders.
void AddSampleRoad(TrackImage& track);
void AddSampleObjects(SampleFiles& sample);
void AddSampleBlocks(SampleFiles& sample);
void AddSampleTextures(SampleFiles& sample);

}  // namespace support
