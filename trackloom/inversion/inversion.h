// The inverted track: a complete track file in the 3DO layout rebuilt from the run's tables.
#pragma once

namespace trackloom {

struct Run;

void InvertedTrackWriter(Run& run);

}  // namespace trackloom
