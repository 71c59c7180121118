// Byte building for the synthetic input files: numbers appended to or stored in a byte vector in
// either byte order, four-character tags, and pieces joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace support {

void AppendLe16(std::vector<uint8_t>& out, uint16_t value);
void AppendLe32(std::vector<uint8_t>& out, uint32_t value);
void AppendBe16(std::vector<uint8_t>& out, uint16_t value);
void AppendBe32(std::vector<uint8_t>& out, uint32_t value);
// In the byte order of a track file: big-endian for a 3DO track.
void Append16(std::vector<uint8_t>& out, uint16_t value, bool bigEndian);
void Append32(std::vector<uint8_t>& out, uint32_t value, bool bigEndian);
// The first four characters, in order.
void AppendTag(std::vector<uint8_t>& out, const char* fourCharacters);
void AppendBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& piece);

// Stores a number at `offset`, growing the vector with zeros when it is shorter.
void Put16(std::vector<uint8_t>& out, size_t offset, uint16_t value, bool bigEndian);
void Put32(std::vector<uint8_t>& out, size_t offset, uint32_t value, bool bigEndian);

// The four characters of a tag as bytes.
std::vector<uint8_t> TagBytes(const char (&tag)[5]);

}  // namespace support
