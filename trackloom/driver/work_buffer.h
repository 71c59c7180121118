// The driver's work storage: one 4 MiB buffer per reader's scratch record (the road record, the
// object record and the track block being converted), allocated once and zeroed by the output
// reset.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace trackloom {

class WorkBuffer {
 public:
  static constexpr size_t kSize = 4 * 1024 * 1024;

  // Allocates the zeroed buffer; false when memory is short (nothing is thrown).
  bool allocate() {
    if (!data_) data_.reset(new (std::nothrow) std::byte[kSize]());
    return data_ != nullptr;
  }
  bool allocated() const { return data_ != nullptr; }

  void clear() {
    if (data_) std::memset(data_.get(), 0, kSize);
  }

  // The scratch record held at the start of the buffer. A byte array creates implicit-lifetime
  // objects, so a trivial record can live in it; a step run without the driver (as in the tests)
  // gets its buffer on first use.
  template <class Record>
  Record& record() {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);
    static_assert(sizeof(Record) <= kSize && alignof(Record) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (!data_) data_.reset(new std::byte[kSize]());
    return *std::launder(reinterpret_cast<Record*>(data_.get()));
  }

 private:
  std::unique_ptr<std::byte[]> data_;
};

// The three work buffers the driver owns for the whole run.
struct WorkBuffers {
  WorkBuffer road;    // the current road record
  WorkBuffer object;  // the current object record
  WorkBuffer block;   // the current track block

  bool allocate() { return road.allocate() && object.allocate() && block.allocate(); }
  void clear() {
    road.clear();
    object.clear();
    block.clear();
  }
};

}  // namespace trackloom
