// Sound codings of 3DO data and the WAV files they become: signed PCM of 8 and 16 bits in either
// byte order, and the 2:1 square-delta code "SDX2" (one byte per sample, a predictor per
// channel). Streams and AIFF/AIFF-C files decode their samples through these.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lanternfish {

// More channels than this is not 3DO sound.
constexpr uint32_t kMaxSoundChannels = 8;

// One "SDX2" code: 2 x c x |c|, sign kept.
inline int32_t Sdx2Square(int8_t code) {
  return 2 * code * (code < 0 ? -code : code);
}

// Decodes "SDX2" codes to 16-bit samples. An odd code adds its square to the channel's previous
// sample, an even code is the sample itself; the sum is clamped to 16 bits.
class Sdx2Decoder {
 public:
  // channels from 1 to kMaxSoundChannels.
  explicit Sdx2Decoder(uint32_t channels);
  // Appends one sample per code, the channels alternating from codes' first byte; each channel's
  // previous sample carries over from the codes of the call before.
  void decode(std::span<const uint8_t> codes, std::vector<int16_t>& out);

 private:
  uint32_t channels_;
  int32_t previous_[kMaxSoundChannels] = {};
};

enum class ByteOrder { BigEndian, LittleEndian };

// Signed 16-bit samples; an odd last byte is left out.
void DecodePcm16(std::span<const uint8_t> bytes, ByteOrder order, std::vector<int16_t>& out);
// Signed 8-bit samples, each the high byte of a 16-bit one.
void DecodePcm8(std::span<const uint8_t> bytes, std::vector<int16_t>& out);

// Interleaved samples as a 16-bit PCM WAV file; empty when they are too many for its 32-bit sizes
// or channels is 0.
std::vector<uint8_t> WavFile(uint32_t sampleRate, uint32_t channels,
                             std::span<const int16_t> samples);

}  // namespace lanternfish
