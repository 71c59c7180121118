/*
 * Lays out a tree of DiscNode entries as a cooked disc image and records where each path landed.
 * Two passes only assign blocks, advancing cursor_ from block 1: first the directories
 * depth-first, then the files depth-first. build then sizes the image, writes the label into block
 * 0, and walks laid_ to write each directory's blocks and copy each file's bytes into every copy.
 * laid_, keyed by node, and directories_, keyed by path, let an entry that borrows another
 * directory's blocks find them.
 */
#include "support/disc_builder.h"

#include <algorithm>
#include <cstring>

#include "support/bytes.h"

namespace support {

namespace {

constexpr size_t kBlock = 2048;
constexpr size_t kHeader = 20;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kLastInDirectory = 0x80000000;
constexpr uint32_t kLastInBlock = 0x40000000;

size_t EntryBytes(const DiscNode& node) {
  // 68 fixed bytes plus one 4-byte block number per copy, so a node with 3 copies takes 80 bytes.
  return 68 + 4 * size_t{node.copies};
}

// Placement of one node: copyBlocks holds the first block of each copy, and firstBlock is the
// first of those.
struct Laid {
  std::string path;
  uint32_t firstBlock = 0;
  uint32_t blockCount = 0;
  std::vector<uint32_t> copyBlocks;
  // For a directory: its entries, block by block.
  std::vector<std::vector<const DiscNode*>> blocks;
};

class Layout {
 public:
  explicit Layout(const DiscRecipe& recipe) : recipe_(recipe) {
    // The recipe's root entries are wrapped in a directory node, so the root goes through the same
    // layout as any folder.
    root_.directory = true;
    root_.children = recipe.root;
    root_.copies = recipe.rootCopies;
  }

  BuiltDisc build() {
    layDirectory(root_, "");
    layFiles(root_, "");
    // Both layout passes must finish first, because cursor_ then holds the total block count,
    // which sizes the zero-filled image.
    built_.image.assign(size_t{cursor_} * kBlock, 0);
    writeLabel();
    for (const auto& [node, laid] : laid_) {
      // Borrowing directories own no blocks and are skipped. A file's bytes are copied to every
      // copy, and the tail of its last block stays zero.
      if (node->directory && !node->sameBlocksAs) writeDirectory(laid);
      if (!node->directory) {
        for (const uint32_t block : laid.copyBlocks) {
          std::copy(node->bytes.begin(), node->bytes.end(),
                    built_.image.begin() + static_cast<ptrdiff_t>(block * kBlock));
        }
      }
    }
    return std::move(built_);
  }

 private:
  static std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }

  void layDirectory(const DiscNode& dir, const std::string& path) {
    Laid laid;
    laid.path = path;
    if (!dir.sameBlocksAs) {
      laid.blocks.emplace_back();
      size_t used = kHeader;
      for (const DiscNode& child : dir.children) {
        // A new block starts when the entry would pass 2048 bytes or the per-block limit is
        // reached, but never while the current block is still empty.
        const bool full =
            used + EntryBytes(child) > kBlock ||
            (recipe_.entriesPerBlock != 0 && laid.blocks.back().size() >= recipe_.entriesPerBlock);
        if (full && !laid.blocks.back().empty()) {
          laid.blocks.emplace_back();
          used = kHeader;
        }
        laid.blocks.back().push_back(&child);
        used += EntryBytes(child);
      }
      laid.blockCount = static_cast<uint32_t>(laid.blocks.size());
      // Zero copies still lays out one. Each copy follows the previous one, so 2 blocks with 2
      // copies from cursor 5 occupy 5–6 and 7–8.
      for (uint32_t copy = 0; copy < std::max<uint32_t>(dir.copies, 1); ++copy) {
        laid.copyBlocks.push_back(cursor_);
        cursor_ += laid.blockCount;
      }
      laid.firstBlock = laid.copyBlocks[0];
      built_.blockOf[path] = laid.firstBlock;
      built_.blockCountOf[path] = laid.blockCount;
      directories_[path] = &dir;
    }
    // A borrowing directory is still recorded, with an empty placement, so its node can be found;
    // its children are never laid out.
    laid_[&dir] = laid;
    if (dir.sameBlocksAs) return;
    for (const DiscNode& child : dir.children) {
      if (child.directory) layDirectory(child, Join(path, child.name));
    }
  }

