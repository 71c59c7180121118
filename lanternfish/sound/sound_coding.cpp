/*
 * Turns 3DO sample codings into interleaved signed 16-bit samples, and writes such samples as a
 * 44-byte-header PCM WAV file. The decoders append to the caller's vector and never clear it.
 */
#include "sound/sound_coding.h"

#include <algorithm>

#include "io/byte_reader.h"
#include "sound/sound_track.h"

namespace lanternfish {

Sdx2Decoder::Sdx2Decoder(uint32_t channels)
    : channels_(std::clamp(channels, 1u, kMaxSoundChannels)) {}

void Sdx2Decoder::decode(std::span<const uint8_t> codes, std::vector<int16_t>& out) {
  uint32_t channel = 0;
  for (const uint8_t byte : codes) {
    const int8_t code = static_cast<int8_t>(byte);
    const int32_t square = Sdx2Square(code);
    // For example, code 5 is odd: its square 50 is added to a previous sample of 100, giving 150.
    // Even code 4 gives 32 by itself.
    const int32_t sample = (code & 1) != 0 ? previous_[channel] + square : square;
    previous_[channel] = std::clamp(sample, int32_t{-32768}, int32_t{32767});
    out.push_back(static_cast<int16_t>(previous_[channel]));
    if (++channel == channels_) channel = 0;
  }
}

void DecodePcm16(std::span<const uint8_t> bytes, ByteOrder order, std::vector<int16_t>& out) {
  // Index of the high byte within each pair.
  const size_t high = order == ByteOrder::BigEndian ? 0 : 1;
  // The condition i + 1 < size stops before a lone last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<int16_t>((bytes[i + high] << 8) | bytes[i + 1 - high]));
  }
}

void DecodePcm8(std::span<const uint8_t> bytes, std::vector<int16_t>& out) {
  for (const uint8_t byte : bytes)
    out.push_back(static_cast<int16_t>(static_cast<int8_t>(byte) * 256));
}

std::vector<uint8_t> WavFile(uint32_t sampleRate, uint32_t channels,
                             std::span<const int16_t> samples) {
  const uint64_t dataBytes = uint64_t{samples.size()} * 2;
  // The RIFF size (36 + data) and the data size must fit in 32 bits beside the 44-byte header, and
  // the fmt chunk's channel field is 16 bits wide.
  if (dataBytes > 0xFFFFFFFFu - 44 || channels == 0 || channels > 0xFFFF) return {};
  const uint32_t blockAlign = channels * 2;
  ByteWriter wav;
  wav.bytes().reserve(static_cast<size_t>(44 + dataBytes));
  wav.tag("RIFF");
  wav.le32(static_cast<uint32_t>(36 + dataBytes));
  wav.tag("WAVE");
  wav.tag("fmt ");
  wav.le32(16);
  wav.le16(1);  // integer PCM
  wav.le16(channels);
  wav.le32(sampleRate);
  // Bytes per second: the rate times 2 bytes for each channel.
  wav.le32(sampleRate * blockAlign);
  wav.le16(blockAlign);
  wav.le16(16);
  wav.tag("data");
  wav.le32(static_cast<uint32_t>(dataBytes));
  for (const int16_t sample : samples) wav.le16(static_cast<uint16_t>(sample));
  return std::move(wav.bytes());
}

std::vector<uint8_t> WavFile(const SoundTrack& sound) {
  return WavFile(sound.sampleRate, sound.channels, sound.samples);
}

}  // namespace lanternfish
