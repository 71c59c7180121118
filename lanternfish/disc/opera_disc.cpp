#include "disc/opera_disc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// A raw sector: 12 sync bytes, 3 address bytes, the mode byte, then the data block.
constexpr uint8_t kSectorSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr uint32_t kRawDataOffset = 16;
constexpr uint32_t kRawModeOffset = 15;

// Label fields (block 0).
constexpr size_t kLabelBytes = 132;
constexpr uint32_t kLabelCommentary = 8;
constexpr uint32_t kLabelVolumeName = 40;
constexpr uint32_t kLabelTextBytes = 32;
constexpr uint32_t kLabelUniqueId = 72;
constexpr uint32_t kLabelBlockSize = 76;
constexpr uint32_t kLabelBlockCount = 80;
constexpr uint32_t kLabelRootBlockCount = 88;
constexpr uint32_t kLabelRootLastCopy = 96;
constexpr uint32_t kLabelRootCopies = 100;
constexpr uint32_t kLabelCopySlots = 8;

// Directory block header and entry fields.
constexpr uint32_t kHeaderNext = 0;
constexpr uint32_t kHeaderFirstFree = 12;
constexpr uint32_t kHeaderFirstEntry = 16;
constexpr uint32_t kHeaderBytes = 20;
constexpr uint32_t kEntryType = 8;
constexpr uint32_t kEntryByteCount = 16;
constexpr uint32_t kEntryBlockCount = 20;
constexpr uint32_t kEntryName = 32;
constexpr uint32_t kEntryNameBytes = 32;
constexpr uint32_t kEntryLastCopy = 64;
constexpr uint32_t kEntryCopies = 68;

constexpr uint32_t kNoBlock = 0xFFFFFFFF;
constexpr uint32_t kKindMask = 0xFF;
constexpr uint32_t kKindDirectory = 7;
constexpr uint32_t kLastInDirectory = 0x80000000;
constexpr uint32_t kLastInBlock = 0x40000000;

// Real discs nest a handful of folders; a deeper tree is damage or a trap, and its paths would
// outgrow what file systems accept.
constexpr int kMaxDepth = 64;
// Each directory block is read once and holds at most 28 entries, so a crafted image could still
// describe millions of entries; the listing stops at this many.
constexpr size_t kMaxEntries = size_t{1} << 20;

bool HasRawSync(const ByteSource& image) {
  uint8_t head[kRawDataOffset];
  return image.size() >= kRawDataOffset && image.read(0, head) &&
         std::memcmp(head, kSectorSync, sizeof kSectorSync) == 0;
}

uint64_t DataOffset(DiscLayout layout, uint64_t block) {
  return layout == DiscLayout::Raw ? block * kRawSectorSize + kRawDataOffset
                                   : block * kDiscBlockSize;
}

// The whole data blocks the image file holds.
uint64_t BlocksIn(DiscLayout layout, uint64_t size) {
  if (layout == DiscLayout::Cooked) return size / kDiscBlockSize;
  const uint64_t whole = size / kRawSectorSize;
  // A last sector cut after its data (its error correction missing) still holds a block.
  return whole + (size % kRawSectorSize >= kRawDataOffset + kDiscBlockSize ? 1 : 0);
}

// Reads block 0 and tells the layout: raw sectors start with the sync pattern; any other image is
// taken as cooked. A raw image of another mode (Mode 2) is no 3DO disc.
bool ReadLabelBlock(const ByteSource& image, DiscLayout& layout,
                    std::array<uint8_t, kLabelBytes>& label) {
  layout = DiscLayout::Cooked;
  if (HasRawSync(image)) {
    uint8_t mode = 0;
    if (!image.read(kRawModeOffset, {&mode, 1}) || mode != 1) return false;
    layout = DiscLayout::Raw;
  }
  return image.read(DataOffset(layout, 0), label);
}

