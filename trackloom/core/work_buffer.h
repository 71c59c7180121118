// The run's work storage: one 4 MiB buffer per reader's scratch record (the road record, the
// object record and the track block being converted), allocated before the command line is looked
// at and zeroed by the output reset.
#pragma once

#include <cstddef>
#include <cstdlib>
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
    // calloc hands out fresh zero pages, so the 4 MiB cost nothing until a record touches them.
    if (!data_) data_.reset(static_cast<std::byte*>(std::calloc(kSize, 1)));
    return data_ != nullptr;
  }
  bool allocated() const { return data_ != nullptr; }

  // Only the bytes of the records handed out can have been written; the rest are still zero.
  void clear() {
    if (data_) std::memset(data_.get(), 0, used_);
  }

  // The scratch record held at the start of the buffer. A byte array creates implicit-lifetime
  // objects, so a trivial record can live in it; a step run on its own (as in the tests)
  // gets its buffer on first use.
  template <class Record>
  Record& record() {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);
    static_assert(sizeof(Record) <= kSize && alignof(Record) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (!data_ && !allocate()) throw std::bad_alloc();
    if (used_ < sizeof(Record)) used_ = sizeof(Record);
    return *std::launder(reinterpret_cast<Record*>(data_.get()));
  }

 private:
  struct FreeBytes {
    void operator()(std::byte* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<std::byte[], FreeBytes> data_;
  size_t used_ = 0;  // bytes of the largest record handed out
};

// The three work buffers the run owns from start to end.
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
