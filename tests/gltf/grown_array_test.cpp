// The large arrays of the glTF writer share one region: whatever order they grow, move and go in,
// each keeps its values, and the region is used again once every array is gone.
#include "gltf/grown_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace trackloom::gltf {
namespace {

TEST(GrownArray, LargeArraysKeepTheirValuesHoweverTheyGrowAndGo) {
  if (!kLargeRegion) GTEST_SKIP() << "large arrays have no region of their own in this build";
  constexpr uint32_t kValues = 100'000;  // 400 KB each: in the region
  auto first = std::make_unique<GrownArray<uint32_t>>();
  auto second = std::make_unique<GrownArray<uint32_t>>();
  std::vector<uint32_t, RegionAllocator<uint32_t>> scratch;
  // Interleaved, so that each in turn is the block taken last or one below it.
  const uint32_t* start = nullptr;  // the first block taken: the region's start
  for (uint32_t i = 0; i < kValues; ++i) {
    first->push_back(i);
    if (start == nullptr && IsLargeBlock(first->data())) start = first->data();
    second->push_back(~i);
    scratch.push_back(i * 3);
  }
  ASSERT_TRUE(IsLargeBlock(first->data()));
  ASSERT_TRUE(IsLargeBlock(scratch.data()));
  // The array below the others goes first; the one taken last grows where it lies.
  first.reset();
  const uint32_t* before = second->data();
  second->resizeUnset(second->size());
  EXPECT_EQ(second->data(), before);
  for (uint32_t i = 0; i < kValues; ++i) {
    ASSERT_EQ((*second)[i], ~i) << i;
    ASSERT_EQ(scratch[i], i * 3) << i;
  }
  // A copy is an array of its own.
  GrownArray<uint32_t> copy = *second;
  second.reset();
  EXPECT_EQ(copy.size(), kValues);
  EXPECT_EQ(copy[kValues - 1], ~(kValues - 1));
  scratch = decltype(scratch)();
  copy = GrownArray<uint32_t>();
  // Every block is back: a new array starts where the first block was taken.
  GrownArray<uint32_t> again;
  again.resizeUnset(kValues);
  EXPECT_EQ(again.data(), start);
}

TEST(GrownArray, SmallArraysStayOnTheHeap) {
  GrownArray<uint8_t> small;
  for (int i = 0; i < 100; ++i) small.push_back(static_cast<uint8_t>(i));
  EXPECT_FALSE(IsLargeBlock(small.data()));
  EXPECT_EQ(small[99], 99);
}

}  // namespace
}  // namespace trackloom::gltf