  void layFiles(const DiscNode& dir, const std::string& path) {
    if (dir.sameBlocksAs) return;
    for (const DiscNode& child : dir.children) {
      const std::string childPath = Join(path, child.name);
      if (child.directory) {
        layFiles(child, childPath);
        continue;
      }
      Laid laid;
      laid.path = childPath;
      // Block counts round up. An empty file takes zero blocks, so all its copies share the
      // current cursor value.
      laid.blockCount = static_cast<uint32_t>((child.bytes.size() + kBlock - 1) / kBlock);
      for (uint32_t copy = 0; copy < std::max<uint32_t>(child.copies, 1); ++copy) {
        laid.copyBlocks.push_back(cursor_);
        cursor_ += laid.blockCount;
      }
      laid.firstBlock = laid.copyBlocks[0];
      built_.blockOf[childPath] = laid.firstBlock;
      laid_[&child] = laid;
    }
  }

  // The blocks an entry names: its own, or for a directory entry that borrows another's blocks,
  // that directory's.
  const Laid& blocksOf(const DiscNode& node) const {
    // The root is registered under "", so sameBlocksAs "" names the root's blocks; a path that was
    // never laid out makes at throw std::out_of_range.
    if (node.sameBlocksAs) return laid_.at(directories_.at(*node.sameBlocksAs));
    return laid_.at(&node);
  }

  void writeLabel() {
    std::vector<uint8_t>& image = built_.image;
    const Laid& root = laid_.at(&root_);
    image[0] = 1;
    std::fill(image.begin() + 1, image.begin() + 6, 0x5A);
    image[6] = 1;
    const char commentary[] = "synthetic disc";
    std::memcpy(image.data() + 8, commentary, sizeof commentary - 1);
    std::memcpy(image.data() + 40, recipe_.volumeName.data(),
                std::min<size_t>(recipe_.volumeName.size(), 32));
    // The label's numbers are big-endian: block size at 76 and 92, total block count at 80, and
    // root directory block count at 88.
    Put32(image, 72, 0x1234, true);
    Put32(image, 76, static_cast<uint32_t>(kBlock), true);
    Put32(image, 80, cursor_, true);
    Put32(image, 84, 0x4000, true);
    Put32(image, 88, root.blockCount, true);
    Put32(image, 92, static_cast<uint32_t>(kBlock), true);
    // At most eight root copies are listed; offset 96 holds the listed count less one, and the
    // block numbers follow from offset 100.
    const auto copies = static_cast<uint32_t>(std::min<size_t>(root.copyBlocks.size(), 8));
    Put32(image, 96, copies - 1, true);
    for (uint32_t i = 0; i < copies; ++i) Put32(image, 100 + 4 * i, root.copyBlocks[i], true);
  }

  void writeDirectory(const Laid& dir) {
    std::vector<uint8_t>& image = built_.image;
    for (size_t copy = 0; copy < dir.copyBlocks.size(); ++copy) {
      for (size_t i = 0; i < dir.blocks.size(); ++i) {
        // Each directory block starts with a 20-byte header. It holds the next block's index at 0
        // and the previous one's at 4 (indices within the directory, kNone at the ends), the used
        // bytes at 12 and the header size at 16.
        const size_t start = (dir.copyBlocks[copy] + i) * kBlock;
        const auto count = static_cast<uint32_t>(dir.blocks.size());
        Put32(image, start, i + 1 < count ? static_cast<uint32_t>(i + 1) : kNone, true);
        Put32(image, start + 4, i > 0 ? static_cast<uint32_t>(i - 1) : kNone, true);
        size_t at = start + kHeader;
        for (size_t k = 0; k < dir.blocks[i].size(); ++k) {
          const DiscNode& node = *dir.blocks[i][k];
          const bool lastInBlock = k + 1 == dir.blocks[i].size();
          // The last entry of the last block carries both flags; the last entry of an earlier
          // block carries only kLastInBlock.
          const bool last = lastInBlock && i + 1 == dir.blocks.size();
          writeEntry(node, at, (last ? kLastInDirectory : 0) | (lastInBlock ? kLastInBlock : 0));
          // Offsets are recorded from the first copy only.
          if (copy == 0) built_.entryOffset[Join(dir.path, node.name)] = at;
          at += EntryBytes(node);
        }
        // Used bytes are counted from the block start, header included; one 80-byte entry gives
        // 100.
        Put32(image, start + 12, static_cast<uint32_t>(at - start), true);
        Put32(image, start + 16, kHeader, true);
      }
    }
  }

