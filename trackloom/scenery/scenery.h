// Track blocks: the "TRKD" walk into TrkdTable, the scenery and fence models with their materials.
#pragma once

namespace trackloom {

struct Run;

struct BlockTables {};

// Walks the track blocks, writes scenery and fences, and cuts all cels at the end.
void ReadTrackBlocks(Run& run);

}  // namespace trackloom
