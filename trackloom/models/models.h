// 3D objects placed by objects: from the texture family file (PC) or the packet file (3DO).
#pragma once

namespace trackloom {

struct Run;

struct ModelState {};

}  // namespace trackloom
