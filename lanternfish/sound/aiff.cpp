/*
 * Parses AIFF and AIFF-C files held in memory and decodes their samples to 16-bit SoundTrack
 * samples. ReadAiff walks the chunks inside the FORM, keeps the first COMM and the first SSND, and
 * then reads the channels, frame count, sample size, extended-precision rate and compression from
 * COMM. The compression and sample size choose a SoundFileCoding. DecodeAiff calls ReadAiff, takes
 * only the whole frames the data holds, and passes them to the PCM or SDX2 decoders.
 */
#include "sound/aiff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/byte_reader.h"
#include "sound/sound_coding.h"

namespace lanternfish {

namespace {

// Packs the four characters high byte first, so that a tag equals be32At of the same four bytes in
// the file and can serve as a switch case.
constexpr uint32_t Tag(const char (&text)[5]) {
  return (uint32_t{static_cast<uint8_t>(text[0])} << 24) |
         (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(text[2])} << 8) | uint32_t{static_cast<uint8_t>(text[3])};
}

constexpr uint64_t kFormHeader = 12;  // "FORM", size, form type
constexpr uint64_t kChunkHeader = 8;  // identifier, size
// COMM fields, from the chunk's data.
constexpr uint64_t kChannelsAt = 0;
// The frame count follows the 2-byte channel count.
constexpr uint64_t kFramesAt = 2;
constexpr uint64_t kSampleSizeAt = 6;
constexpr uint64_t kRateAt = 8;
// The compression follows the 10-byte extended rate, at 8 + 10.
constexpr uint64_t kCompressionAt = 18;
constexpr uint64_t kCompressionNameAt = 22;
// SSND: the offset of the first sample past the 8 header bytes, then the block size.
constexpr uint64_t kSoundHeader = 8;

// Rates outside these are no sound a 3DO title plays.
constexpr double kMinSampleRate = 1000;
constexpr double kMaxSampleRate = 192000;

std::string Printable(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t byte : bytes)
    text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  return text;
}

// The 80-bit extended number: sign, 15-bit exponent biased by 16383, 64-bit mantissa with its
// integer bit stored.
double Extended(const ByteReader& data, uint64_t at) {
  // For example, 44100 Hz is stored with exponent 16398 and a mantissa of 0xAC44 shifted left by
  // 48 bits: 0xAC44 times 2 to the power (16398 - 16383 - 63 + 48) gives 44100.
  const uint32_t signAndExponent = data.be16At(at);
  const uint64_t mantissa = (uint64_t{data.be32At(at + 2)} << 32) | data.be32At(at + 6);
  const int exponent = static_cast<int>(signAndExponent & 0x7FFFu);
  // A zero exponent or mantissa reads as rate 0, which rate() and then ReadAiff reject as
  // BadHeader.
  if (mantissa == 0 || exponent == 0) return 0;
  // Beyond any rate: keep ldexp away from infinities.
  if (exponent > 16383 + 64) return HUGE_VAL;
  // The mantissa is shifted right by a further 63 because its top bit is the integer bit.
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (signAndExponent & 0x8000u) != 0 ? -value : value;
}

// What the compression of an AIFF-C file is known as, for the message that refuses it.
const char* KnownCompression(uint32_t compression) {
  switch (compression) {
    case Tag("ADP4"):
      return " (3DO 4:1 ADPCM)";
    case Tag("ima4"):
      return " (IMA 4:1 ADPCM)";
    case Tag("ulaw"):
    case Tag("ULAW"):
      return " (mu-law)";
    case Tag("alaw"):
    case Tag("ALAW"):
      return " (A-law)";
    case Tag("fl32"):
    case Tag("FL32"):
    case Tag("fl64"):
    case Tag("FL64"):
      return " (floating point)";
    case Tag("MAC3"):
    case Tag("MAC6"):
      return " (MACE)";
    default:
      return "";
  }
}

}  // namespace

