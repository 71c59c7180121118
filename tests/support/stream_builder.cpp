/*
 * Builds stream and Cinepak data byte by byte. Thin big-endian wrappers sit over the shared byte
 * helpers. Chunks are built from the inside out: Cinepak chunks go into a strip and strips into a
 * frame, and each level's size is computed from its parts. FrameChunk wraps the frame in a stream
 * chunk zero-filled to its declared size, and FilmStream appends frames after a film header. Also
 * here are a two-frame grey film, deterministic RGB footage and whole-file writing and reading.
 */
#include "support/stream_builder.h"

#include "support/bytes.h"
#include "support/scratch.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace support::streams {

void AppendBE16(Bytes& to, uint16_t value) {
  AppendBe16(to, value);
}

void AppendBE32(Bytes& to, uint32_t value) {
  AppendBe32(to, value);
}

void AppendId(Bytes& to, const char* id) {
  AppendTag(to, id);
}

void Append(Bytes& to, const Bytes& piece) {
  AppendBytes(to, piece);
}

void PutBE32(Bytes& to, size_t offset, uint32_t value) {
  Put32(to, offset, value, true);
}

Bytes CinepakChunk(uint16_t id, const Bytes& payload) {
  Bytes chunk;
  AppendBE16(chunk, id);
  // The size includes the 4-byte id and size: a 1536-byte codebook gives 1540.
  AppendBE16(chunk, static_cast<uint16_t>(payload.size() + 4));
  Append(chunk, payload);
  return chunk;
}

Bytes CinepakStrip(uint16_t id, uint16_t top, uint16_t left, uint16_t height, uint16_t right,
                   const std::vector<Bytes>& chunks) {
  // 12 is the strip's own header: id, size and four 16-bit edge fields.
  size_t size = 12;
  for (const Bytes& chunk : chunks) size += chunk.size();
  Bytes strip;
  AppendBE16(strip, id);
  AppendBE16(strip, static_cast<uint16_t>(size));
  AppendBE16(strip, top);
  AppendBE16(strip, left);
  AppendBE16(strip, height);
  AppendBE16(strip, right);
  for (const Bytes& chunk : chunks) Append(strip, chunk);
  return strip;
}

Bytes CinepakFrame(uint16_t width, uint16_t height, const std::vector<Bytes>& strips,
                   uint8_t flags) {
  // 10 is the frame header: flags, a 24-bit size, width, height and strip count.
  size_t size = 10;
  for (const Bytes& strip : strips) size += strip.size();
  Bytes frame;
  frame.push_back(flags);
  // The size is 24 bits: its top byte follows the flags, and the low 16 bits come next.
  frame.push_back(static_cast<uint8_t>(size >> 16));
  AppendBE16(frame, static_cast<uint16_t>(size));
  AppendBE16(frame, width);
  AppendBE16(frame, height);
  AppendBE16(frame, static_cast<uint16_t>(strips.size()));
  for (const Bytes& strip : strips) Append(frame, strip);
  return frame;
}

Bytes OneStripFrame(uint16_t width, uint16_t height, const std::vector<Bytes>& chunks,
                    uint8_t flags) {
  // Strip 0x1000 spans the whole picture: top 0, left 0, bottom at height, right at width.
  return CinepakFrame(width, height, {CinepakStrip(0x1000, 0, 0, height, width, chunks)}, flags);
}

Bytes FlatGreyV1Codebook(const std::vector<uint8_t>& levels) {
  Bytes payload;
  // Each level becomes one codebook entry of four equal bytes and nothing else.
  for (uint8_t level : levels) payload.insert(payload.end(), 4, level);
  return CinepakChunk(0x2600, payload);
}

Bytes StreamChunk(const char* id, uint32_t size, const char* subtype) {
  Bytes chunk;
  AppendId(chunk, id);
  AppendBE32(chunk, size);
  // The chunk is zero-filled to its declared size but never shorter than the 8 bytes of id and
  // size, even when a smaller size is written.
  chunk.resize(size < 8 ? 8 : size, 0);
  // The subtype at 16 is left out when the chunk is too short to hold it.
  if (subtype != nullptr && chunk.size() >= 20) std::memcpy(chunk.data() + 16, subtype, 4);
  return chunk;
}

