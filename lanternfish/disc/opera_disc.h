// 3DO disc images (the Opera file system): the disc label in block 0, the directory tree and each
// file's bytes, read from cooked (2,048-byte blocks) or raw (2,352-byte Mode 1 sectors) images
// told apart by content. Only the label and the directories are read when a disc opens; a file's
// bytes are read on demand through the ByteSource it is given as.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.h"

namespace lanternfish {

constexpr uint32_t kDiscBlockSize = 2048;
constexpr uint32_t kRawSectorSize = 2352;

// Why a file is no disc image that can be read.
inline constexpr const char* kNotDiscImage = "not a 3DO disc image";
inline constexpr const char* kDiscWithoutRoot =
    "a 3DO disc label without a readable root directory";

enum class DiscLayout { Cooked, Raw };

struct DiscLabel {
  std::string volumeName;  // printable, as stored (e.g. "CD-ROM")
  std::string commentary;  // printable, as stored
  uint32_t uniqueId = 0;
  uint32_t blockCount = 0;  // the label's own count
  uint8_t flags = 0;
};

struct DiscEntry {
  bool directory = false;
  std::string name;    // the name as stored, made printable (for messages and listings)
  std::string path;    // the entry's safe path inside the disc, '/'-separated, no leading '/':
                       // the name used on the command line (IMAGE//path) and for extraction
  uint32_t flags = 0;  // the entry's flags word
  char type[5] = {};   // the four-character type, '\0'-terminated ("" when all zero bytes)
  uint32_t byteCount = 0;
  uint32_t blockCount = 0;
  uint32_t block = 0;   // the first block of the copy that is read
  uint32_t copies = 0;  // the number of copies the entry lists
  int parent = -1;      // index of the enclosing directory's entry, -1 for the root's children
  // False when no copy starts inside the image: the entry is listed but nothing of it is read
  // (a directory's contents, a file's bytes).
  bool readable = true;
};

class DiscImage {
 public:
  // Reads the label and the whole directory tree of the image. Null when the source is not a
  // 3DO disc image (no label, or no root directory inside the image). Damage found on the way
  // (blocks outside the image, cycles, entries running past their block, renamed entries) is
  // recorded in problems() and never stops the reading of the rest.
  static std::unique_ptr<DiscImage> Open(std::shared_ptr<const ByteSource> image);
  // The same, with why the source is no disc image we can read: kNotDiscImage (no label) or
  // kDiscWithoutRoot (a label whose root directory lies outside the image).
  static Result<std::unique_ptr<DiscImage>> Read(std::shared_ptr<const ByteSource> image);
  // Recognises a disc image by its label alone (cheap).
  static bool Sniff(const ByteSource& image);

  DiscLayout layout() const;
  const DiscLabel& label() const;
  // The number of data blocks the image file holds.
  uint64_t imageBlocks() const;
  // Every entry, in the disc's order, each directory before its contents.
  const std::vector<DiscEntry>& entries() const;
  // What could not be read, or was renamed: "path: reason (block N)".
  const std::vector<std::string>& problems() const;
  // True when some entry or directory block could not be read (renamed entries alone are no
  // damage: everything was read).
  bool damaged() const;
  // The entry at a safe path ("Art/logo.cel"); null when none.
  const DiscEntry* find(std::string_view path) const;
  // A file entry's bytes (byteCount bytes, cut short where the image ends).
  std::unique_ptr<ByteSource> openFile(const DiscEntry& entry) const;

  ~DiscImage();

 private:
  DiscImage();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct DiscExtractSummary {
  std::string folder;
  size_t filesWritten = 0;
  size_t directoriesMade = 0;
  std::vector<std::string> failures;  // "path: reason"
};

// Writes every directory and file of the disc under folder (created when missing), each file
// through the atomic writer; never writes outside folder.
DiscExtractSummary ExtractDisc(const DiscImage& disc, const std::string& folder);

}  // namespace lanternfish
