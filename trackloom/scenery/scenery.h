// Track blocks: the "TRKD" walk into TrkdTable, the scenery and fence models with their materials.
// ReadTrackBlocks fills the block tables once per run; the inversion reads TrkdTable afterwards.
#pragma once

namespace trackloom {

struct Run;

// Walks the track blocks, writes scenery and fences, and cuts all cels at the end.
void ReadTrackBlocks(Run& run);

}  // namespace trackloom
