// The few operations whose spelling or result differs between POSIX systems and Windows, so that
// the converter is written once for both: opening an input file for reading its bytes unchanged (a
// Windows descriptor opens in text mode unless told otherwise) and mapping it into memory, the
// stream write that takes no lock (the converter writes each file from one thread), and
// single-precision sine and cosine.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

// Marks a printf-like function so that the compiler checks its calls. MinGW-w64 checks "printf"
// against the Microsoft runtime's conversions, which lack %zu; the program prints through the
// MinGW-w64 printf, which has the GNU ones.
#ifdef _WIN32
#define TRACKLOOM_PRINTF_LIKE(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define TRACKLOOM_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#endif

namespace trackloom::platform {

// A descriptor for reading the file's bytes as stored, not inherited by programs this process
// starts; negative (errno set) when it cannot be opened.
int OpenForReading(const std::string& path);

// The first `length` bytes of the open file mapped read-only, their pages entered at once (one call
// instead of a fault per page: every byte of an input is read); nullptr where the system cannot
// map it. Windows builds read their inputs instead and always get nullptr.
const void* MapForReading(int fd, size_t length);
void Unmap(const void* address, size_t length);

inline size_t WriteUnlocked(const void* bytes, size_t length, std::FILE* file) {
#ifdef _WIN32
  return std::fwrite(bytes, 1, length, file);  // msvcrt.dll has no unlocked write
#else
  return fwrite_unlocked(bytes, 1, length, file);
#endif
}

// Sine and cosine of a single-precision angle in radians, computed in double precision and
// rounded once. The system libraries' single-precision functions round the last bit differently
// from one another (glibc's differ from the exact value on a few thousand of the road's 131,072
// heading and slant angles, the Windows runtimes on others), so the converter uses these on every
// system: its numbers are the same wherever it runs.
float PortableSinF(float x);
float PortableCosF(float x);

inline float SinF(float x) {
  return PortableSinF(x);
}
inline float CosF(float x) {
  return PortableCosF(x);
}

}  // namespace trackloom::platform