bool LabelValid(std::span<const uint8_t> label) {
  const ByteReader reader(label);
  static constexpr uint8_t kLabelStart[7] = {1, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 1};
  return label.size() >= kLabelBytes && std::memcmp(label.data(), kLabelStart, 7) == 0 &&
         reader.be32At(kLabelBlockSize) == kDiscBlockSize;
}

// Text of a zero-padded field: up to the first zero, every byte outside printable ASCII shown as
// '?', so that listings and messages never carry control characters.
std::string PrintableText(std::span<const uint8_t> field) {
  std::string text;
  for (const uint8_t byte : field) {
    if (byte == 0) break;
    text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
  return text;
}

// A name that is one plain component of a path on every system: no separators ('/', '\', and
// ':' that makes "C:x" a drive path on Windows), no control or non-ASCII bytes, never empty and
// never only dots ("." and ".." would climb out of the folder).
std::string SafeName(std::string_view stored) {
  std::string name;
  for (const char c : stored) {
    const auto byte = static_cast<uint8_t>(c);
    const bool unsafe = byte < 0x20 || byte >= 0x7F || c == '/' || c == '\\' || c == ':';
    name += unsafe ? '_' : c;
  }
  if (name.find_first_not_of('.') == std::string::npos) {
    std::replace(name.begin(), name.end(), '.', '_');
    if (name.empty()) name = "_";
  }
  return name;
}

// Names compare without case: the disc's own lookups ignore it, and so do the file systems of
// Windows and macOS that the files may be extracted to.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// "name~K.ext": the number goes before the extension, so the file keeps its kind for programs
// that go by extension.
std::string Suffixed(const std::string& name, unsigned number) {
  const size_t dot = name.rfind('.');
  const std::string mark = "~" + std::to_string(number);
  if (dot == std::string::npos || dot == 0) return name + mark;
  return name.substr(0, dot) + mark + name.substr(dot);
}

// A file's bytes in a raw image: block k of the extent sits at (first + k) x 2352 + 16. Runs of
// whole sectors are read at once and their data parts copied out.
class RawExtent final : public ByteSource {
 public:
  RawExtent(std::shared_ptr<const ByteSource> image, uint64_t firstBlock, uint64_t length)
      : image_(std::move(image)), firstBlock_(firstBlock), length_(length) {}

  uint64_t size() const override { return length_; }

  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset > length_ || out.size() > length_ - offset) return false;
    constexpr uint64_t kSectorsPerRead = 64;
    std::vector<uint8_t> sectors;
    size_t done = 0;
    while (done < out.size()) {
      const uint64_t at = offset + done;
      const uint64_t block = firstBlock_ + at / kDiscBlockSize;
      const auto within = static_cast<size_t>(at % kDiscBlockSize);
      const size_t wanted = out.size() - done;
      const uint64_t spanned = std::min<uint64_t>(
          (within + wanted + kDiscBlockSize - 1) / kDiscBlockSize, kSectorsPerRead);
      if (spanned == 1) {
        const size_t piece = std::min<size_t>(wanted, kDiscBlockSize - within);
        if (!image_->read(DataOffset(DiscLayout::Raw, block) + within, out.subspan(done, piece)))
          return false;
        done += piece;
        continue;
      }
      // From the first sector's data to the last sector's data's end: the last sector of the
      // image may lack its error correction bytes.
      sectors.resize(static_cast<size_t>((spanned - 1) * kRawSectorSize + kDiscBlockSize));
      if (!image_->read(DataOffset(DiscLayout::Raw, block), sectors)) return false;
      for (uint64_t k = 0; k < spanned && done < out.size(); ++k) {
        const size_t from = k == 0 ? within : 0;
        const size_t piece = std::min<size_t>(out.size() - done, kDiscBlockSize - from);
        std::memcpy(out.data() + done, sectors.data() + k * kRawSectorSize + from, piece);
        done += piece;
      }
    }
    return true;
  }

 private:
  std::shared_ptr<const ByteSource> image_;
  uint64_t firstBlock_;
  uint64_t length_;
};

}  // namespace

