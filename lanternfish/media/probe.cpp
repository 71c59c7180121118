#include "media/probe.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/big_directory.h"
#include "disc/opera_disc.h"
#include "formats/cel_animation.h"
#include "formats/picture.h"
#include "io/byte_reader.h"
#include "sound/aiff.h"
#include "stream/stream.h"

namespace lanternfish {

namespace {

// The probe bytes seen as a source of the whole size: the container readers ask for the ranges
// they need, and a range beyond the bytes is refused as one beyond the file would be.
class ProbeHeadSource final : public ByteSource {
 public:
  explicit ProbeHeadSource(const ProbeInput& input) : input_(input) {}
  uint64_t size() const override { return input_.size; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset > input_.bytes.size() || out.size() > input_.bytes.size() - offset) return false;
    std::copy_n(input_.bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
                out.begin());
    return true;
  }

 private:
  const ProbeInput& input_;
};

bool RecognisesDisc(const ProbeInput& input) {
  return DiscImage::Sniff(ProbeHeadSource(input));
}

bool RecognisesBig(const ProbeInput& input) {
  std::vector<BigItem> items;
  return ReadBigDirectory(ProbeHeadSource(input), "", items);
}

bool RecognisesStream(const ProbeInput& input) {
  return StartsLikeStream(input.bytes);
}

// A file of cels is read whole before its cels are counted; one longer than a picture may be is
// none.
bool CountsCels(const ProbeInput& input) {
  return input.whole() && input.size <= kMaxPictureFileLength && StartsLikeCelFile(input.bytes);
}

// One cel alone is a picture, not an animation of one frame; behind an "ANIM" header or an
// "OFST" table it is an animation.
bool RecognisesCelAnimation(const ProbeInput& input) {
  if (!CountsCels(input)) return false;
  const CelAnimation animation = FindCelAnimationFrames(input.bytes);
  return animation.frames.size() >= 2 || (animation.frames.size() == 1 && animation.animHeader);
}

bool RecognisesCel(const ProbeInput& input) {
  return input.size <= kMaxPictureFileLength && ByteReader(input.bytes).tagAt(0, "CCB ");
}

constexpr uint8_t kBannerSignature[8] = {0x01, 'A', 'P', 'P', 'S', 'C', 'R', 'N'};

bool StartsLikeBanner(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kBannerSignature &&
         std::memcmp(bytes.data(), kBannerSignature, sizeof kBannerSignature) == 0;
}

// An aligned "IMAG" chunk and an aligned "PDAT" chunk, in a file that is no stream (a stream's
// joined pictures hold both).
bool RecognisesImag(const ProbeInput& input) {
  if (!input.whole() || input.size > kMaxPictureFileLength || StartsLikeStream(input.bytes)) {
    return false;
  }
  return FindChunkWord(input.bytes, input.bytes.size(), "IMAG") >= 0 &&
         FindChunkWord(input.bytes, input.bytes.size(), "PDAT") >= 0;
}

bool RecognisesBanner(const ProbeInput& input) {
  return input.size <= kMaxPictureFileLength && StartsLikeBanner(input.bytes);
}

bool RecognisesSoundFile(const ProbeInput& input) {
  return IsAiff(input.bytes);
}

constexpr Recogniser kRecognisers[] = {
    {MediaKind::DiscImage, RecognisesDisc}, {MediaKind::BigArchive, RecognisesBig},
    {MediaKind::Stream, RecognisesStream},  {MediaKind::CelAnimation, RecognisesCelAnimation},
    {MediaKind::Cel, RecognisesCel},        {MediaKind::Imag, RecognisesImag},
    {MediaKind::Banner, RecognisesBanner},  {MediaKind::SoundFile, RecognisesSoundFile},
};

bool IsContainer(MediaKind kind) {
  return kind == MediaKind::DiscImage || kind == MediaKind::BigArchive;
}

}  // namespace

