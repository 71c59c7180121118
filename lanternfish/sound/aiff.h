// AIFF and AIFF-C sound files, as 3DO titles keep their sound effects and music: a "FORM" of type
// "AIFF" or "AIFC" whose "COMM" chunk gives the channels, sample frames, sample size and rate
// (and, in AIFF-C, the compression) and whose "SSND" chunk holds the samples. Other chunks
// ("MARK", "INST", "APPL", "FVER", ...) are passed over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/sound_track.h"

namespace lanternfish {

enum class SoundFileCoding { Pcm8, Pcm16BigEndian, Pcm16LittleEndian, Sdx2 };

struct AiffInfo {
  bool compressed = false;      // "AIFC"
  uint32_t channels = 0;        // COMM, 0
  uint32_t headerFrames = 0;    // COMM, 2: sample frames the header gives
  uint32_t sampleSize = 0;      // COMM, 6: bits per sample
  double sampleRate = 0;        // COMM, 8: 80-bit extended
  uint32_t compression = 0;     // COMM, 18 of AIFF-C; "NONE" for AIFF
  std::string compressionName;  // COMM, 22 of AIFF-C: its text, printable
  SoundFileCoding coding = SoundFileCoding::Pcm16BigEndian;
  uint64_t dataOffset = 0;    // the first sample byte
  uint64_t dataBytes = 0;     // sample bytes present from there
  bool dataCutShort = false;  // "SSND" runs past the end of the file

  // "NONE", "twos", "SDX2", ... as stored, unprintable bytes as '?'.
  std::string compressionTag() const;
  // "16-bit PCM", "8-bit PCM", "SDX2".
  const char* codingName() const;
  // The rate to the nearest whole sample per second.
  uint32_t rate() const;
  uint32_t bytesPerFrame() const;
  // The frames the file holds: the header's count, or fewer when the data ends first.
  uint64_t frames() const;
  double seconds() const;
};

enum class AiffResult : int {
  Ok = 0,
  NotAiff = 1,      // no "FORM" of type "AIFF" or "AIFC"
  NoCommon = 2,     // no "COMM" chunk
  NoSoundData = 3,  // no "SSND" chunk
  BadHeader = 4,    // zero or impossible channels, rate or sample size
  Unsupported = 5,  // a compression other than "NONE", "twos", "sowt" and "SDX2"
};

// True when the bytes begin as an AIFF or AIFF-C file.
bool IsAiff(std::span<const uint8_t> bytes);

// Reads the header chunks and finds the samples. On a result other than Ok, message says why.
AiffResult ReadAiff(std::span<const uint8_t> bytes, AiffInfo& info, std::string& message);

// Reads and decodes a whole AIFF or AIFF-C file held in memory: its header into info, its
// samples into sound, with a warning where the data is shorter than the header says.
AiffResult DecodeAiff(std::span<const uint8_t> bytes, AiffInfo& info, SoundTrack& sound,
                      std::string& message);

}  // namespace lanternfish
