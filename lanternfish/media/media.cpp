/*
 * Opens a file by trying each kind the probe offers in turn, through OpenAs and one opener per
 * kind. Each opener fills the shared Opened record's description, along with whatever that kind
 * keeps: a disc, BIG items, a decoded picture, stream contents or picture channels. The first kind
 * that opens becomes the Media. A kind that fails has its leftovers cleared before the next kind
 * is tried, and if every kind fails the first failure is returned. Once open, frames() builds a
 * new FrameSource from the kept bytes on each call, and sound() decodes a track once and caches it
 * by channel.
 */
#include "media/media.h"

#include <map>
#include <utility>

#include "archive/big_directory.h"
#include "disc/opera_disc.h"
#include "formats/cel.h"
#include "formats/cel_animation.h"
#include "formats/imag.h"
#include "io/byte_reader.h"
#include "media/frame_sources.h"
#include "media/reasons.h"
#include "sound/aiff.h"
#include "stream/sound.h"
#include "stream/stream_pictures.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

// What an opened file keeps.
struct Opened {
  // The bytes the file opened from. Disc images and BIG archives read their contents through it
  // rather than through bytes.
  std::shared_ptr<const ByteSource> source;
  SharedBytes bytes;  // the whole file, for every kind but the containers
  MediaDescription description;
  std::shared_ptr<const DiscImage> disc;
  std::vector<BigItem> bigItems;
  // A single picture, decoded when it opened.
  std::optional<CurrentPicture> picture;
  // A stream's contents and the channels of the pictures it carries.
  StreamContents contents;
  // Filled only for streams without a film; frames() and hasFrames() look here for carried
  // pictures.
  std::vector<PictureChannel> pictureChannels;
  // Sound decoded once, by the channel asked for (none: the default track).
  mutable std::map<std::optional<uint32_t>, std::shared_ptr<const SoundTrack>> sounds;
};

using Impl = Opened;