// Highest byte first, so the text reads in the file's order.
std::string AiffInfo::compressionTag() const {
  const uint8_t bytes[4] = {
      static_cast<uint8_t>(compression >> 24), static_cast<uint8_t>(compression >> 16),
      static_cast<uint8_t>(compression >> 8), static_cast<uint8_t>(compression)};
  return Printable(bytes);
}

const char* AiffInfo::codingName() const {
  switch (coding) {
    case SoundFileCoding::Pcm8:
      return "8-bit PCM";
    case SoundFileCoding::Pcm16BigEndian:
      return "16-bit PCM";
    case SoundFileCoding::Pcm16LittleEndian:
      return "16-bit PCM, little-endian";
    case SoundFileCoding::Sdx2:
      return "SDX2";
  }
  return "";
}

uint32_t AiffInfo::rate() const {
  // Rates outside the range give 0, which ReadAiff reports as BadHeader and seconds() shows as no
  // length; 22050.4 rounds to 22050.
  return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate
             ? static_cast<uint32_t>(std::lround(sampleRate))
             : 0;
}

uint32_t AiffInfo::bytesPerFrame() const {
  // SDX2 and 8-bit PCM take one byte per sample.
  const uint32_t bytesPerSample =
      coding == SoundFileCoding::Pcm16BigEndian || coding == SoundFileCoding::Pcm16LittleEndian ? 2
                                                                                                : 1;
  return channels * bytesPerSample;
}

uint64_t AiffInfo::frames() const {
  const uint32_t frameBytes = bytesPerFrame();
  if (frameBytes == 0) return 0;
  // Only whole frames count; for example, stereo 16-bit data of 10 bytes holds 2 frames, whatever
  // the header says.
  return std::min<uint64_t>(headerFrames, dataBytes / frameBytes);
}

double AiffInfo::seconds() const {
  return rate() == 0 ? 0.0 : static_cast<double>(frames()) / rate();
}

bool IsAiff(std::span<const uint8_t> bytes) {
  const ByteReader data(bytes);
  return data.tagAt(0, "FORM") && (data.tagAt(8, "AIFF") || data.tagAt(8, "AIFC"));
}

