// The decoders' result codes and layouts in words: why a file did not open as its kind, why a
// frame did not decode, how a picture or a sound track is coded. One text per code, for every
// surface that reports them.
#pragma once

#include <string>

#include "formats/cel.h"
#include "formats/imag.h"
#include "stream/sound.h"
#include "stream/stream.h"
#include "stream/stream_pictures.h"

namespace lanternfish {

const char* CelReason(CelResult code);              // "no \"PDAT\"", ...
const char* ImagReason(ImagResult code);            // "bad size", ...
const char* OpenStreamReason(OpenStreamCode code);  // "no film header", ...
const char* NextFrameReason(NextFrameCode code);    // "a strip lies outside the frame", ...

// "16-bit PCM", "8-bit PCM", "SDX2", "ADP4 (not supported)", "unknown compression".
const char* StreamCodecName(const StreamSoundChannel& track);

// ", 16-bit row pairs" and the like, with " indexing N VDL colour tables" where the picture has
// per-line colour tables.
std::string ImagLayoutText(const ImagDetails& details);

// Why a cel that loaded no picture is damaged: its pixel data cut short, or too many pixels.
std::string CelDamageText(const CelState& cel);
// Why an IMAG picture or banner of a bad size is damaged, from what its load saw.
std::string ImagDamageText(const ImagDetails& details, const CurrentPicture& picture);

// Why a picture a stream carries was passed over, or what joined data of another type holds:
// "offset 0x1f4: joined IMAG of 40 bytes is incomplete: its pieces bring 24, skipped".
std::string StreamPictureProblem(const StreamPicture& info);

// "0x1f4": offsets in messages.
std::string HexOffset(uint64_t offset);

}  // namespace lanternfish
