// The converter prints its numbers through its own "%f" formatter and its own handling of simple
// printf formats, and collects its text in its own buffer; all must give exactly what C's printf
// and stdio give.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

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

// Values where a formatter that is not exact goes wrong: ties half-way between two millionths
// (odd multiples of 1/128, the only ones a double holds exactly), the edges of the range formatted
// without to_chars (2^43 above, 2^-80 below, where the shift runs out of 128 bits), subnormals,
// halves of a millionth that a double cannot hold, and the coordinate range's ends. Each case is
// checked with its negation and both neighbouring doubles.
TEST(FormatFixed, MatchesPrintfOnHardCases) {
  std::vector<double> cases = {0.0000005,
                               0.0000015,
                               0.0000025,
                               0.0000045,
                               0.9999995,
                               1.0000005,
                               999999.9999995,
                               2147.4836475,
                               2147.483647,
                               2147.483648,
                               4294.967295,
                               0.000001,
                               0.1,
                               0.7,
                               1e-6 / 3,
                               123.4567885,
                               std::ldexp(1.0, 43),
                               std::ldexp(1.0, 42),
                               std::ldexp(1.0, 44),
                               std::ldexp(1.0, 45),
                               std::ldexp(1.0, 46),
                               std::ldexp(1.0, 53),
                               std::ldexp(1.0, 43) - 0.5,
                               std::ldexp(1.0, 43) - 0.0009765625,
                               std::ldexp(1.0, -20),
                               std::ldexp(1.0, -21),
                               std::ldexp(1.0, -60),
                               std::ldexp(1.0, -79),
                               std::ldexp(1.0, -80),
                               std::ldexp(1.0, -81),
                               std::ldexp(1.0, -82),
                               std::ldexp(1.0, -1022),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::ldexp(1.0, -1030),
                               static_cast<double>(INT32_MAX) / 1000000.0,
                               static_cast<double>(INT32_MIN) / 1000000.0,
                               static_cast<double>(static_cast<float>(INT32_MAX) / 1000000.0f),
                               static_cast<double>(static_cast<float>(INT32_MIN) / 1000000.0f),
                               static_cast<double>(16777217.0f / 1000000.0f),
                               static_cast<double>(0.0000005f),
                               static_cast<double>(1e-7f)};
  for (int j = 0; j < 64; ++j) cases.push_back((2 * j + 1) / 128.0);
  for (const double tie : {1.0 / 128, 3.0 / 128, 5.0 / 128, 255.0 / 128}) {
    for (const double whole : {1.0, 2.0, 999.0, 1e6, 4294967296.0, 8589934591.0}) {
      cases.push_back(whole + tie);
    }
  }
  for (const double value : cases) {
    for (const double signedValue : {value, -value}) {
      const double around[3] = {std::nextafter(signedValue, -INFINITY), signedValue,
                                std::nextafter(signedValue, INFINITY)};
      for (const double near : around) EXPECT_EQ(Ours(near), Printf(near)) << Printf(near);
    }
  }
}

// Every coordinate within about a unit of the origin, where most of a track's numbers lie, both as
// a double divided by 1,000,000 and as a float divided in single precision.
TEST(FormatFixed, MatchesPrintfOnEveryCoordinateNearZero) {
  for (int32_t coordinate = -(1 << 20); coordinate <= (1 << 20); ++coordinate) {
    const double asDouble = coordinate / 1000000.0;
    const float asFloat = static_cast<float>(coordinate) / 1000000.0f;
    ASSERT_EQ(Ours(asDouble), Printf(asDouble)) << coordinate;
    ASSERT_EQ(Ours(asFloat), Printf(asFloat)) << coordinate;
  }
}

