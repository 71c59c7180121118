// AIFF and AIFF-C sound files built in memory: a "FORM" with "FVER" (AIFF-C), "COMM", optional
// "MARK" and "APPL" chunks to pass over, and "SSND" with its offset and block size.
#pragma once

#include <cstdint>
#include <vector>

namespace support::sound {

using AiffBytes = std::vector<uint8_t>;

struct AiffRecipe {
  bool compressed = false;           // "AIFC" with compression fields
  const char* compression = "NONE";  // four characters, AIFF-C only
  const char* compressionName = "not compressed";
  uint16_t channels = 2;
  uint16_t sampleSize = 16;
  double rate = 22050;
  AiffBytes data;            // the sample bytes as stored
  int64_t frames = -1;       // the header's frame count; -1: what data holds
  bool otherChunks = true;   // "MARK" before and "APPL" (odd length, padded) after COMM
  uint32_t soundOffset = 0;  // SSND offset: bytes skipped before the samples
};

// The 80-bit extended number of a rate.
AiffBytes Extended80(double value);
AiffBytes BuildAiff(const AiffRecipe& recipe);

}  // namespace support::sound
