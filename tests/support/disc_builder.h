// Synthetic 3DO disc images: the disc label in block 0, the directories (one block or several) and
// the files with their copies, as cooked 2,048-byte blocks or raw 2,352-byte Mode 1 sectors, with
// knobs for crafted and damaged layouts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace support {

// One entry of a directory: a file with its bytes, or a directory with its entries in disc order.
struct DiscNode {
  std::string name;  // stored as given, up to 32 bytes (a name of 32 keeps no terminating zero)
  bool directory = false;
  std::vector<uint8_t> bytes;
  std::vector<DiscNode> children;
  std::string type;     // four characters; empty: "*dir" for a directory, zeros for a file
  uint32_t copies = 1;  // copies of the data (or the directory's blocks) written to the disc

  // Crafting: the block stored as the first copy instead of the real one (the data still lies
  // at the real copies, so later copies remain good); a directory entry that names the blocks of
  // the directory at this path ("" for the root) instead of its own.
  std::optional<uint32_t> firstCopyBlock;
  std::optional<std::string> sameBlocksAs;
};

DiscNode DiscFile(const std::string& name, std::vector<uint8_t> bytes, uint32_t copies = 1);
DiscNode DiscFolder(const std::string& name, std::vector<DiscNode> children);

struct DiscRecipe {
  std::string volumeName = "CD-ROM";
  std::vector<DiscNode> root;
  uint32_t rootCopies = 1;
  // Entries put in one directory block at most; 0: as many as fit.
  size_t entriesPerBlock = 0;
};

// A built disc: the cooked image and where things went.
struct BuiltDisc {
  std::vector<uint8_t> image;                    // cooked: block k at k x 2048
  std::map<std::string, uint32_t> blockOf;       // path ("" the root) -> its first block
  std::map<std::string, uint32_t> blockCountOf;  // path -> its blocks (directories)
  std::map<std::string, size_t> entryOffset;     // path -> offset of its entry in the image
};

// Lays out block 0 (label), the directories from block 1 on in depth-first order, each
// directory's copies after it, then the files in depth-first order, each file's copies one after
// another.
BuiltDisc BuildDisc(const DiscRecipe& recipe);

// The same blocks as raw Mode 1 sectors: sync, address (block + 150 as minute, second, frame in
// BCD), mode 1, the data, and zeros in place of the error detection and correction.
std::vector<uint8_t> RawSectors(const std::vector<uint8_t>& cooked);

// A file's bytes of a recognisable pattern.
std::vector<uint8_t> PatternBytes(size_t count, uint8_t seed);

}  // namespace support