// The last component of a display name (a path, or IMAGE//PATH//ITEM): a BIG archive names its
// directory item after it.
std::string BaseName(const std::string& name) {
  // A name with no slash or backslash is its own base name; one ending in a separator gives an
  // empty one.
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

Result<void> OpenDisc(Impl& media) {
  Result<std::unique_ptr<DiscImage>> read = DiscImage::Read(media.source);
  if (!read) return read.failure();
  std::shared_ptr<const DiscImage> disc = std::move(*read);
  DiscDescription description;
  description.rawSectors = disc->layout() == DiscLayout::Raw;
  description.volumeName = disc->label().volumeName;
  description.labelBlocks = disc->label().blockCount;
  description.imageBlocks = disc->imageBlocks();
  // Each entry counts once: as a folder when it is a directory, otherwise as a file.
  for (const DiscEntry& entry : disc->entries())
    ++(entry.directory ? description.folders : description.files);
  description.problems = disc->problems();
  description.damaged = disc->damaged();
  media.description.disc = std::move(description);
  media.disc = std::move(disc);
  return {};
}

Result<void> OpenBig(Impl& media) {
  std::vector<BigItem> items;
  if (!ReadBigDirectory(*media.source, BaseName(media.description.name), items) || items.empty()) {
    return Fail("not a BIG archive: its directory does not lie inside the file", 0);
  }
  // The count reported is one less than the items read. The empty check above keeps this
  // subtraction from wrapping.
  media.description.bigItems = items.size() - 1;
  media.bigItems = std::move(items);
  return {};
}

CelLayout LayoutOf(const CelState& cel) {
  // coded is the inverse of uncoded, and bits per pixel come from the depth code.
  return {cel.depthCode(), CelBitsPerPixel(cel.depthCode()), cel.packed(), !cel.uncoded(),
          cel.leftRightForm()};
}

Result<void> OpenCelAnimation(Impl& media) {
  const CelAnimation cels = FindCelAnimationFrames(*media.bytes);
  // One cel alone is a picture (see the probe), unless a header makes it an animation.
  if (cels.frames.size() < 2 && !(cels.frames.size() == 1 && cels.animHeader)) {
    return Fail("not a file of many cels", 0);
  }
  Result<std::unique_ptr<FrameSource>> frames = CelFileFrames(media.bytes);
  if (!frames) return frames.failure();
  FrameSource& source = **frames;
  // The first frame that decodes gives the animation its size.
  Failure first = Fail("no cel of the file decodes");
  // A cel that fails to decode still advances the source, so the loop moves on. Because first has
  // no offset until a cel fails, the failure returned when no cel decodes carries the offset of
  // the first cel that failed.
  for (;;) {
    Result<const VideoFrame*> frame = source.next();
    if (frame.ok() && *frame == nullptr) return first;
    if (frame.ok()) {
      media.description.width = (*frame)->picture.width;
      media.description.height = (*frame)->picture.height;
      break;
    }
    if (!first.offset) first = Fail("no cel of the file decodes", frame.failure().offset);
  }
  // The count includes cels that do not decode.
  media.description.frames = cels.frames.size();
  media.description.durationSeconds = source.timing().durationSeconds();
  // Where one picture is shown, the file shows as the cel it begins with, or, led by its header
  // or offset table, as its first cel.
  CelState cel;
  CurrentPicture leading;
  // The whole file is tried first as a single cel. If that fails and a header leads, the first
  // frame's chunks are decoded with a fresh CelState, so nothing from the failed load carries into
  // them.
  bool shows = LoadCelImage(cel, leading, FileImageOf(*media.bytes)) == CelResult::Loaded &&
               DecodeCel(cel, leading) == DecodeCelResult::Decoded;
  if (!shows && cels.animHeader) {
    cel = CelState{};
    shows = DecodeCelChunks(cel, leading, cels.frames[0]) == CelFrameResult::Decoded;
  }
  // When no cel shows, description.cel stays unset.
  if (shows) media.description.cel = LayoutOf(cel);
  return {};
}

Result<void> OpenCel(Impl& media) {
  CelState cel;
  CurrentPicture picture;
  const CelResult loaded = LoadCelImage(cel, picture, FileImageOf(*media.bytes));
  // BadSize reports the cel's damage text at cel.dataEnd.
  if (loaded == CelResult::BadSize) return Fail(CelDamageText(cel), cel.dataEnd);
  // Only damage has a place in the data.
  if (loaded != CelResult::Loaded) return Fail(CelReason(loaded));
  MediaDescription& description = media.description;
  description.width = picture.width;
  description.height = picture.height;
  description.cel = LayoutOf(cel);
  // A cel that loads but does not decode still opens: the kind text and problem say why, frames
  // stays unset and no picture is kept, so frames() later fails with this problem.
  if (DecodeCel(cel, picture) != DecodeCelResult::Decoded) {
    // Known as a cel, but with no pixel format to show it in.
    description.kindText = "cel of an unsupported depth";
    description.problem =
        "a cel of DepthCode " + std::to_string(cel.depthCode()) + ", which has no pixel format";
    return {};
  }
  description.frames = 1;
  media.picture = std::move(picture);
  return {};
}

Result<void> OpenImagOrBanner(Impl& media) {
  CurrentPicture picture;
  ImagDetails details;
  const ImagResult loaded = LoadImagBytes(picture, *media.bytes, &details);
  if (loaded == ImagResult::Loaded) {
    // When the load succeeds, the file's own form decides between banner and IMAG, whatever kind
    // the probe asked for.
    media.description.kind = details.form == ImagForm::Banner ? MediaKind::Banner : MediaKind::Imag;
    media.description.imagLayout = ImagLayoutText(details);
  } else if (media.description.kind == MediaKind::Banner &&
             LoadBannerScreen(picture, *media.bytes)) {
    // A disc's banner screen: the same signature, its own header.
    media.description.imagLayout = ImagLayoutText(ImagDetails{});
  } else if (loaded == ImagResult::BadSize) {
    // A damaged file is reported here only after the banner screen has been tried for the Banner
    // kind.
    return Fail(ImagDamageText(details, picture), details.dataEnd);
  } else {
    return Fail(ImagReason(loaded));
  }
  media.description.width = picture.width;
  media.description.height = picture.height;
  media.description.frames = 1;
  media.picture = std::move(picture);
  return {};
}

Result<void> OpenSoundFile(Impl& media) {
  AiffInfo info;
  std::string message;
  // ReadAiff's message becomes the failure, at offset 0.
  if (ReadAiff(*media.bytes, info, message) != AiffResult::Ok) return Fail(message, 0);
  SoundFileDescription description;
  description.compressed = info.compressed;
  description.coding = info.codingName();
  description.compression = info.compressionTag();
  description.rate = info.rate();
  description.channels = info.channels;
  description.sampleFrames = info.frames();
  description.seconds = info.seconds();
  // The file's duration is the length of its sound.
  media.description.durationSeconds = description.seconds;
  media.description.soundFile = std::move(description);
  return {};
}

void DescribeTracks(Impl& media, StreamDescription& stream) {
  const StreamContents& contents = media.contents;
  // byDefault below compares addresses, so at most one track, the one defaultTrack returns, is
  // marked.
  const StreamSoundChannel* chosen = contents.defaultTrack();
  for (const StreamSoundChannel& track : contents.tracks) {
    StreamTrackDescription described;
    described.channel = track.channel;
    described.hasHeader = track.hasHeader;
    described.dataChunks = track.dataChunks;
    if (track.hasHeader) {
      described.codec = StreamCodecName(track);
      described.rate = track.sampleRate;
      described.channels = track.channels;
      // A header with a sample rate of 0 gives 0 s instead of a division by zero.
      described.seconds = track.sampleRate == 0
                              ? 0.0
                              : static_cast<double>(track.sampleFrames()) / track.sampleRate;
    }
    // The clock track is the channel the stream header names; without a stream header, no track is
    // the clock track.
    described.clockTrack = contents.hasStreamHeader && contents.clockChannel == track.channel;
    described.byDefault = &track == chosen;
    stream.tracks.push_back(std::move(described));
  }
}

void DescribePictureChannels(Impl& media, StreamDescription& stream) {
  for (const PictureChannel& channel : media.pictureChannels) {
    PictureChannelDescription described;
    described.channel = channel.channel;
    described.frames = channel.frames.size();
    for (const StreamPicture& frame : channel.frames) {
      // Each flag is set when any frame of the channel has that kind.
      described.celAnimation |= frame.kind == StreamPictureKind::CelFrame;
      described.joinedImag |= frame.kind == StreamPictureKind::JoinedImag;
      described.joinedCels |= frame.kind == StreamPictureKind::JoinedCel;
    }
    if (!channel.frames.empty()) {
      described.firstSeconds = TickSeconds(channel.frames.front().time);
      described.lastSeconds = TickSeconds(channel.frames.back().time);
    }
    for (const StreamPicture& other : channel.skipped) {
      // Skipped entries that are not pictures are listed by their problem, and every other skipped
      // entry counts as damaged. All of them go into skipped with their offset.
      const bool notAPicture = other.result == StreamPictureResult::NotAPicture;
      if (!notAPicture) ++described.damaged;
      if (notAPicture) described.notPictures.push_back(StreamPictureProblem(other));
      described.skipped.push_back({other.offset, notAPicture, StreamPictureProblem(other)});
    }
    stream.pictureChannels.push_back(std::move(described));
  }
}

Result<void> OpenStreamMedia(Impl& media) {
  media.contents = FindStreamContents(*media.bytes);
  MediaDescription& description = media.description;
  StreamDescription stream;
  stream.brokenBlocks = media.contents.brokenBlocks;
  stream.firstBrokenOffset = media.contents.firstBrokenOffset;
  DescribeTracks(media, stream);

  // The film, when one opens: its header's size and count, and the frames the file holds.
  FilmHeaderFields header;
  // The film is tried first. This source is only used to describe the film; frames() builds a
  // fresh one.
  Result<std::unique_ptr<FrameSource>> film = FilmFrameSource(media.bytes, &header);
  // The film's reason is kept so it can be the failure when the stream holds nothing else.
  const std::string filmReason = film ? std::string() : film.reason();
  if (film) {
    FrameSource& frames = **film;
    stream.film = true;
    stream.promisedFrames = header.frames;
    // A negative header count is not taken as the frame count.
    if (stream.promisedFrames >= 0)
      description.frames = static_cast<uint64_t>(stream.promisedFrames);
    // filmFrames counts the frame chunks the file holds whole, which can differ from what the
    // header promises.
    stream.filmFrames = frames.frameCount().value_or(0);
    // The size the opening gives, whether or not the first frame decodes.
    description.width = header.width;
    description.height = header.height;
  }
  // The frame chunks' timing, whether or not the film opens.
  if (!media.contents.frames.empty()) stream.filmTiming = FilmTiming(media.contents);
  // A frame chunk the file cuts short.
  for (const FilmFrameTime& chunk : media.contents.frames) {
    const ByteReader file(*media.bytes);
    // This is the same test FilmFrameSource uses to drop chunks; only the first cut chunk is
    // reported.
    if (chunk.offset + file.be32At(chunk.offset + 4) > file.size()) {
      stream.cutFrameOffset = chunk.offset;
      break;
    }
  }

  // Picture channels are sought only when no film opened, so a film stream never lists them.
  if (!stream.film) {
    media.pictureChannels = StreamPictureChannels(*media.bytes);
    DescribePictureChannels(media, stream);
  }
  uint64_t carried = 0;
  for (const PictureChannel& channel : media.pictureChannels) carried += channel.frames.size();

  // The kind is the first of these that applies: film, carried pictures, sound tracks. A stream
  // with none of them fails with the film's reason.
  if (stream.film) {
    description.kindText = MediaKindName(MediaKind::Stream);
    description.durationSeconds =
        stream.filmTiming ? stream.filmTiming->durationSeconds() : std::optional<double>();
  } else if (!media.pictureChannels.empty()) {
    description.kindText = "picture stream";
    description.frames = carried;
  } else if (!media.contents.tracks.empty()) {
    // Frame chunks without a film that opens make it a plain stream.
    description.kindText = media.contents.frames.empty() ? "sound stream" : "stream";
  } else {
    return Fail(filmReason, 0);
  }
  if (carried > 0) {
    // The first channel that carries a picture gives the size and the time.
    for (const PictureChannel& channel : media.pictureChannels) {
      // The first channel holding pictures builds a source and decodes its first frame for the
      // size. If the source cannot be built, the search stops and no size is set.
      if (channel.frames.empty()) continue;
      Result<std::unique_ptr<FrameSource>> frames =
          CarriedPictureFrames(media.bytes, channel.channel);
      if (!frames) break;
      Result<const VideoFrame*> first = (*frames)->next();
      if (first.ok() && *first != nullptr) {
        description.width = (*first)->picture.width;
        description.height = (*first)->picture.height;
      }
      // The duration comes from that channel's timing even when its first frame yields no picture.
      description.durationSeconds = (*frames)->timing().durationSeconds();
      break;
    }
  }
  // When neither the film nor the pictures set a duration, the default track's sample frames over
  // its rate give it: 44,100 frames at 22,050 Hz give 2 s.
  if (!description.durationSeconds) {
    if (const StreamSoundChannel* track = media.contents.defaultTrack();
        track != nullptr && track->sampleRate > 0) {
      description.durationSeconds = static_cast<double>(track->sampleFrames()) / track->sampleRate;
    }
  }
  description.stream = std::move(stream);
  return {};
}

Result<void> OpenAs(Impl& media, MediaKind kind) {
  media.description.kind = kind;
  media.description.kindText = MediaKindName(kind);
  // Containers open from the source and skip the length check below.
  if (kind == MediaKind::DiscImage) return OpenDisc(media);
  if (kind == MediaKind::BigArchive) return OpenBig(media);
  // Files of cels, single pictures, sound files and streams are read whole: the probe bytes are
  // the file.
  if (media.bytes->size() != media.description.size) {
    return Fail("longer than " + std::to_string(kMaxMediaFileLength) + " bytes");
  }
  switch (kind) {
    case MediaKind::Stream:
      return OpenStreamMedia(media);
    case MediaKind::CelAnimation:
      return OpenCelAnimation(media);
    case MediaKind::Cel:
      return OpenCel(media);
    case MediaKind::Imag:
    case MediaKind::Banner:
      return OpenImagOrBanner(media);
    case MediaKind::SoundFile:
      return OpenSoundFile(media);
    // None and the containers end as no kind here; the containers have already returned above.
    case MediaKind::None:
    case MediaKind::DiscImage:
    case MediaKind::BigArchive:
      break;
  }
  return Fail(kNoMediaKind);
}

// What the stream's chosen track decodes to.
Result<std::shared_ptr<const SoundTrack>> DecodeStreamTrack(const Impl& media,
                                                            std::optional<uint32_t> channel) {
  const StreamContents& contents = media.contents;
  // An explicit channel must name a track; no channel asks for the default track.
  const StreamSoundChannel* track = channel ? contents.track(*channel) : contents.defaultTrack();
  if (track == nullptr) {
    return Fail(channel ? "no sound track " + std::to_string(*channel) : "no sound track");
  }
  auto sound = std::make_shared<SoundTrack>();
  std::string message;
  if (DecodeSoundTrack(*media.bytes, *track, *sound, message) != SoundResult::Ok) {
    // A decode failure points at the track's header, while an empty result points at its first
    // data chunk.
    return Fail(message, track->headerOffset);
  }
  if (sound->samples.empty()) {
    return Fail("sound track " + std::to_string(track->channel) + " holds no samples",
                track->firstDataOffset);
  }
  return std::shared_ptr<const SoundTrack>(std::move(sound));
}

Result<std::shared_ptr<const SoundTrack>> DecodeSoundFile(const Impl& media) {
  AiffInfo info;
  auto sound = std::make_shared<SoundTrack>();
  std::string message;
  if (DecodeAiff(*media.bytes, info, *sound, message) != AiffResult::Ok) return Fail(message, 0);
  // A file that decodes to no samples fails at its data offset.
  if (sound->samples.empty()) return Fail("the sound file holds no samples", info.dataOffset);
  return std::shared_ptr<const SoundTrack>(std::move(sound));
}

}  // namespace