// Random doubles of every magnitude the formatter handles itself, 2^-83 to 2^44, with random
// significands (float-sized and full) and signs.
TEST(FormatFixed, MatchesPrintfOnRandomValuesOfTheExactRange) {
  std::mt19937_64 random(43);
  for (int i = 0; i < 1000000; ++i) {
    const uint64_t bits = random();
    const uint64_t exponent = 1023 - 83 + (bits >> 40) % (83 + 44);
    uint64_t significand = random() & ((uint64_t{1} << 52) - 1);
    if ((bits & 1) != 0) significand &= ~((uint64_t{1} << 29) - 1);  // a float's significand
    const double value =
        std::bit_cast<double>((bits & (uint64_t{1} << 63)) | exponent << 52 | significand);
    ASSERT_EQ(Ours(value), Printf(value)) << value;
  }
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

TEST(FormatInteger, MatchesPrintfOnEdgeAndRandomValues) {
  // Every digit count and its edges (10^k - 1, 10^k, 10^k + 1) of both signs, the type limits,
  // and a sweep of random values of every magnitude.
  std::vector<int64_t> values = {0, INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX, UINT_MAX};
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (const int64_t near : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 1}) {
      values.insert(values.end(), {near, -near});
    }
  }
  std::mt19937_64 random(3);
  for (int i = 0; i < 300000; ++i) {
    values.push_back(static_cast<int64_t>(random()) >> (random() % 64));
  }
  for (const int64_t value : values) {
    char ours[24];
    char theirs[24];
    std::snprintf(theirs, sizeof theirs, "%lld", static_cast<long long>(value));
    ASSERT_EQ(std::string(ours, FormatInteger(ours, value)), theirs);
    const auto asUnsigned = static_cast<uint64_t>(value);
    std::snprintf(theirs, sizeof theirs, "%llu", static_cast<unsigned long long>(asUnsigned));
    ASSERT_EQ(std::string(ours, FormatUnsigned(ours, asUnsigned)), theirs);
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

// The buffered writers against the same text through stdio: pieces of every kind, several times
// the buffer's size, two files written in turn, and a file appended to keeps what it held.
TEST(OutputFile, BufferedTextIsWhatStdioWrites) {
  support::ScratchDirectory scratch;
  support::WriteFile("appended.obj", {'#', ' ', 'o', 'l', 'd', '\n'});
  OutputHealth health;
  std::string expected = "# old\n";
  std::string other;
  char line[512];
  const auto add = [](std::string& text, const char* piece, int length) {
    text.append(piece, static_cast<size_t>(length));
  };
  std::vector<uint8_t> large(70000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  {
    OutputFile file(health, "appended.obj", OutputFile::Mode::Append);
    OutputFile second(health, "second.obj", OutputFile::Mode::Create);
    std::mt19937 random(7);
    for (int i = 0; i < 40000; ++i) {
      const int a = static_cast<int>(random() % 2000000000u) - 1000000000;
      const int b = i % 60 == 1 ? INT_MIN : static_cast<int>(random() % 100000);
      const double x = static_cast<int32_t>(random()) / 1000000.0;
      switch (i % 6) {
        case 0:
          file.vertex(x, -x, x * 3);
          add(expected, line, std::snprintf(line, sizeof line, "v %f %f %f \n", x, -x, x * 3));
          break;
        case 1:
          file.line(a, b);
          add(expected, line, std::snprintf(line, sizeof line, "l %d %d \n", a, b));
          break;
        case 2:
          file.face(std::array{a, a + 1, a + 2, a + 3}, std::array{b, b - 1, b - 2, b - 3});
          add(expected, line,
              std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d \n", a, b, a + 1, b - 1,
                            a + 2, b - 2, a + 3, b - 3));
          file.normalFace(std::array{b, b + 1, b + 2}, a);
          add(expected, line,
              std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d \n", b, a, b + 1, a, b + 2,
                            a));
          break;
        case 3:
          file.printf("usemtl %d %u %x %s %%\n", a, static_cast<unsigned>(b),
                      static_cast<unsigned>(a), "name");
          add(expected, line,
              std::snprintf(line, sizeof line, "usemtl %d %u %x %s %%\n", a,
                            static_cast<unsigned>(b), static_cast<unsigned>(a), "name"));
          break;
        case 4:
          // A piece larger than the buffer and a small one, as the binary writers send them.
          if (i % 600 == 4) {
            file.write(large);
            expected.append(large.begin(), large.end());
          }
          file.write(std::span<const uint8_t>(large).first(5));
          expected.append(large.begin(), large.begin() + 5);
          break;
        default:
          second.vertex(x, 0.0, -0.0);
          add(other, line, std::snprintf(line, sizeof line, "v %f %f %f \n", x, 0.0, -0.0));
          break;
      }
    }
  }
  EXPECT_EQ(scratch.text("appended.obj"), expected);
  EXPECT_EQ(scratch.text("second.obj"), other);
  EXPECT_FALSE(health.lost);
}

// A file that cannot take its bytes is named once on stderr however often its buffer is sent,
// and marks the run; a file that cannot be created likewise, and swallows what is written to it.
TEST(OutputFile, FailuresAreReportedOncePerFile) {
  support::ScratchDirectory scratch;
  OutputHealth health;
  testing::internal::CaptureStderr();
  {
    OutputFile full(health, "/dev/full", OutputFile::Mode::Create);
    for (int i = 0; i < 100000; ++i) full.vertex(i, i, i);
    OutputFile missing(health, "no/such/folder.obj", OutputFile::Mode::Append);
    missing.text("text\n");
    missing.vertex(1, 2, 3);
    EXPECT_TRUE(full.failed());
    EXPECT_TRUE(missing.failed());
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "trackloom: cannot write /dev/full: " + std::string(std::strerror(ENOSPC)) +
                        "\ntrackloom: cannot create no/such/folder.obj: " + std::strerror(ENOENT) +
                        "\n");
  EXPECT_TRUE(health.lost);
}

}  // namespace
}  // namespace trackloom
