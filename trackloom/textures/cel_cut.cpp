#include "textures/cel_cut.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/run.h"
#include "core/source_files.h"
#include "core/warning.h"
#include "textures/texture_files.h"

namespace trackloom {

namespace {

constexpr uint64_t kPacketHeaderBytes = 20;
constexpr uint32_t kTrackCelHeadWords = 70;  // words searched for "PDAT" after a track cel's "CCB "
constexpr uint32_t kPlutWordsAfterTag = 18;  // the rest of a 76-byte "PLUT" chunk
constexpr uint64_t kOfstChunkBytes = 24;

// The packet file of a run, read big-endian, with its name for warnings.
struct PacketSource {
  const FileBytes& file;
  ByteReader reader;
  std::string name;

  std::span<const uint8_t> range(uint64_t from, uint64_t to) const {
    return reader.data().subspan(from, to - from);
  }
};

std::optional<PacketSource> OpenPacket(Run& run) {
  const FileBytes* bytes = PacketFileBytes(run);
  if (bytes == nullptr) return std::nullopt;
  return PacketSource{*bytes, ByteReader(*bytes, true), run.PacketFileName};
}

std::optional<uint32_t> RequireWord(const PacketSource& packet, uint64_t offset, const char* what) {
  std::optional<uint32_t> word = packet.reader.wordAt(offset);
  if (!word) WarnAt(packet.name, offset, "%s", what);
  return word;
}

// The end of the cel at `start`: its first word, then every word up to the next "CCB ", the end
// of the data or `limit` words.
uint64_t CelRunEnd(const ByteReader& data, uint64_t start, uint64_t limit) {
  uint64_t end = start + 4;
  for (uint64_t copied = 0; copied < limit && data.fits(end, 4) && !data.tagAt(end, "CCB ");
       ++copied) {
    end += 4;
  }
  return end;
}

// The next "CCB " on the 4-byte grid from `position` on; none before the end of the data.
std::optional<uint64_t> NextCel(const ByteReader& data, uint64_t position) {
  for (; data.fits(position, 4); position += 4) {
    if (data.tagAt(position, "CCB ")) return position;
  }
  return std::nullopt;
}

// Copies the cel at `start` up to the next "CCB " or the end of the file into a file of its own.
void CopyCelRun(Run& run, const PacketSource& packet, uint64_t start, const std::string& path) {
  if (!packet.reader.fits(start, 4)) {
    WarnAt(packet.name, start, "cel outside the file");
    return;
  }
  WriteTextureFile(run, path, packet.file,
                   packet.range(start, CelRunEnd(packet.reader, start, UINT64_MAX)));
}

}  // namespace

std::optional<PacketHeader> ReadPacketHeader(Run& run) {
  std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return std::nullopt;
  ByteReader& reader = packet->reader;
  if (!reader.fits(0, kPacketHeaderBytes)) {
    WarnAt(packet->name, reader.size(), "packet header cut short");
    return std::nullopt;
  }
  PacketHeader header;
  header.word0 = reader.be32();
  header.word1 = reader.be32();
  header.sceneryCelDirectory = reader.be32();
  header.objectCelTable = reader.be32();
  header.modelBlock = reader.be32();
  return header;
}

void CutObjectCel(Run& run, uint16_t n) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  const std::optional<uint32_t> table = RequireWord(*packet, 12, "packet header cut short");
  if (!table) return;
  const std::optional<uint32_t> celOffset = RequireWord(
      *packet, uint64_t{*table} + 8 + 16 * uint64_t{n}, "object cel entry outside the file");
  if (!celOffset) return;
  CopyCelRun(run, *packet, uint64_t{*table} + *celOffset,
             NumberedPath("ThreeDOObjTextures/Tex", n));
}

void CutSceneryCel(Run& run, int32_t n) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  const std::optional<uint32_t> directory = RequireWord(*packet, 8, "packet header cut short");
  if (!directory) return;
  const uint64_t base = *directory;
  const std::optional<uint32_t> firstGroup =
      RequireWord(*packet, base + 8, "scenery cel directory outside the file");
  if (!firstGroup) return;
  uint64_t group = base;
  if (n >= 1) {
    const std::optional<uint32_t> entry =
        RequireWord(*packet, base + 8 + 4 * uint64_t(n), "scenery cel entry outside the file");
    if (!entry) return;
    // An empty entry falls back on the group of entry 0.
    group = base + (*entry != 0 ? *entry : *firstGroup);
  }
  const std::optional<uint32_t> celOffset =
      RequireWord(*packet, group + 8, "scenery cel group outside the file");
  if (!celOffset) return;
  CopyCelRun(run, *packet, group + *celOffset, NumberedPath("ThreeDOSceneryTextures/Tex", n));
}

void CutAllPacketCels(Run& run) {
  const std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  const ByteReader& data = packet->reader;
  int64_t number = 0;
  for (std::optional<uint64_t> cel = NextCel(data, 0); cel; cel = NextCel(data, *cel)) {
    const uint64_t position = *cel;
    const uint64_t end = CelRunEnd(data, position, kCelLimit);
    WriteTextureFile(run, NumberedPath("Textures3DO/Tex", number++), packet->file,
                     packet->range(position, end));
    // A cel cut at the limit leaves its remaining words to the walk like any other data.
    cel = end;
  }
}

