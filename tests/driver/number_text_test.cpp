// The converter prints its numbers through its own "%f" formatter and its own handling of simple
// printf formats; both must give exactly what C's printf gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/text_output.h"
#include "support/road_builder.h"

namespace trackloom {
namespace {

std::string Ours(double value) {
  char text[kFixedTextMax];
  return std::string(text, FormatFixed(text, value));
}

std::string Printf(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

TEST(FormatFixed, MatchesPrintfOnEdgeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.5,
                          0.0000005,
                          0.0000015,
                          0.0000025,
                          -0.0000005,
                          1e-7,
                          2147.483648,
                          -2147.483648,
                          1.0 / 3.0,
                          123456.7890125,
                          8796093022207.9999995,
                          8796093022208.0,
                          1e15,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          inf,
                          -inf,
                          std::nan(""),
                          -std::nan(""),
                          static_cast<double>(0.12f) + 0.12,
                          static_cast<double>(-1234567.0f / 1000000.0f)};
  for (double value : cases) EXPECT_EQ(Ours(value), Printf(value)) << Printf(value);
}

TEST(FormatFixed, MatchesPrintfOnCoordinatesAndRandomBits) {
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 200000; ++i) {
    const auto coordinate = static_cast<int32_t>(random());
    const double asDouble = coordinate / 1000000.0;
    const float asFloat = static_cast<float>(coordinate) / 1000000.0f;
    ASSERT_EQ(Ours(asDouble), Printf(asDouble));
    ASSERT_EQ(Ours(asFloat), Printf(asFloat));
    uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    ASSERT_EQ(Ours(any), Printf(any)) << bits;
  }
}

TEST(OutputFile, SimpleFormatsWriteWhatPrintfWrites) {
  support::ScratchDirectory scratch;
  OutputHealth health;
  const char* format = "v %f %f %f \n%d %u %x %s %% f %d/%d \n";
  {
    OutputFile file(health, "ours.txt", OutputFile::Mode::Create);
    file.printf(format, -0.0, 1e-7, 2147.483648, -2147483647 - 1, 4294967295u, 0xBEEFu, "name", 12,
                -3);
    file.vertex(-1.5, 0.0000005, 1e9);
  }
  char expected[512];
  const int n = std::snprintf(expected, sizeof expected, format, -0.0, 1e-7, 2147.483648,
                              -2147483647 - 1, 4294967295u, 0xBEEFu, "name", 12, -3);
  std::string text(expected, static_cast<size_t>(n));
  std::snprintf(expected, sizeof expected, "v %f %f %f \n", -1.5, 0.0000005, 1e9);
  text += expected;
  EXPECT_EQ(scratch.text("ours.txt"), text);
  EXPECT_FALSE(health.lost);
}

}  // namespace
}  // namespace trackloom
