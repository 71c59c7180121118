// An array of plain values that grows in place where it can. A model's corner lists grow to
// megabytes one corner at a time: a vector would copy them at every doubling into fresh memory,
// each new page costing a fault. Here a small array grows by realloc and a large one takes its
// room from one region of address space shared by every large array (on Linux), which the kernel
// backs with 2 MiB pages where it can: all the models of a track then cost a few page faults
// instead of one for every 4 KiB. The array taken last grows where it lies, without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRACKLOOM_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TRACKLOOM_ADDRESS_SANITIZER 1
#endif

namespace trackloom::gltf {

// Whether large arrays have a region of their own: on Linux, and not under the address sanitizer,
// which then watches every array as heap memory.
#if defined(__linux__) && !defined(TRACKLOOM_ADDRESS_SANITIZER)
inline constexpr bool kLargeRegion = true;
#else
inline constexpr bool kLargeRegion = false;
#endif

// The region of the large arrays. A block is 64-byte aligned; null when the region is full or
// missing (the caller then uses the ordinary heap).
void* TakeLargeBlock(size_t bytes);
// Lengthens the block taken last to `bytes` where it lies; false for any other block or when the
// region is full.
bool GrowLargeBlock(void* block, size_t bytes);
// Gives a block back; the region is used again from its start once every block is back.
void GiveLargeBlock(void* block);
// True for a block of the region.
bool IsLargeBlock(const void* block);

// From this size on, arrays and vectors take their room from the region of the large arrays.
inline constexpr size_t kLargeBytes = size_t{1} << 14;

// For the vectors of scratch that grow to megabytes: their room comes from the same region.
template <typename T>
struct RegionAllocator {
  using value_type = T;
  RegionAllocator() = default;
  template <typename U>
  RegionAllocator(const RegionAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = count * sizeof(T);
    if (bytes >= kLargeBytes) {
      if (void* block = TakeLargeBlock(bytes)) return static_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* values, size_t) noexcept {
    if (IsLargeBlock(values)) {
      GiveLargeBlock(values);
    } else {
      ::operator delete(values);
    }
  }
  template <typename U>
  bool operator==(const RegionAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
class GrownArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrownArray() = default;
  GrownArray(const GrownArray& other) { *this = other; }
  GrownArray(GrownArray&& other) noexcept { swap(other); }
  GrownArray& operator=(const GrownArray& other) {
    if (this != &other) {
      clear();
      reserve(other.size_);
      if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
      size_ = other.size_;
    }
    return *this;
  }
  GrownArray& operator=(GrownArray&& other) noexcept {
    GrownArray taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~GrownArray() { release(); }

  void push_back(const T& value) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = value;
  }
  void append(const T* values, size_t count) {
    if (count == 0) return;
    reserve(size_ + count);
    std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }
  // Keeps the first `count` values; it never lengthens the array.
  void shrink(size_t count) {
    if (count < size_) size_ = count;
  }
  void clear() { size_ = 0; }
  // Makes the array `count` values long; values it did not hold before are left unset.
  void resizeUnset(size_t count) {
    reserve(count);
    size_ = count;
  }
  void reserve(size_t count) {
    if (count > capacity_) grow(count);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  friend bool operator==(const GrownArray& a, const GrownArray& b) {
    return a.size_ == b.size_ &&
           (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * sizeof(T)) == 0);
  }

 private:
  void swap(GrownArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(large_, other.large_);
  }
  void release() noexcept {
    if (large_) {
      GiveLargeBlock(data_);
    } else {
      std::free(data_);
    }
  }
  void grow(size_t least) {
    size_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
    if (capacity < least) capacity = least;
    if (capacity > SIZE_MAX / 2 / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = capacity * sizeof(T);
    if (large_ && GrowLargeBlock(data_, bytes)) {
      capacity_ = capacity;
      return;
    }
    if (bytes >= kLargeBytes) {
      if (void* block = TakeLargeBlock(bytes)) {
        if (size_ > 0) std::memcpy(block, data_, size_ * sizeof(T));
        release();
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
        large_ = true;
        return;
      }
    }
    if (large_) {
      // The region is full: the array moves to the heap.
      void* moved = std::malloc(bytes);
      if (moved == nullptr) throw std::bad_alloc();
      if (size_ > 0) std::memcpy(moved, data_, size_ * sizeof(T));
      GiveLargeBlock(data_);
      data_ = static_cast<T*>(moved);
      capacity_ = capacity;
      large_ = false;
      return;
    }
    void* grown = std::realloc(data_, bytes);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool large_ = false;  // data_ lies in the region of the large arrays
};

}  // namespace trackloom::gltf
