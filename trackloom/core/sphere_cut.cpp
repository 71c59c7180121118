/*
 * Meets the line through P along D with the sphere at C by projecting C onto the line, then
 * stepping the half-chord both ways from that foot.
 */
#include "core/sphere_cut.h"

#include <cmath>

namespace trackloom {

int SphereCut(const Vec3f& P, Vec3f& D, const Vec3f& C, float r, Vec3f& Near, Vec3f& Far) {
  const float length = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
  D.x /= length;
  D.y /= length;
  D.z /= length;
  // With D of unit length, t is the signed distance from P to Q, the line's point nearest C.
  const float t = D.x * (C.x - P.x) + D.y * (C.y - P.y) + D.z * (C.z - P.z);
  const Vec3f Q{P.x + t * D.x, P.y + t * D.y, P.z + t * D.z};
  const float dx = Q.x - C.x, dy = Q.y - C.y, dz = Q.z - C.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  const float r2 = r * r;
  if (d2 > r2) return 0;
  if (std::fabs(static_cast<double>(d2) - static_cast<double>(r2)) < 0.0001) {
    Near = Q;
    return 1;
  }
  // For example, P (0,0,0), D (2,0,0), C (5,3,0) and r 5 give t 5, Q (5,0,0), d2 9 and h 4, so
  // Near is (1,0,0) and Far is (9,0,0).
  const float h = std::sqrt(r2 - d2);
  Near = {Q.x - h * D.x, Q.y - h * D.y, Q.z - h * D.z};
  Far = {Q.x + h * D.x, Q.y + h * D.y, Q.z + h * D.z};
  return 2;
}

}  // namespace trackloom