AiffResult ReadAiff(std::span<const uint8_t> bytes, AiffInfo& info, std::string& message) {
  // Cleared first, so that an early return leaves no fields from an earlier file.
  info = AiffInfo{};
  const ByteReader data(bytes);
  if (!IsAiff(bytes)) {
    message = "not an AIFF or AIFF-C file";
    return AiffResult::NotAiff;
  }
  info.compressed = data.tagAt(8, "AIFC");
  // The chunks lie inside the FORM; a FORM that claims more than the file holds ends with it.
  const uint64_t formEnd = std::min<uint64_t>(uint64_t{8} + data.be32At(4), data.size());

  ByteReader common;
  bool haveCommon = false;
  bool haveSound = false;
  uint64_t at = kFormHeader;
  // The first COMM and the first SSND are kept, and any later copies are passed over.
  while (at + kChunkHeader <= formEnd && !(haveCommon && haveSound)) {
    const uint32_t size = data.be32At(at + 4);
    const uint64_t body = at + kChunkHeader;
    // Each chunk is clipped at formEnd; the loop condition keeps formEnd - body from going below
    // zero.
    const ByteReader chunk = data.range(body, std::min<uint64_t>(size, formEnd - body));
    if (data.tagAt(at, "COMM") && !haveCommon) {
      haveCommon = true;
      common = chunk;
    } else if (data.tagAt(at, "SSND") && !haveSound) {
      haveSound = true;
      // The chunk's first word is the offset to the samples, counted past the 8-byte offset and
      // block-size header; the start is clamped to the chunk's end.
      const uint64_t skip = kSoundHeader + chunk.be32At(0);
      info.dataOffset = body + std::min<uint64_t>(skip, chunk.size());
      info.dataBytes = chunk.size() > skip ? chunk.size() - skip : 0;
      info.dataCutShort = uint64_t{size} > formEnd - body;
    }
    // Chunks are padded to an even length.
    at = body + uint64_t{size} + (size & 1u);
  }
  if (!haveCommon) {
    message = "no \"COMM\" chunk";
    return AiffResult::NoCommon;
  }
  if (!haveSound) {
    message = "no \"SSND\" chunk";
    return AiffResult::NoSoundData;
  }

  info.channels = common.be16At(kChannelsAt);
  info.headerFrames = common.be32At(kFramesAt);
  info.sampleSize = common.be16At(kSampleSizeAt);
  info.sampleRate = Extended(common, kRateAt);
  info.compression = info.compressed ? common.be32At(kCompressionAt) : Tag("NONE");
  if (info.compressed) {
    // A Pascal string: its length, then its characters.
    const uint32_t length =
        common.sub(kCompressionNameAt, 1).empty() ? 0 : common.sub(kCompressionNameAt, 1)[0];
    info.compressionName = Printable(common.sub(kCompressionNameAt + 1, length));
  }

  switch (info.compression) {
    case Tag("SDX2"):
      info.coding = SoundFileCoding::Sdx2;
      break;
    case Tag("NONE"):
    case Tag("twos"):
    case Tag("sowt"):
      if (info.sampleSize < 1 || info.sampleSize > 16) {
        message = "PCM of " + std::to_string(info.sampleSize) +
                  " bits per sample is not supported (8 and 16 bits are)";
        // A sample size of 0 is a broken header, and one above 16 is real but not decoded.
        return info.sampleSize == 0 ? AiffResult::BadHeader : AiffResult::Unsupported;
      }
      // Samples of up to 8 bits take a byte, longer ones two, left-justified.
      info.coding = info.sampleSize <= 8              ? SoundFileCoding::Pcm8
                    : info.compression == Tag("sowt") ? SoundFileCoding::Pcm16LittleEndian
                                                      : SoundFileCoding::Pcm16BigEndian;
      break;
    default:
      message = "compression \"" + info.compressionTag() + "\"" +
                KnownCompression(info.compression) + " is not supported";
      return AiffResult::Unsupported;
  }
  // This is checked after the coding, so an unsupported compression is reported first even when
  // the channels or rate are also bad.
  if (info.channels == 0 || info.channels > kMaxSoundChannels || info.rate() == 0) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.6g", info.sampleRate);
    message = "the \"COMM\" chunk gives " + std::to_string(info.channels) + " channels at " + rate +
              " Hz";
    return AiffResult::BadHeader;
  }
  return AiffResult::Ok;
}

AiffResult DecodeAiff(std::span<const uint8_t> bytes, AiffInfo& info, SoundTrack& sound,
                      std::string& message) {
  // Cleared so that a failed read returns an empty track.
  sound = SoundTrack{};
  const AiffResult read = ReadAiff(bytes, info, message);
  if (read != AiffResult::Ok) return read;
  sound.sampleRate = info.rate();
  sound.channels = info.channels;
  const uint64_t frames = info.frames();
  if (frames < info.headerFrames) {
    sound.warnings.push_back("the sound data holds " + std::to_string(frames) + " of the " +
                             std::to_string(info.headerFrames) + " sample frames the header gives" +
                             (info.dataCutShort ? ", cut short by the end of the file" : ""));
  }
  // Only frames times bytesPerFrame bytes are decoded, which drops any trailing partial frame.
  const std::span<const uint8_t> samples =
      ByteReader(bytes).sub(info.dataOffset, frames * info.bytesPerFrame());
  sound.samples.reserve(static_cast<size_t>(frames * info.channels));
  switch (info.coding) {
    case SoundFileCoding::Sdx2:
      // A new decoder for each file starts every channel's predictor at 0.
      Sdx2Decoder(info.channels).decode(samples, sound.samples);
      break;
    case SoundFileCoding::Pcm8:
      DecodePcm8(samples, sound.samples);
      break;
    case SoundFileCoding::Pcm16BigEndian:
      DecodePcm16(samples, ByteOrder::BigEndian, sound.samples);
      break;
    case SoundFileCoding::Pcm16LittleEndian:
      DecodePcm16(samples, ByteOrder::LittleEndian, sound.samples);
      break;
  }
  return AiffResult::Ok;
}

}  // namespace lanternfish