struct DiscImage::Impl {
  std::shared_ptr<const ByteSource> image;
  DiscLayout layout = DiscLayout::Cooked;
  uint64_t blocks = 0;
  DiscLabel label;
  std::vector<DiscEntry> entries;
  std::vector<std::string> problems;
  bool damaged = false;
  bool entryLimitReported = false;
  std::unordered_map<std::string, size_t> byFoldedPath;
  // Every directory block read so far: a block reached again means a directory that contains
  // itself or an ancestor, or two entries sharing blocks.
  std::unordered_set<uint64_t> directoryBlocks;

  // The data bytes from the start of block on to the end of the image.
  uint64_t bytesFrom(uint64_t block) const {
    if (block >= blocks) {
      // A cooked image may end inside a block; that block's bytes are still there.
      const uint64_t size = image->size();
      if (layout == DiscLayout::Cooked && block * kDiscBlockSize < size)
        return size - block * kDiscBlockSize;
      return 0;
    }
    if (layout == DiscLayout::Cooked) return image->size() - block * kDiscBlockSize;
    return (blocks - block) * kDiscBlockSize;
  }

  void problem(const std::string& path, const std::string& reason, uint64_t block,
               bool damage = true) {
    problems.push_back((path.empty() ? std::string("/") : path) + ": " + reason + " (block " +
                       std::to_string(block) + ")");
    if (damage) damaged = true;
  }

  DiscEntry entryAt(ByteReader entry, const std::string& folder, int parent);
  void chooseCopy(DiscEntry& entry, ByteReader copies);
  void readDirectory(const std::string& path, int self, uint32_t firstBlock, uint32_t blockCount,
                     int depth);
};

// The entry's fields; its name made safe and unique in its folder by the caller.
DiscEntry DiscImage::Impl::entryAt(ByteReader entry, const std::string& folder, int parent) {
  DiscEntry result;
  result.flags = entry.be32At(0);
  result.directory = (result.flags & kKindMask) == kKindDirectory;
  const std::span<const uint8_t> type = entry.sub(kEntryType, 4);
  if (std::any_of(type.begin(), type.end(), [](uint8_t b) { return b != 0; })) {
    for (size_t i = 0; i < 4; ++i) {
      result.type[i] = type[i] >= 0x20 && type[i] < 0x7F ? static_cast<char>(type[i]) : '?';
    }
  }
  result.byteCount = entry.be32At(kEntryByteCount);
  result.blockCount = entry.be32At(kEntryBlockCount);
  result.copies = entry.be32At(kEntryLastCopy) + 1;
  result.parent = parent;
  const std::span<const uint8_t> stored = entry.sub(kEntryName, kEntryNameBytes);
  const auto end = std::find(stored.begin(), stored.end(), uint8_t{0});
  const std::string raw(stored.begin(), end);
  result.name = PrintableText(stored);
  result.path = (folder.empty() ? "" : folder + "/") + SafeName(raw);
  chooseCopy(result, entry.range(kEntryCopies, uint64_t{result.copies} * 4));
  return result;
}