// Adds nothing to Opened; the openers above take it as the Opened it derives from.
struct Media::Impl : Opened {};

Media::Media(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Media::Media(Media&&) noexcept = default;
Media& Media::operator=(Media&&) noexcept = default;
Media::~Media() = default;

Result<Media> Media::Open(std::shared_ptr<const ByteSource> source, std::string name,
                          MediaKind* failedKind) {
  // Cleared first, so a failure before any kind is tried names no kind.
  if (failedKind != nullptr) *failedKind = MediaKind::None;
  if (!source) return Fail("no bytes to open");
  // The probe bytes become the shared file bytes the openers read.
  Result<std::vector<uint8_t>> bytes = ReadProbeBytes(*source);
  if (!bytes) return bytes.failure();
  return Open(std::move(source), std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)),
              std::move(name), failedKind);
}

Result<Media> Media::Open(std::shared_ptr<const ByteSource> source, SharedBytes probeBytes,
                          std::string name, MediaKind* failedKind) {
  if (failedKind != nullptr) *failedKind = MediaKind::None;
  if (!source || !probeBytes) return Fail("no bytes to open");
  const uint64_t size = source->size();
  // The probe sees the source's full size alongside the bytes that were read.
  const std::vector<MediaKind> kinds = ProbeKinds({*probeBytes, size});
  if (kinds.empty()) return Fail(kNoMediaKind);

  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(probeBytes);
  impl->source = std::move(source);
  std::optional<Failure> firstFailure;
  for (const MediaKind kind : kinds) {
    // Each kind starts from a fresh description holding only the name and size.
    impl->description = MediaDescription{};
    impl->description.name = name;
    impl->description.size = size;
    Result<void> opened = OpenAs(*impl, kind);
    if (opened) {
      // Containers stay in their source.
      if (impl->disc || !impl->bigItems.empty()) impl->bytes.reset();
      return Media(std::move(impl));
    }
    // Only the first failure and its kind are kept; the failures of later kinds are dropped.
    if (!firstFailure) {
      firstFailure = opened.failure();
      if (failedKind != nullptr) *failedKind = kind;
    }
    // Clears what a failed picture or stream opener left behind, so the next kind does not inherit
    // it.
    impl->picture.reset();
    impl->contents = StreamContents{};
    impl->pictureChannels.clear();
  }
  // ProbeKinds returned at least one kind, so reaching here means every kind failed and
  // firstFailure is set.
  return *firstFailure;
}