  void writeEntry(const DiscNode& node, size_t at, uint32_t lastFlags) {
    std::vector<uint8_t>& image = built_.image;
    const Laid& blocks = blocksOf(node);
    // The type value (7 for a directory, 2 for a file) shares its word with the last-entry flags
    // in the top bits.
    Put32(image, at, (node.directory ? 7u : 2u) | lastFlags, true);
    // Ids count up from 0x101 across all directories and copies, so the same entry written in two
    // copies gets two different ids.
    Put32(image, at + 4, ++uniqueId_, true);
    const std::string type = node.type.empty() && node.directory ? "*dir" : node.type;
    std::memcpy(image.data() + at + 8, type.data(), std::min<size_t>(type.size(), 4));
    Put32(image, at + 12, static_cast<uint32_t>(kBlock), true);
    // Directories report whole blocks and files their exact length; a borrowing entry reports the
    // size of the directory it borrows.
    const auto byteCount = node.directory ? blocks.blockCount * static_cast<uint32_t>(kBlock)
                                          : static_cast<uint32_t>(node.bytes.size());
    Put32(image, at + 16, byteCount, true);
    Put32(image, at + 20, blocks.blockCount, true);
    std::memcpy(image.data() + at + 32, node.name.data(), std::min<size_t>(node.name.size(), 32));
    // The entry stores copies less one, then one block number per copy. firstCopyBlock replaces
    // only the first, and any copy beyond those laid out stores 0.
    Put32(image, at + 64, node.copies - 1, true);
    for (uint32_t copy = 0; copy < node.copies; ++copy) {
      uint32_t block = copy < blocks.copyBlocks.size() ? blocks.copyBlocks[copy] : 0;
      if (copy == 0 && node.firstCopyBlock) block = *node.firstCopyBlock;
      Put32(image, at + 68 + 4 * copy, block, true);
    }
  }

  const DiscRecipe& recipe_;
  DiscNode root_;
  BuiltDisc built_;
  uint32_t cursor_ = 1;  // block 0 is the label's
  uint32_t uniqueId_ = 0x100;
  // Keys are node addresses inside root_'s copied tree, which stays in place for the Layout's
  // lifetime.
  std::map<const DiscNode*, Laid> laid_;
  std::map<std::string, const DiscNode*> directories_;
};

uint8_t Bcd(uint32_t value) {
  // Two-digit BCD: 42 becomes 0x42.
  return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

}  // namespace

DiscNode DiscFile(const std::string& name, std::vector<uint8_t> bytes, uint32_t copies) {
  DiscNode node;
  node.name = name;
  node.bytes = std::move(bytes);
  node.copies = copies;
  return node;
}

DiscNode DiscFolder(const std::string& name, std::vector<DiscNode> children) {
  DiscNode node;
  node.name = name;
  node.directory = true;
  node.children = std::move(children);
  return node;
}

BuiltDisc BuildDisc(const DiscRecipe& recipe) {
  return Layout(recipe).build();
}

std::vector<uint8_t> RawSectors(const std::vector<uint8_t>& cooked) {
  static constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  // Each cooked block becomes one 2352-byte sector, and a partial last block is padded with zeros.
  const size_t blocks = (cooked.size() + kBlock - 1) / kBlock;
  std::vector<uint8_t> raw(blocks * 2352, 0);
  for (size_t k = 0; k < blocks; ++k) {
    uint8_t* sector = raw.data() + k * 2352;
    std::memcpy(sector, kSync, sizeof kSync);
    // The address is k + 150: block 0 is 00:02:00, and block 76 gives 226, which is 00:03:01.
    const auto address = static_cast<uint32_t>(k + 150);
    sector[12] = Bcd(address / (75 * 60));
    sector[13] = Bcd(address / 75 % 60);
    sector[14] = Bcd(address % 75);
    sector[15] = 1;
    // Copies whatever remains, at most 2048 bytes, for the last block.
    const size_t count = std::min(kBlock, cooked.size() - k * kBlock);
    std::memcpy(sector + 16, cooked.data() + k * kBlock, count);
  }
  return raw;
}

std::vector<uint8_t> PatternBytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> out(count);
  // Adding i/251 makes bytes 256 apart differ by 1 or 2, so the pattern does not repeat every 256
  // bytes.
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(seed + i * 31 + i / 251);
  return out;
}

}  // namespace support