// The first copy that lies wholly inside the image; failing that, the first that starts inside
// it (read as far as the image goes); failing that, none: the entry is listed but not read.
void DiscImage::Impl::chooseCopy(DiscEntry& entry, ByteReader copies) {
  const uint32_t count = entry.copies;
  auto whole = [&](uint32_t block) {
    if (entry.directory) return block < blocks && entry.blockCount <= blocks - block;
    return entry.byteCount <= bytesFrom(block);
  };
  auto starts = [&](uint32_t block) {
    return entry.directory ? block < blocks : entry.byteCount == 0 || bytesFrom(block) > 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (whole(copies.be32At(uint64_t{i} * 4))) {
      entry.block = copies.be32At(uint64_t{i} * 4);
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (starts(copies.be32At(uint64_t{i} * 4))) {
      entry.block = copies.be32At(uint64_t{i} * 4);
      problem(entry.path, "runs past the end of the image, read as far as it goes", entry.block);
      return;
    }
  }
  entry.block = copies.be32At(0);
  entry.readable = false;
  problem(entry.path, "lies outside the image, not read", entry.block);
}

void DiscImage::Impl::readDirectory(const std::string& path, int self, uint32_t firstBlock,
                                    uint32_t blockCount, int depth) {
  std::unordered_set<std::string> taken;  // folded names of this folder
  std::vector<uint8_t> data(kDiscBlockSize);
  uint32_t index = 0;
  for (;;) {
    const uint64_t block = uint64_t{firstBlock} + index;
    if (index >= blockCount) {
      problem(path,
              "directory block " + std::to_string(index) + " named past its " +
                  std::to_string(blockCount) + " blocks",
              block);
      return;
    }
    if (block >= blocks) {
      problem(path, "directory block outside the image", block);
      return;
    }
    if (!directoryBlocks.insert(block).second) {
      problem(path, "directory block reached twice (a cycle), not followed", block);
      return;
    }
    if (!image->read(DataOffset(layout, block), data)) {
      problem(path, "directory block cannot be read", block);
      return;
    }
    const ByteReader reader(data);
    const uint32_t next = reader.be32At(kHeaderNext);
    uint32_t firstFree = reader.be32At(kHeaderFirstFree);
    const uint32_t firstEntry = reader.be32At(kHeaderFirstEntry);
    if (firstFree > kDiscBlockSize) {
      problem(path, "directory block's entries end past the block", block);
      firstFree = kDiscBlockSize;
    }
    if (firstEntry < kHeaderBytes) {
      problem(path, "directory block's entries start inside its header", block);
      firstFree = 0;  // none of its entries can be trusted
    }
    bool lastOfDirectory = false;
    uint64_t at = firstEntry;
    while (at + kEntryCopies <= firstFree) {
      const uint64_t length = kEntryCopies + (uint64_t{reader.be32At(at + kEntryLastCopy)} + 1) * 4;
      if (length > firstFree - at) {
        problem(path, "an entry runs past the end of its directory block", block);
        break;
      }
      if (entries.size() >= kMaxEntries) {
        if (!entryLimitReported)
          problem(path, "more entries than a disc can hold, listing ends", block);
        entryLimitReported = true;
        return;
      }
      const ByteReader fields = reader.range(at, length);
      DiscEntry entry = entryAt(fields, path, self);
      // A second entry of the same name gets a numbered name rather than replacing the first.
      const size_t slash = entry.path.rfind('/');
      const std::string folder = slash == std::string::npos ? "" : entry.path.substr(0, slash + 1);
      const std::string name = entry.path.substr(folder.size());
      std::string unique = name;
      for (unsigned number = 2; taken.count(Folded(unique)) != 0; ++number) {
        unique = Suffixed(name, number);
      }
      taken.insert(Folded(unique));
      if (unique != name) {
        entry.path = folder + unique;
        problem(entry.path, "renamed: a second entry named \"" + entry.name + "\" in this folder",
                entry.block, false);
      }
      const auto position = static_cast<int>(entries.size());
      byFoldedPath.emplace(Folded(entry.path), entries.size());
      entries.push_back(entry);
      if (entry.directory && entry.readable) {
        if (depth >= kMaxDepth) {
          problem(entry.path,
                  "folders nested deeper than " + std::to_string(kMaxDepth) + ", not followed",
                  entry.block);
        } else {
          readDirectory(entry.path, position, entry.block, entry.blockCount, depth + 1);
        }
      }
      at += length;
      const uint32_t flags = fields.be32At(0);
      if ((flags & kLastInDirectory) != 0) {
        lastOfDirectory = true;
        break;
      }
      if ((flags & kLastInBlock) != 0) break;
    }
    if (lastOfDirectory || next == kNoBlock) return;
    index = next;
  }
}

DiscImage::DiscImage() : impl_(std::make_unique<Impl>()) {}
DiscImage::~DiscImage() = default;

bool DiscImage::Sniff(const ByteSource& image) {
  DiscLayout layout = DiscLayout::Cooked;
  std::array<uint8_t, kLabelBytes> label{};
  return ReadLabelBlock(image, layout, label) && LabelValid(label);
}

std::unique_ptr<DiscImage> DiscImage::Open(std::shared_ptr<const ByteSource> image) {
  Result<std::unique_ptr<DiscImage>> disc = Read(std::move(image));
  return disc ? std::move(*disc) : nullptr;
}

Result<std::unique_ptr<DiscImage>> DiscImage::Read(std::shared_ptr<const ByteSource> image) {
  DiscLayout layout = DiscLayout::Cooked;
  std::array<uint8_t, kLabelBytes> labelBytes{};
  if (!image || !ReadLabelBlock(*image, layout, labelBytes) || !LabelValid(labelBytes)) {
    return Fail(kNotDiscImage);
  }

  std::unique_ptr<DiscImage> disc(new DiscImage());
  Impl& impl = *disc->impl_;
  impl.image = std::move(image);
  impl.layout = layout;
  impl.blocks = BlocksIn(layout, impl.image->size());

  const ByteReader label(labelBytes);
  impl.label.commentary = PrintableText(label.sub(kLabelCommentary, kLabelTextBytes));
  impl.label.volumeName = PrintableText(label.sub(kLabelVolumeName, kLabelTextBytes));
  impl.label.uniqueId = label.be32At(kLabelUniqueId);
  impl.label.blockCount = label.be32At(kLabelBlockCount);
  impl.label.flags = labelBytes[7];

  // The root directory: the first copy that lies wholly inside the image, else the first that
  // starts inside it. Without one the file is no disc image we can read.
  const uint32_t rootBlocks = label.be32At(kLabelRootBlockCount);
  const uint32_t copies = std::min(label.be32At(kLabelRootLastCopy), kLabelCopySlots - 1) + 1;
  uint32_t root = kNoBlock;
  for (uint32_t i = 0; i < copies && root == kNoBlock; ++i) {
    const uint32_t block = label.be32At(kLabelRootCopies + i * 4);
    if (block < impl.blocks && rootBlocks <= impl.blocks - block) root = block;
  }
  for (uint32_t i = 0; i < copies && root == kNoBlock; ++i) {
    const uint32_t block = label.be32At(kLabelRootCopies + i * 4);
    if (block < impl.blocks) root = block;
  }
  if (root == kNoBlock || rootBlocks == 0) return Fail(kDiscWithoutRoot);
  impl.readDirectory("", -1, root, rootBlocks, 1);
  return disc;
}

DiscLayout DiscImage::layout() const {
  return impl_->layout;
}
const DiscLabel& DiscImage::label() const {
  return impl_->label;
}
uint64_t DiscImage::imageBlocks() const {
  return impl_->blocks;
}
const std::vector<DiscEntry>& DiscImage::entries() const {
  return impl_->entries;
}
const std::vector<std::string>& DiscImage::problems() const {
  return impl_->problems;
}
bool DiscImage::damaged() const {
  return impl_->damaged;
}

const DiscEntry* DiscImage::find(std::string_view path) const {
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  const auto found = impl_->byFoldedPath.find(Folded(path));
  return found == impl_->byFoldedPath.end() ? nullptr : &impl_->entries[found->second];
}

std::unique_ptr<ByteSource> DiscImage::openFile(const DiscEntry& entry) const {
  if (entry.directory || !entry.readable) return nullptr;
  const uint64_t length = std::min<uint64_t>(entry.byteCount, impl_->bytesFrom(entry.block));
  if (impl_->layout == DiscLayout::Raw) {
    return std::make_unique<RawExtent>(impl_->image, entry.block, length);
  }
  return SliceSource(impl_->image, uint64_t{entry.block} * kDiscBlockSize, length);
}

}  // namespace lanternfish
