// Stream files and Cinepak frames built in memory: the container chunks ("FILM"/"EZFL" film
// headers and frames, "CTRL", "FILL", "JOIN", "SHDR", a bare "FHDR" header) and the pieces of a
// Cinepak frame (frame header, strips, codebook and vector chunks). All numbers big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support::streams {

using Bytes = std::vector<uint8_t>;

void AppendBE16(Bytes& to, uint16_t value);
void AppendBE32(Bytes& to, uint32_t value);
void AppendId(Bytes& to, const char* id);  // four characters
void Append(Bytes& to, const Bytes& piece);
void PutBE32(Bytes& to, size_t offset, uint32_t value);

// Cinepak: a chunk is identifier, size (header included), payload.
Bytes CinepakChunk(uint16_t id, const Bytes& payload);
// A strip header (identifier 0x1000 key or 0x1100 inter) followed by its chunks.
Bytes CinepakStrip(uint16_t id, uint16_t top, uint16_t left, uint16_t height, uint16_t right,
                   const std::vector<Bytes>& chunks);
// A frame header (flags, 24-bit length, width, height, strip count) followed by the strips.
Bytes CinepakFrame(uint16_t width, uint16_t height, const std::vector<Bytes>& strips,
                   uint8_t flags = 0);
// A frame of one key strip covering the picture, holding the given chunks.
Bytes OneStripFrame(uint16_t width, uint16_t height, const std::vector<Bytes>& chunks,
                    uint8_t flags = 0);
// A full grey V1 codebook chunk whose entry i is the flat luma levels[i].
Bytes FlatGreyV1Codebook(const std::vector<uint8_t>& levels);

// Stream container chunks. A plain chunk of the given total size (at least 8), zero-filled after
// its subtype (written at 16 when given and the chunk is large enough).
Bytes StreamChunk(const char* id, uint32_t size, const char* subtype = nullptr);
// A film header chunk: compression at 24, height 28, width 32, frame count 40.
Bytes FilmHeaderChunk(uint32_t width, uint32_t height, uint32_t frameCount,
                      const char* compression = "cvid", const char* id = "FILM");
// A frame chunk: duration at 20, data size + 8 at 24, the frame data from 28, padded to 4.
Bytes FrameChunk(const Bytes& frameData, uint32_t duration = 1, const char* id = "FILM");
// The 28-byte bare film header a stream may begin with.
Bytes BareFilmHeader(uint32_t width, uint32_t height, uint32_t frameCount,
                     const char* compression = "cvid");
// A film header and one frame chunk per frame.
Bytes FilmStream(uint32_t width, uint32_t height, const std::vector<Bytes>& frames);
// A 16 x 4 film of two frames, flat grey 0x40 then 0x80.
Bytes TwoGreyFrameStream();

// Synthetic RGB24 footage (count frames of width x height, top row first): gradients that drift,
// a disc that moves across them and a little noise, so that Cinepak codebooks hold varied luma
// and chroma and inter frames have both kept and changed blocks.
Bytes SyntheticFootage(int width, int height, int count);

bool WriteBytes(const std::string& path, const Bytes& bytes);
bool ReadBytes(const std::string& path, Bytes& bytes);

}  // namespace support::streams