const char* MediaKindName(MediaKind kind) {
  switch (kind) {
    case MediaKind::None:
      return "nothing";
    case MediaKind::DiscImage:
      return "disc image";
    case MediaKind::BigArchive:
      return "BIG archive";
    case MediaKind::Stream:
      return "stream";
    case MediaKind::CelAnimation:
      return "cel animation";
    case MediaKind::Cel:
      return "cel";
    case MediaKind::Imag:
      return "IMAG";
    case MediaKind::Banner:
      return "banner";
    case MediaKind::SoundFile:
      return "sound file";
  }
  return "nothing";
}

const char* MediaKindKey(MediaKind kind) {
  switch (kind) {
    case MediaKind::None:
      return "none";
    case MediaKind::DiscImage:
      return "disc";
    case MediaKind::BigArchive:
      return "big";
    case MediaKind::Stream:
      return "stream";
    case MediaKind::CelAnimation:
      return "cels";
    case MediaKind::Cel:
      return "cel";
    case MediaKind::Imag:
      return "imag";
    case MediaKind::Banner:
      return "banner";
    case MediaKind::SoundFile:
      return "aiff";
  }
  return "none";
}

std::span<const Recogniser> Recognisers() {
  return kRecognisers;
}

std::vector<MediaKind> ProbeKinds(const ProbeInput& input) {
  std::vector<MediaKind> kinds;
  for (const Recogniser& recogniser : kRecognisers) {
    if (recogniser.recognises(input)) kinds.push_back(recogniser.kind);
  }
  return kinds;
}

MediaKind Probe(const ProbeInput& input) {
  for (const Recogniser& recogniser : kRecognisers) {
    if (recogniser.recognises(input)) return recogniser.kind;
  }
  return MediaKind::None;
}

namespace {

// Fills out from offset on: the source's reason when a read fails, "cut short" when the source ends
// early (a file that shrank since it was opened).
Result<void> ReadRange(const ByteSource& source, uint64_t offset, std::span<uint8_t> out) {
  const Result<size_t> got = source.readUpTo(offset, out);
  if (!got) return got.failure();
  if (*got < out.size()) {
    return Fail("cut short: " + std::to_string(offset + *got) + " of " +
                std::to_string(source.size()) + " bytes");
  }
  return {};
}

}  // namespace

Result<std::vector<uint8_t>> ReadProbeBytes(const ByteSource& source) {
  const uint64_t size = source.size();
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(size, kProbeHeadLength)));
  if (Result<void> head = ReadRange(source, 0, bytes); !head) return head.failure();
  if (bytes.size() == size || size > kMaxMediaFileLength) return bytes;
  // Containers stay in their source. A file longer than any picture is read whole only when its
  // head may begin a kind that long (a stream or a sound file): every other recogniser refuses
  // such a length, so nothing would open from the rest.
  const MediaKind first = Probe({bytes, size});
  if (IsContainer(first) || (size > kMaxPictureFileLength && first == MediaKind::None)) {
    return bytes;
  }
  // The rest of a loose file, after the head already read.
  if (Result<void> rest = ReadRestOfSource(source, bytes); !rest) return rest.failure();
  return bytes;
}

Result<void> ReadRestOfSource(const ByteSource& source, std::vector<uint8_t>& bytes) {
  const uint64_t size = source.size();
  if (size > kMaxMediaFileLength) {
    return Fail("longer than " + std::to_string(kMaxMediaFileLength) + " bytes");
  }
  const size_t start = bytes.size();
  if (start >= size) return {};
  bytes.resize(static_cast<size_t>(size));
  return ReadRange(source, start, std::span<uint8_t>(bytes).subspan(start));
}

Result<MediaKind> ProbeSource(const ByteSource& source) {
  Result<std::vector<uint8_t>> bytes = ReadProbeBytes(source);
  if (!bytes) return bytes.failure();
  return Probe({*bytes, source.size()});
}

}  // namespace lanternfish
