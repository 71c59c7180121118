/*
 * Turns the result codes of cel, IMAG, stream and frame decoding into the short English reasons
 * that messages and descriptions print, and builds the longer texts for a stream track's codec, an
 * IMAG picture's pixel layout, a damaged cel or IMAG picture, and a picture a stream walk skips.
 * Each function only formats the fields it is given and keeps no state, so they may be called in
 * any order.
 */
#include "media/reasons.h"

#include <cstdio>

namespace lanternfish {

// A code that matches no case, such as one cast from an out-of-range integer, gets an empty string
// rather than a reason.
const char* CelReason(CelResult code) {
  switch (code) {
    case CelResult::Loaded:
      return "loaded";
    case CelResult::CannotOpen:
      return "cannot open";
    case CelResult::TooLong:
      return "longer than 100,000,000 bytes";
    case CelResult::NotACel:
      return "no \"CCB \" at the start";
    case CelResult::NoPixelData:
      return "no \"PDAT\"";
    case CelResult::BadSize:
      return "bad size";
  }
  return "";
}

const char* ImagReason(ImagResult code) {
  switch (code) {
    case ImagResult::Loaded:
      return "loaded";
    case ImagResult::CannotOpen:
      return "cannot open";
    case ImagResult::TooLong:
      return "longer than 100,000,000 bytes";
    case ImagResult::NotAnImage:
      return "no \"IMAG\" with \"PDAT\" and no banner signature";
    case ImagResult::BadSize:
      return "bad size";
  }
  return "";
}

const char* OpenStreamReason(OpenStreamCode code) {
  switch (code) {
    case OpenStreamCode::Ok:
      return "opened";
    case OpenStreamCode::CannotOpen:
      return "cannot open";
    case OpenStreamCode::NotAStream:
      return "no stream chunk at the start";
    case OpenStreamCode::NoFilmHeader:
      return "no film header";
    case OpenStreamCode::NotAFilmHeader:
      return "the film chunk is no film header";
    case OpenStreamCode::UnknownCompression:
      return "not Cinepak";
    case OpenStreamCode::FirstFrameFailed:
      return "the first frame does not decode";
  }
  return "";
}

// Unlike the other code tables, a code outside the enum reads as "an unknown problem" rather than
// as an empty string.
const char* NextFrameReason(NextFrameCode code) {
  switch (code) {
    case NextFrameCode::Ok:
      return "decoded";
    case NextFrameCode::NotOpen:
      return "the stream is not open";
    case NextFrameCode::NoFilmChunk:
      return "no film chunk follows, or the frame has more strips than the decoder takes";
    case NextFrameCode::ChunkTooLarge:
      return "the frame chunk is too large, or memory ran short";
    case NextFrameCode::NotAFrame:
      return "the chunk holds no frame, or memory ran short";
    case NextFrameCode::StripHeaderPastEnd:
      return "a strip header runs past the frame data";
    case NextFrameCode::StripOutsideFrame:
      return "a strip lies outside the frame";
  }
  return "an unknown problem";
}

const char* StreamCodecName(const StreamSoundChannel& track) {
  switch (track.codec()) {
    case SoundCodec::Pcm:
      // Any sample size other than 8 bits is named 16-bit PCM.
      return track.bitsPerSample == 8 ? "8-bit PCM" : "16-bit PCM";
    case SoundCodec::Sdx2:
      return "SDX2";
    case SoundCodec::Adp4:
      return "ADP4 (not supported)";
    // Unknown breaks out so that it and any value outside the enum share one fallback name.
    case SoundCodec::Unknown:
      break;
  }
  return "unknown compression";
}

// The text begins with ", " so that it can follow a picture's size directly: RowPairs with 2 table
// entries gives ", 16-bit row pairs indexing 2 VDL colour tables", and exactly 1 entry takes the
// singular.
std::string ImagLayoutText(const ImagDetails& details) {
  std::string text;
  switch (details.layout) {
    case ImagLayout::RowPairs:
      text = ", 16-bit row pairs";
      break;
    case ImagLayout::Rows16:
      text = ", 16-bit rows in order";
      break;
    case ImagLayout::Rows332:
      text = ", 8-bit 3-3-2 rows";
      break;
    case ImagLayout::CoarseFine:
      text = ", 24-bit coarse/fine words";
      break;
  }
  // With no layout case matched, the text may begin with " indexing", without a comma.
  if (details.lineTableEntries > 0) {
    text += " indexing " + std::to_string(details.lineTableEntries) +
            (details.lineTableEntries == 1 ? " VDL colour table" : " VDL colour tables");
  }
  return text;
}

// A positive dataAsked picks the short-data wording: dataEnd 400 and dataAsked 512 give "cel data
// ends at byte 400, the header asks for 512". Any other state is reported as a cel over
// kMaxCelPixels.
std::string CelDamageText(const CelState& cel) {
  if (cel.dataAsked > 0) {
    return "cel data ends at byte " + std::to_string(cel.dataEnd) + ", the header asks for " +
           std::to_string(cel.dataAsked);
  }
  return "a cel of " + std::to_string(cel.width) + " x " + std::to_string(cel.height) +
         ", more than the " + std::to_string(kMaxCelPixels) + " pixels a cel may have";
}

// Only the form decides banner or IMAG wording. The size comes from the decoded picture, not from
// details.
std::string ImagDamageText(const ImagDetails& details, const CurrentPicture& picture) {
  const bool banner = details.form == ImagForm::Banner;
  if (details.dataAsked > 0) {
    return std::string(banner ? "banner" : "IMAG") + " pixel data ends at byte " +
           std::to_string(details.dataEnd) + ", the header asks for " +
           std::to_string(details.dataAsked);
  }
  return std::string(banner ? "a banner" : "an IMAG picture") + " of " +
         std::to_string(picture.width) + " x " + std::to_string(picture.height) +
         ", more than the " + std::to_string(kMaxImagPixels) + " pixels it may have";
}

std::string HexOffset(uint64_t offset) {
  // 24 characters hold "0x", up to 16 hex digits of a 64-bit value, and the terminator; 500 gives
  // "0x1f4".
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
  return text;
}

std::string StreamPictureProblem(const StreamPicture& info) {
  const std::string where = "offset " + HexOffset(info.offset) + ": ";
  // Built once for every case, though some cases never use it; a totalSize of 1 takes "byte".
  const std::string joined = "joined " + DataTypeName(info.dataType) + " of " +
                             std::to_string(info.totalSize) +
                             (info.totalSize == 1 ? " byte" : " bytes");
  switch (info.result) {
    case StreamPictureResult::NoControlBlock:
      return where + "a cel frame before its control block, skipped";
    case StreamPictureResult::BadCel:
      // A frame of cel kind is named as such; otherwise the cel came from joined data and is
      // described by its joined type and size.
      return where +
             (info.kind == StreamPictureKind::CelFrame ? "a cel frame" : "a cel of a " + joined) +
             " that does not decode, skipped";
    case StreamPictureResult::Incomplete:
      return where + joined + " is incomplete: its pieces bring " + std::to_string(info.received) +
             ", skipped";
    case StreamPictureResult::BadImag:
      return where + joined + " is no IMAG picture that loads, skipped";
    case StreamPictureResult::Oversized:
      // Pieces that bring more than the stated total are counted (total 40, received 64 gives "its
      // pieces bring 64"); otherwise the total itself exceeds the stream.
      return where + joined + " is oversized: " +
             (info.received > info.totalSize ? "its pieces bring " + std::to_string(info.received)
                                             : std::string("larger than the stream")) +
             ", skipped";
    case StreamPictureResult::Compressed:
      return where + joined + " is compressed (type " + std::to_string(info.compression) +
             "), skipped";
    case StreamPictureResult::StrayPiece:
      return where + "pieces of a joined " + DataTypeName(info.dataType) +
             " without its first piece, skipped";
    case StreamPictureResult::NotAPicture:
      return where + joined + " on channel " + std::to_string(info.channel) + ", not a picture";
    // Decoded, and any code outside the enum, fall through to the plain "decoded" text after the
    // offset.
    case StreamPictureResult::Decoded:
      break;
  }
  return where + "decoded";
}

}  // namespace lanternfish