MediaKind Media::kind() const {
  return impl_->description.kind;
}

const MediaDescription& Media::description() const {
  return impl_->description;
}

const std::string& Media::name() const {
  return impl_->description.name;
}

std::span<const uint8_t> Media::bytes() const {
  return impl_->bytes ? std::span<const uint8_t>(*impl_->bytes) : std::span<const uint8_t>();
}

const std::shared_ptr<const ByteSource>& Media::source() const {
  return impl_->source;
}

std::shared_ptr<const DiscImage> Media::disc() const {
  return impl_->disc;
}

const std::vector<BigItem>& Media::bigItems() const {
  return impl_->bigItems;
}

bool Media::hasFrames() const {
  const MediaDescription& description = impl_->description;
  // True in the cases frames() builds a source for. A cel of an unsupported depth keeps no
  // picture, so it has no frames.
  if (impl_->picture || description.kind == MediaKind::CelAnimation) return true;
  return description.stream && (description.stream->film || !impl_->pictureChannels.empty());
}

Result<std::unique_ptr<FrameSource>> Media::frames(std::optional<uint16_t> channel) const {
  const MediaDescription& description = impl_->description;
  // The checks run in this order, and only carried pictures accept a channel.
  if (impl_->picture) {
    if (channel) return Fail("a picture has no picture channels");
    return SinglePictureFrames(*impl_->picture);
  }
  if (description.kind == MediaKind::CelAnimation) {
    if (channel) return Fail("a file of many cels has no picture channels");
    return CelFileFrames(impl_->bytes);
  }
  if (description.stream && description.stream->film) {
    if (channel) return Fail("a film has no picture channels");
    return FilmFrameSource(impl_->bytes);
  }
  if (description.stream && !impl_->pictureChannels.empty()) {
    if (!channel) {
      // Without a channel, the first channel holding pictures is used.
      for (const PictureChannel& carrier : impl_->pictureChannels) {
        if (!carrier.frames.empty()) return CarriedPictureFrames(impl_->bytes, carrier.channel);
      }
      return Fail("no picture the stream carries decodes");
    }
    return CarriedPictureFrames(impl_->bytes, *channel);
  }
  if (!description.problem.empty()) return Fail(description.problem);
  return Fail(std::string("a ") + MediaKindName(description.kind) + " has no pictures");
}

bool Media::hasSound() const {
  return impl_->description.kind == MediaKind::SoundFile || !impl_->contents.tracks.empty();
}

Result<std::shared_ptr<const SoundTrack>> Media::sound(std::optional<uint32_t> channel) const {
  // Successful decodes are cached by channel, with nullopt standing for the default track. The
  // cache is mutable so this const method can fill it. Failures are not cached, so asking again
  // decodes again.
  if (const auto found = impl_->sounds.find(channel); found != impl_->sounds.end()) {
    return found->second;
  }
  Result<std::shared_ptr<const SoundTrack>> sound = Fail("no sound");
  if (impl_->description.kind == MediaKind::SoundFile) {
    // A sound file has one track, so any channel is refused.
    if (channel) return Fail("a sound file has one track; --track is for streams");
    sound = DecodeSoundFile(*impl_);
  } else if (impl_->description.kind == MediaKind::Stream) {
    sound = DecodeStreamTrack(*impl_, channel);
  } else {
    return Fail(std::string("a ") + MediaKindName(impl_->description.kind) + " has no sound");
  }
  // Only a successful decode enters the cache.
  if (sound) impl_->sounds[channel] = *sound;
  return sound;
}

}  // namespace lanternfish
