#include "core/warning.h"

#include <cstdarg>
#include <cstdio>

namespace trackloom {

void WarnAt(const std::string& file, uint64_t offset, const char* format, ...) {
  char what[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  // One write, so that the line is never split by other output.
  std::fprintf(stderr, "trackloom: %s: offset %llu: %s\n", file.c_str(),
               static_cast<unsigned long long>(offset), what);
}

}  // namespace trackloom
