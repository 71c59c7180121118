// Writes the bundled sample: one track of each edition, each in its own folder with the texture
// family file or packet file it needs, ready for `trackloom AL1.TRK` run inside that folder, and a
// short demo movie (a stream of pictures with SDX2 stereo sound) for lanternfish-cli.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/sample.h"
#include "support/sound_builder.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr,
                 "Usage: make-sample DIRECTORY\n"
                 "Writes DIRECTORY/original, DIRECTORY/special and DIRECTORY/3do, each with a\n"
                 "synthetic track AL1.TRK and its texture family file or packet file, and\n"
                 "DIRECTORY/movie/demo.str, a 4-second stream with SDX2 stereo sound.\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string root = argv[1];
  ::mkdir(root.c_str(), 0777);
  int status = 0;
  for (auto edition : {support::TrackEdition::Original, support::TrackEdition::Special,
                       support::TrackEdition::ThreeDO}) {
    const std::string directory = root + "/" + support::EditionName(edition);
    ::mkdir(directory.c_str(), 0777);
    if (!support::WriteSample(edition, directory, "AL1.TRK")) {
      std::fprintf(stderr, "make-sample: cannot write the sample into %s\n", directory.c_str());
      status = 1;
    }
  }
  const std::string movie = root + "/movie";
  ::mkdir(movie.c_str(), 0777);
  if (!support::streams::WriteBytes(movie + "/demo.str",
                                    support::sound::BuildMovie(support::sound::DemoMovie()))) {
    std::fprintf(stderr, "make-sample: cannot write the demo movie into %s\n", movie.c_str());
    status = 1;
  }
  return status;
}
