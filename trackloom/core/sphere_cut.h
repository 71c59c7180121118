// Where the line through a point meets a sphere, in single precision; the road, object and
// 3D model writers place their side points with it.
#pragma once

namespace trackloom {

struct Vec3f {
  float x = 0, y = 0, z = 0;
};

// Normalises D in place. Returns 0 (no meeting; Near and Far untouched), 1 (touching within
// 0.0001; Near = nearest point, Far untouched) or 2 (Near against D, Far along D).
int SphereCut(const Vec3f& P, Vec3f& D, const Vec3f& C, float r, Vec3f& Near, Vec3f& Far);

}  // namespace trackloom
