// Writes the seed corpus of every fuzz target into DIRECTORY/<target>/, made by the same builders
// the tests use.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/sample.h"
#include "support/track_image.h"

namespace {

void Seed(const std::string& root, const std::string& target, const std::string& name,
          const std::vector<uint8_t>& bytes) {
  const std::string dir = root + "/" + target;
  ::mkdir(dir.c_str(), 0777);
  support::WriteFile(dir + "/" + name, bytes);
}

std::vector<uint8_t> Prefixed(uint8_t mode, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(bytes.size() + 1);
  out[0] = mode;
  std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: fuzz-seeds DIRECTORY\n");
    return 2;
  }
  const std::string root = argv[1];
  ::mkdir(root.c_str(), 0777);

  for (auto edition : {support::TrackEdition::Original, support::TrackEdition::Special,
                       support::TrackEdition::ThreeDO}) {
    const support::SampleFiles sample = support::BuildSample(edition);
    const std::string name = support::EditionName(edition);
    Seed(root, "track_conversion", "track-" + name, Prefixed(0, sample.track.bytes()));
    if (!sample.familyFile.empty())
      Seed(root, "track_conversion", "family-" + name, Prefixed(1, sample.familyFile));
    if (!sample.packetFile.empty())
      Seed(root, "track_conversion", "packet-" + name, Prefixed(2, sample.packetFile));
  }
  Seed(root, "track_conversion", "empty", {0});
  return 0;
}
