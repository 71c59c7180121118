/*
 * Tests opening files as byte sources and copying a byte range from a source into a file.
 * OpenFileSource returns either a source whose size matches the file or a Result holding a reason
 * string. CopyRangeToFile writes the range or fails with a description, leaving any earlier file
 * at the target as it was and no other file behind. Sources come from real files, memory, and a
 * FaultySource that ends early or fails at a set point.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/byte_source.h"
#include "io/copy_range.h"
#include "support/faulty_source.h"
#include "support/scratch.h"

namespace lanternfish {
namespace {

namespace fs = std::filesystem;

// Byte i is i × 7 + 3, wrapping at 256, so any offset error shows in the copied bytes.
std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(OpenFileSource, GivesTheBytesOrWhyNot) {
  support::FixtureFolder folder;
  const std::string file = folder.write("a.bin", Counting(10));
  const Result<std::unique_ptr<ByteSource>> opened = OpenFileSource(file);
  ASSERT_TRUE(opened) << opened.reason();
  EXPECT_EQ((*opened)->size(), 10u);

  // Each bad path must be refused with its own reason string.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {folder.file("missing"), "no such file"},
      {file + "/below", "no such file"},  // a file where a folder should be
      {folder.path().string(), "is a directory"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    const Result<std::unique_ptr<ByteSource>> refused = OpenFileSource(c.path);
    ASSERT_FALSE(refused) << c.path;
    EXPECT_EQ(refused.reason(), c.reason) << c.path;
  }
  if (geteuid() != 0) {  // root reads whatever the mode says
    // With no permissions the open must fail for access, not for a missing file.
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(OpenFileSource(file).reason(), "permission denied");
  }
}

TEST(CopyRange, CopiesTheRangeOrLeavesNoFile) {
  const std::vector<uint8_t> bytes = Counting(3 << 20);  // more than one block
  const std::shared_ptr<const ByteSource> memory = MemorySource(bytes);
  // Both faulty sources hold 1000 bytes; the copies ask for 5000, so one runs out and the other
  // fails at offset 1000.
  const support::FaultySource shrunk(Counting(1000), 5000, support::FaultySource::Fault::EndsEarly);
  const support::FaultySource failing(Counting(1000), 5000,
                                      support::FaultySource::Fault::ReadError);
  const struct {
    const char* name;
    const ByteSource& source;
    uint64_t offset;
    uint64_t length;
    std::string reason;  // empty: copied
  } cases[] = {
      {"whole", *memory, 0, bytes.size(), ""},
      {"inner range", *memory, 10, (2 << 20) + 5, ""},
      {"nothing", *memory, 7, 0, ""},
      {"past the source's end", *memory, bytes.size() - 50, 100, "cut short: 50 of 100 bytes"},
      {"offset past the end", *memory, bytes.size() + 1, 4, "cut short: 0 of 4 bytes"},
      {"source ends early", shrunk, 0, 5000, "cut short: 1000 of 5000 bytes"},
      {"read error", failing, 0, 5000, "Input/output error at offset 1000"},
  };
  // A fresh folder per case, so a leftover from one case cannot count against another.
  for (const auto& c : cases) {
    support::FixtureFolder folder;
    const std::string target = folder.file("out.bin");
    // An earlier output under the name stays as it was when the copy fails.
    ASSERT_TRUE(support::WriteFile(target, {1, 2, 3}));
    const Result<void> copied = CopyRangeToFile(c.source, c.offset, c.length, target);
    if (c.reason.empty()) {
      ASSERT_TRUE(copied) << c.name << ": " << copied.reason();
      // All success cases read from memory, so the expected bytes are that range of bytes.
      const auto from = bytes.begin() + static_cast<ptrdiff_t>(c.offset);
      EXPECT_EQ(support::ReadFile(target),
                std::vector<uint8_t>(from, from + static_cast<ptrdiff_t>(c.length)))
          << c.name;
    } else {
      ASSERT_FALSE(copied) << c.name;
      // The description gives bytes received against bytes asked: 50 of 100 past the end, 0 of 4
      // with the offset past it.
      EXPECT_EQ(copied.failure().describe(), c.reason) << c.name;
      EXPECT_EQ(support::ReadFile(target), (std::vector<uint8_t>{1, 2, 3})) << c.name;
    }
    // Nothing but the target is left in the folder: no temporary file survives.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << c.name;
  }
}

TEST(CopyRange, AFileShortenedAfterItOpenedIsCutShort) {
  support::FixtureFolder folder;
  const std::string file = folder.write("in.bin", Counting(5000));
  Result<std::unique_ptr<ByteSource>> opened = OpenFileSource(file);
  ASSERT_TRUE(opened);
  // The file shrinks after opening, so the copy meets the end after 1000 of the 5000 bytes asked.
  fs::resize_file(file, 1000);
  const std::string target = folder.file("out.bin");
  const Result<void> copied = CopyRangeToFile(**opened, 0, 5000, target);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.reason(), "cut short: 1000 of 5000 bytes");
  // With no earlier file at the target, a failed copy leaves nothing there.
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace lanternfish
