#include "gltf/grown_array.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <mutex>

namespace trackloom::gltf {

#if defined(__linux__) && !defined(TRACKLOOM_ADDRESS_SANITIZER)
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Address space only: untouched pages cost nothing.
constexpr size_t kRegionBytes = size_t{1} << 30;
constexpr size_t kBlockAlignment = 64;

// One stack of blocks, of which only the top one grows or is taken back on its own; the whole
// region is used again from its start once no block is held.
struct Region {
  std::mutex mutex;
  bool reserved = false;
  char* base = nullptr;  // null when the address space could not be had
  size_t top = 0;        // bytes in use from base
  char* last = nullptr;  // the block taken last, while it is held
  size_t held = 0;       // blocks taken and not given back

  bool Reserve() {
    if (reserved) return base != nullptr;
    reserved = true;
    void* room = mmap(nullptr, kRegionBytes + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    // Starting on a 2 MiB boundary lets every 2 MiB of the region be one page.
    const auto address = reinterpret_cast<uintptr_t>(room);
    base = reinterpret_cast<char*>((address + kHugePage - 1) / kHugePage * kHugePage);
    madvise(base, kRegionBytes, MADV_HUGEPAGE);
    return true;
  }
};

Region& TheRegion() {
  static Region region;
  return region;
}

size_t Rounded(size_t bytes) {
  return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

}  // namespace

void* TakeLargeBlock(size_t bytes) {
  Region& region = TheRegion();
  const std::lock_guard lock(region.mutex);
  if (!region.Reserve() || bytes > kRegionBytes - region.top) return nullptr;
  char* block = region.base + region.top;
  region.top += Rounded(bytes);
  region.last = block;
  ++region.held;
  return block;
}

bool GrowLargeBlock(void* block, size_t bytes) {
  Region& region = TheRegion();
  const std::lock_guard lock(region.mutex);
  if (block == nullptr || block != region.last) return false;
  const auto start = static_cast<size_t>(region.last - region.base);
  if (bytes > kRegionBytes - start) return false;
  region.top = start + Rounded(bytes);
  return true;
}

void GiveLargeBlock(void* block) {
  Region& region = TheRegion();
  const std::lock_guard lock(region.mutex);
  if (block == nullptr || region.held == 0) return;
  if (block == region.last) {
    region.top = static_cast<size_t>(region.last - region.base);
    region.last = nullptr;
  }
  if (--region.held == 0) {
    region.top = 0;
    region.last = nullptr;
  }
}

bool IsLargeBlock(const void* block) {
  Region& region = TheRegion();
  const std::lock_guard lock(region.mutex);
  const auto* byte = static_cast<const char*>(block);
  return region.base != nullptr && byte >= region.base && byte < region.base + kRegionBytes;
}

#else

bool IsLargeBlock(const void*) {
  return false;
}
void* TakeLargeBlock(size_t) {
  return nullptr;
}
bool GrowLargeBlock(void*, size_t) {
  return false;
}
void GiveLargeBlock(void*) {}

#endif

}  // namespace trackloom::gltf
