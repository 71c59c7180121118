/*
 * Builds the sample by filling one TrackImage section by section, then writes the track plus
 * whichever extra file the edition filled.
 */
#include "support/sample.h"

namespace support {

SampleFiles BuildSample(TrackEdition edition) {
  SampleFiles sample{TrackImage(edition), {}, {}};
  AddSampleRoad(sample.track);
  AddSampleObjects(sample);
  AddSampleBlocks(sample);
  AddSampleTextures(sample);
  return sample;
}

bool WriteSample(TrackEdition edition, const std::string& directory, const std::string& trackName) {
  const SampleFiles sample = BuildSample(edition);
  const std::string prefix = trackName.substr(0, 3);
  bool ok = sample.track.writeTo(directory + "/" + trackName);
  // WriteFile runs before && ok, so each file is still attempted after an earlier failure.
  if (!sample.familyFile.empty())
    ok = WriteFile(directory + "/" + prefix + "_001.FAM", sample.familyFile) && ok;
  if (!sample.packetFile.empty())
    ok = WriteFile(directory + "/" + prefix + "_PKT_000", sample.packetFile) && ok;
  return ok;
}

}  // namespace support