Bytes FilmHeaderChunk(uint32_t width, uint32_t height, uint32_t frameCount, const char* compression,
                      const char* id) {
  Bytes chunk = StreamChunk(id, 48, "FHDR");
  std::memcpy(chunk.data() + 24, compression, 4);
  // Height is stored before width.
  PutBE32(chunk, 28, height);
  PutBE32(chunk, 32, width);
  PutBE32(chunk, 40, frameCount);
  return chunk;
}

Bytes FrameChunk(const Bytes& frameData, uint32_t duration, const char* id) {
  // 28 header bytes plus the frame data, rounded up to 4: a 30-byte frame gives 58, rounded to 60.
  const auto size = static_cast<uint32_t>((28 + frameData.size() + 3) & ~size_t{3});
  Bytes chunk = StreamChunk(id, size, "FRME");
  PutBE32(chunk, 20, duration);
  PutBE32(chunk, 24, static_cast<uint32_t>(frameData.size() + 8));
  std::memcpy(chunk.data() + 28, frameData.data(), frameData.size());
  return chunk;
}

Bytes BareFilmHeader(uint32_t width, uint32_t height, uint32_t frameCount,
                     const char* compression) {
  // The same 28 bytes a film header carries, without the stream chunk wrapper and with 0 as its
  // size.
  Bytes header;
  AppendId(header, "FHDR");
  AppendBE32(header, 0);
  AppendId(header, compression);
  AppendBE32(header, height);
  AppendBE32(header, width);
  AppendBE32(header, 0);
  AppendBE32(header, frameCount);
  return header;
}

Bytes FilmStream(uint32_t width, uint32_t height, const std::vector<Bytes>& frames) {
  Bytes stream = FilmHeaderChunk(width, height, static_cast<uint32_t>(frames.size()));
  for (const Bytes& frame : frames) Append(stream, FrameChunk(frame));
  return stream;
}

Bytes TwoGreyFrameStream() {
  const Bytes first =
      OneStripFrame(16, 4, {FlatGreyV1Codebook({0x40}), CinepakChunk(0x3200, {0, 0, 0, 0})});
  const Bytes second =
      OneStripFrame(16, 4, {FlatGreyV1Codebook({0x80}), CinepakChunk(0x3200, {0, 0, 0, 0})});
  return FilmStream(16, 4, {first, second});
}

Bytes SyntheticFootage(int width, int height, int count) {
  Bytes rgb;
  rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3 *
              static_cast<size_t>(count));
  // A fixed seed and linear congruential step make the footage identical on every run.
  uint32_t noise = 12345;
  for (int t = 0; t < count; ++t) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        noise = noise * 1103515245u + 12345u;
        // Bits 16 to 18 of the state give a grain of 0..7.
        const int grain = static_cast<int>((noise >> 16) & 7);
        int r = (x * 3 + t * 5 + grain) & 255;
        int g = (y * 2 + ((x / 8 + t) % 5) * 20) & 255;
        int b = ((x ^ y) + t * 9) & 255;
        // A red disc of radius about 11 (dx² + dy² < 120), centred vertically, starts at x = 12
        // and moves 6 pixels right per frame.
        const int dx = x - 12 - t * 6, dy = y - height / 2;
        if (dx * dx + dy * dy < 120) r = 240, g = 40 + grain, b = 60;
        rgb.push_back(static_cast<uint8_t>(r));
        rgb.push_back(static_cast<uint8_t>(g));
        rgb.push_back(static_cast<uint8_t>(b));
      }
    }
  }
  return rgb;
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool ReadBytes(const std::string& path, Bytes& bytes) {
  // Shares ReadFile's rule: false only when the file cannot be opened.
  return ReadFile(path, bytes);
}

}  // namespace support::streams
