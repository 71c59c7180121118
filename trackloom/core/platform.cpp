#include "core/platform.h"

#include <fcntl.h>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cmath>

namespace trackloom::platform {

int OpenForReading(const std::string& path) {
#ifdef _WIN32
  return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

const void* MapForReading([[maybe_unused]] int fd, [[maybe_unused]] size_t length) {
#ifdef _WIN32
  return nullptr;
#else
  void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  return address == MAP_FAILED ? nullptr : address;
#endif
}

void Unmap([[maybe_unused]] const void* address, [[maybe_unused]] size_t length) {
#ifndef _WIN32
  ::munmap(const_cast<void*>(address), length);
#endif
}

namespace {

// sin and cos of r, |r| <= pi/4, by their Taylor series to the term below double precision.
double SinSeries(double r) {
  const double r2 = r * r;
  double sum = 0.0;
  for (int n = 21; n >= 3; n -= 2) sum = (sum + 1.0) * -r2 / (n * (n - 1));
  return r * (1.0 + sum);
}

double CosSeries(double r) {
  const double r2 = r * r;
  double sum = 0.0;
  for (int n = 22; n >= 2; n -= 2) sum = (sum + 1.0) * -r2 / (n * (n - 1));
  return 1.0 + sum;
}

// x - k * pi/2 for the nearest k, with pi/2 in three parts so that the products of a float's k
// are exact (the first two parts have their low bits zero); the quadrant k mod 4 in quadrant.
double ReduceQuarterTurns(float x, int& quadrant) {
  constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
  constexpr double kHalfPiMiddle = 6.07710050630396597660e-11;
  constexpr double kHalfPiLow = 2.02226624879595063154e-21;
  const double k = std::nearbyint(static_cast<double>(x) * 0.63661977236758134308);
  quadrant = static_cast<int>(static_cast<long long>(k) & 3);
  return ((static_cast<double>(x) - k * kHalfPiHigh) - k * kHalfPiMiddle) - k * kHalfPiLow;
}

}  // namespace

float PortableSinF(float x) {
  if (!std::isfinite(x) || std::fabs(x) > 1.0e6f) return std::sin(x);
  int quadrant = 0;
  const double r = ReduceQuarterTurns(x, quadrant);
  const double values[4] = {SinSeries(r), CosSeries(r), -SinSeries(r), -CosSeries(r)};
  return static_cast<float>(values[quadrant]);
}

float PortableCosF(float x) {
  if (!std::isfinite(x) || std::fabs(x) > 1.0e6f) return std::cos(x);
  int quadrant = 0;
  const double r = ReduceQuarterTurns(x, quadrant);
  const double values[4] = {CosSeries(r), -SinSeries(r), -CosSeries(r), SinSeries(r)};
  return static_cast<float>(values[quadrant]);
}

}  // namespace trackloom::platform