void CutTrackCels(Run& run) {
  const ByteReader data(run.TrackFile, true);
  const std::string& name = run.TrackName;
  int64_t number = 0;
  for (std::optional<uint64_t> next = NextCel(data, 0); next; next = NextCel(data, *next)) {
    const uint64_t position = *next;
    // What a cel file holds lies in one piece in the track: the "OFST" chunk before the cel when
    // there is one, the control block, the PDAT chunk and the PLUT chunk.
    uint64_t celStart = position;
    if (position >= kOfstChunkBytes && data.tagAt(position - kOfstChunkBytes, "OFST")) {
      celStart = position - kOfstChunkBytes;
    }
    // The control block up to and including the "PDAT" chunk header.
    uint64_t at = position + 4;
    std::optional<uint32_t> pdatSize;
    for (uint32_t copied = 0; copied < kTrackCelHeadWords && data.fits(at, 4); ++copied) {
      const bool pdat = data.tagAt(at, "PDAT");
      at += 4;
      if (!pdat) continue;
      pdatSize = data.wordAt(at);
      if (pdatSize) at += 4;
      break;
    }
    uint64_t celEnd = at;
    if (!pdatSize) {
      WarnAt(name, position, "track cel without a complete PDAT chunk header");
    } else {
      const uint64_t wanted = *pdatSize >= 8 ? (uint64_t{*pdatSize} - 8) / 4 : 0;
      const uint64_t available = (data.size() - at) / 4;
      if (wanted > available) WarnAt(name, at, "PDAT payload cut short by the end of the file");
      at += 4 * std::min(wanted, available);
      celEnd = at;
      if (data.tagAt(at, "PLUT")) {
        const uint64_t plutWords =
            std::min<uint64_t>(kPlutWordsAfterTag, (data.size() - at) / 4 - 1);
        if (plutWords < kPlutWordsAfterTag) WarnAt(name, at, "PLUT chunk cut short");
        at += 4 + 4 * plutWords;
        celEnd = at;
      } else if (data.fits(at, 4) && !data.tagAt(at, "CCB ")) {
        // Any other word after the payload is dropped; a "CCB " there opens the next cel, which
        // would otherwise be lost.
        at += 4;
      }
    }
    WriteTextureFile(run, NumberedPath("TRDKcels3DO/TRKD", number++), run.TrackFile,
                     data.data().subspan(celStart, celEnd - celStart));
    next = at;
  }
}

void BuildModelCel(Run& run, uint64_t tailBase, int32_t t, bool secondSet) {
  std::optional<PacketSource> packet = OpenPacket(run);
  if (!packet) return;
  ByteReader& reader = packet->reader;
  const int64_t entryAt = static_cast<int64_t>(tailBase) + 16 + 8 * int64_t{t} + 4;
  if (entryAt < 0) {
    WarnAt(packet->name, tailBase + 16, "model texture number outside the directory");
    return;
  }
  const std::optional<uint32_t> recordOffset =
      RequireWord(*packet, static_cast<uint64_t>(entryAt), "model texture entry outside the file");
  if (!recordOffset) return;
  const uint64_t record = tailBase + *recordOffset;
  constexpr uint64_t kRecordHeaderBytes = 16;
  if (!reader.fits(record, kRecordHeaderBytes)) {
    WarnAt(packet->name, record, "model texture record outside the file");
    return;
  }
  reader.seek(record + 2);
  const uint16_t size = reader.be16();
  const uint16_t width = reader.be16();
  const uint16_t height = reader.be16();
  // The size counts the record's 16-byte header; a smaller one leaves no pixel data.
  const uint64_t pixelBytes =
      size >= kRecordHeaderBytes ? 4 * ((uint64_t{size} - kRecordHeaderBytes) / 4) : 0;
  const uint64_t pixels = record + kRecordHeaderBytes;
  const uint64_t colours = pixels + pixelBytes + 16;
  constexpr uint64_t kColourBytes = 64;
  if (!reader.fits(pixels, pixelBytes) || !reader.fits(colours, kColourBytes)) {
    WarnAt(packet->name, record, "model texture record reaches past the end of the file");
    return;
  }

  std::vector<uint8_t>& cel = BuildBuffer(run);
  cel.reserve(88 + pixelBytes + 12 + kColourBytes);
  ByteWriter writer(cel);
  writer.tag("CCB ");
  writer.be32(80);
  writer.be32(0);
  writer.be32(0x00400000);  // only the preamble-in-block flag: an unpacked cel
  writer.zeros(48);
  writer.be32(0x34D34924);  // six bits per pixel, palette-coded
  writer.be32(0);
  writer.be32(width);
  writer.be32(height);
  writer.tag("PDAT");
  writer.be32(size >= kRecordHeaderBytes ? uint32_t{size} - kRecordHeaderBytes + 8 : 8);
  writer.bytes(packet->range(pixels, pixels + pixelBytes));
  writer.tag("PLUT");
  writer.be32(76);
  writer.be32(32);
  writer.bytes(packet->range(colours, colours + kColourBytes));

  const std::string path = secondSet
                               ? NumberedPath("ThreeDO3DobjTextures/2/Tex", 10 * int64_t{t} + 1110)
                               : NumberedPath("ThreeDO3DobjTextures/Tex", t);
  WriteBuiltFile(run, path, cel);
}

}  // namespace trackloom
