// What kind of 3DO file a byte source holds, told by its content alone: one ordered table of
// recognisers, each looking at the same first bytes, read once. The first that recognises the
// bytes names the kind; the later ones are the kinds to try when that one does not open.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "io/byte_source.h"
#include "io/result.h"
#include "media/limits.h"

namespace lanternfish {

enum class MediaKind : int {
  None = 0,
  DiscImage,     // a 3DO disc image (cooked or raw sectors)
  BigArchive,    // a BIG archive
  Stream,        // a stream: a film, pictures carried on channels, sound tracks
  CelAnimation,  // a file of many cels, or one cel behind an "ANIM" header or "OFST" table
  Cel,           // a single cel
  Imag,          // an IMAG picture
  Banner,        // a banner picture
  SoundFile,     // an AIFF or AIFF-C sound file
};

// How the kind reads in messages: "disc image", "BIG archive", "stream", "cel animation", "cel",
// "IMAG", "banner", "sound file"; "nothing" for None.
const char* MediaKindName(MediaKind kind);
// The kind's stable name in machine-readable output: "disc", "big", "stream", "cels", "cel",
// "imag", "banner", "aiff"; "none" for None.
const char* MediaKindKey(MediaKind kind);

// The bytes at the start of the source, and the source's whole size. For a source no larger than
// kMaxMediaFileLength that is no container, the bytes are the whole file.
struct ProbeInput {
  std::span<const uint8_t> bytes;
  uint64_t size = 0;
  bool whole() const { return bytes.size() == size; }
};

// Containers are told apart by their first bytes alone: a disc's label (in a raw sector's data)
// and a BIG directory of up to about 5,000 entries lie within them.
constexpr uint64_t kProbeHeadLength = 65536;

struct Recogniser {
  MediaKind kind;
  // True when the bytes may be of this kind; cheap, and never reads past the bytes it is given.
  bool (*recognises)(const ProbeInput& input);
};

// The table, in the order the kinds are tried: disc image, BIG archive, stream, cel animation,
// cel, IMAG, banner, sound file. A file of cels is an animation when it holds more than one cel
// or leads with an "ANIM" header or "OFST" table; one cel alone is a cel.
std::span<const Recogniser> Recognisers();

// Every kind whose recogniser accepts the bytes, in table order.
std::vector<MediaKind> ProbeKinds(const ProbeInput& input);
// The first of them; None when no recogniser accepts the bytes.
MediaKind Probe(const ProbeInput& input);

// The first bytes of a source as the probe takes them: the first kProbeHeadLength bytes, then the
// rest of a source no longer than kMaxMediaFileLength, unless the head shows a container or the
// source is longer than any picture and its head begins no kind that long. The failure names a
// read the source refused, or where it was cut short.
Result<std::vector<uint8_t>> ReadProbeBytes(const ByteSource& source);
// Completes probe bytes that hold the head of a source to the whole source, reading only what
// follows them (for a caller that takes a container whole after all); a source longer than
// kMaxMediaFileLength is refused.
Result<void> ReadRestOfSource(const ByteSource& source, std::vector<uint8_t>& bytes);

// Reads the probe bytes and probes them.
Result<MediaKind> ProbeSource(const ByteSource& source);

}  // namespace lanternfish
