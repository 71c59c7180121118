/*
 * Reads and writes minimal RIFF AVI files. ReadAviVideo checks the RIFF and AVI tags, then
 * WalkChunks recurses through every chunk. It takes width, height and FourCC from the first strf
 * chunk that is large enough, and collects each 00dc and 00db payload as a frame. BuildCinepakAvi
 * works bottom up: it builds the strh, strf, avih, movi and idx1 bodies first. It then wraps them
 * with PutChunk and List, so each size is known when it is written.
 */
#include "support/avi_file.h"

#include "support/bytes.h"

#include <algorithm>
#include <cstring>

namespace support::streams {

namespace {

// Reads four bytes as a little-endian 32-bit value.
uint32_t Le32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

bool IsId(const uint8_t* bytes, const char* id) {
  return std::memcmp(bytes, id, 4) == 0;
}

// Walks the chunks between begin and end (RIFF chunks are padded to even sizes), descending into
// LIST chunks.
void WalkChunks(const std::vector<uint8_t>& file, size_t begin, size_t end, AviVideo& video) {
  size_t at = begin;
  while (at + 8 <= end) {
    const uint8_t* chunk = file.data() + at;
    const size_t size = Le32(chunk + 4);
    // A size running past end is clipped to end, so a truncated chunk still yields its bytes and
    // the walk cannot leave the range.
    const size_t dataEnd = size > end - at - 8 ? end : at + 8 + size;
    // List contents start after the 4-byte list type, at at + 12. A LIST too short to hold its
    // type is passed over.
    if (IsId(chunk, "LIST") && dataEnd >= at + 12) {
      WalkChunks(file, at + 12, dataEnd, video);
    } else if (IsId(chunk, "strf") && size >= 20 && video.compression.empty()) {
      video.width = static_cast<int32_t>(Le32(chunk + 12));
      video.height = static_cast<int32_t>(Le32(chunk + 16));
      video.compression.assign(reinterpret_cast<const char*>(chunk + 24), 4);
    } else if (IsId(chunk, "00dc") || IsId(chunk, "00db")) {
      video.frames.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                file.begin() + static_cast<std::ptrdiff_t>(dataEnd));
    }
    // Skips the pad byte after an odd size. When the size was clipped, this can step one past end,
    // which ends the loop.
    at = dataEnd + (size & 1);
  }
}

// RIFF sizes are little-endian and do not count the pad byte.
void PutChunk(std::vector<uint8_t>& to, const char* id, const std::vector<uint8_t>& data) {
  AppendTag(to, id);
  AppendLe32(to, static_cast<uint32_t>(data.size()));
  to.insert(to.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) to.push_back(0);
}

// A LIST chunk whose body is the type tag followed by the content.
std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> data;
  AppendTag(data, type);
  data.insert(data.end(), content.begin(), content.end());
  std::vector<uint8_t> list;
  PutChunk(list, "LIST", data);
  return list;
}

}  // namespace

bool ReadAviVideo(const std::vector<uint8_t>& file, AviVideo& video) {
  // Reset first, so a failed or partial read leaves nothing from an earlier call.
  video = AviVideo{};
  if (file.size() < 12 || !IsId(file.data(), "RIFF") || !IsId(file.data() + 8, "AVI ")) {
    return false;
  }
  WalkChunks(file, 12, file.size(), video);
  return true;
}

std::vector<uint8_t> BuildCinepakAvi(int32_t width, int32_t height,
                                     const std::vector<std::vector<uint8_t>>& frames) {
  const auto count = static_cast<uint32_t>(frames.size());
  size_t largest = 0;
  // The largest frame size is written as the suggested buffer size in both avih and strh.
  for (const auto& frame : frames) largest = std::max(largest, frame.size());

  std::vector<uint8_t> avih;
  // 40000 microseconds per frame agrees with strh's rate of 25 over scale 1, which is 25 frames a
  // second. The 0x10 flag marks that the file has an index.
  for (uint32_t word :
       {40000u, 0u, 0u, 0x10u, count, 0u, 1u, static_cast<uint32_t>(largest),
        static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0u, 0u, 0u, 0u}) {
    AppendLe32(avih, word);
  }
  std::vector<uint8_t> strh;
  AppendTag(strh, "vids");
  AppendTag(strh, "cvid");
  for (uint32_t word :
       {0u, 0u, 0u, 1u, 25u, 0u, count, static_cast<uint32_t>(largest), 0xFFFFFFFFu, 0u}) {
    AppendLe32(strh, word);
  }
  AppendLe16(strh, 0);
  AppendLe16(strh, 0);
  AppendLe16(strh, static_cast<uint16_t>(width));
  AppendLe16(strh, static_cast<uint16_t>(height));
  std::vector<uint8_t> strf;
  // A 40-byte bitmap header: size, width, height, one plane, 24 bits, the cvid code and five zero
  // words.
  AppendLe32(strf, 40);
  AppendLe32(strf, static_cast<uint32_t>(width));
  AppendLe32(strf, static_cast<uint32_t>(height));
  AppendLe16(strf, 1);
  AppendLe16(strf, 24);
  AppendTag(strf, "cvid");
  for (int i = 0; i < 5; ++i) AppendLe32(strf, 0);

  std::vector<uint8_t> strl;
  PutChunk(strl, "strh", strh);
  PutChunk(strl, "strf", strf);
  std::vector<uint8_t> hdrl;
  PutChunk(hdrl, "avih", avih);
  const std::vector<uint8_t> strlList = List("strl", strl);
  hdrl.insert(hdrl.end(), strlList.begin(), strlList.end());

  std::vector<uint8_t> movi;
  std::vector<uint8_t> index;
  for (const auto& frame : frames) {
    AppendTag(index, "00dc");
    AppendLe32(index, 0x10);  // key frame: every packet is given to the decoder as it is
    // Index offsets count from the "movi" list type, so movi.size() + 4 points at this frame's
    // chunk header.
    AppendLe32(index, static_cast<uint32_t>(movi.size() + 4));
    AppendLe32(index, static_cast<uint32_t>(frame.size()));
    PutChunk(movi, "00dc", frame);
  }

  std::vector<uint8_t> riff;
  AppendTag(riff, "AVI ");
  const std::vector<uint8_t> hdrlList = List("hdrl", hdrl);
  const std::vector<uint8_t> moviList = List("movi", movi);
  riff.insert(riff.end(), hdrlList.begin(), hdrlList.end());
  riff.insert(riff.end(), moviList.begin(), moviList.end());
  // idx1 follows the movi list inside the RIFF body.
  PutChunk(riff, "idx1", index);
  std::vector<uint8_t> file;
  PutChunk(file, "RIFF", riff);
  return file;
}

}  // namespace support::streams
