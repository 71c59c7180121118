// An array of plain values that grows in place where it can. A model's corner lists grow to
// megabytes one corner at a time: a vector would copy them at every doubling into fresh memory,
// each new page costing a fault. Here a small array grows by realloc and a large one has a mapping
// of its own (on Linux), which the kernel extends or moves without copying or touching its pages.
#pragma once

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace trackloom::gltf {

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
  // From this size on an array has a mapping of its own.
  static constexpr size_t kMappedBytes = size_t{1} << 14;

  void swap(GrownArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(mappedBytes_, other.mappedBytes_);
  }
  void release() noexcept {
#if defined(__linux__)
    if (mappedBytes_ != 0) {
      munmap(data_, mappedBytes_);
      return;
    }
#endif
    std::free(data_);
  }
  void grow(size_t least) {
    size_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
    if (capacity < least) capacity = least;
    if (capacity > SIZE_MAX / 2 / sizeof(T)) throw std::bad_alloc();
#if defined(__linux__)
    if (capacity * sizeof(T) >= kMappedBytes) {
      static const auto kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      const size_t bytes = (capacity * sizeof(T) + kPage - 1) / kPage * kPage;
      void* grown = nullptr;
      if (mappedBytes_ != 0) {
        grown = mremap(data_, mappedBytes_, bytes, MREMAP_MAYMOVE);
      } else {
        grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown != MAP_FAILED) {
          if (size_ > 0) std::memcpy(grown, data_, size_ * sizeof(T));
          std::free(data_);
        }
      }
      if (grown == MAP_FAILED) throw std::bad_alloc();
      data_ = static_cast<T*>(grown);
      capacity_ = bytes / sizeof(T);
      mappedBytes_ = bytes;
      return;
    }
#endif
    void* grown = std::realloc(data_, capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t mappedBytes_ = 0;  // the length of the array's own mapping; 0 when it has none
};

}  // namespace trackloom::gltf
