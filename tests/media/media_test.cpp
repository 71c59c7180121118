// The media core: the probe on one file of each kind, Media's descriptions, every frame source
// against the decoder it stands on (pixels and times), and sound against the decoders' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/cel.h"
#include "formats/cel_animation.h"
#include "formats/picture.h"
#include "media/frame_sources.h"
#include "media/media.h"
#include "sound/aiff.h"
#include "stream/sound.h"
#include "stream/stream.h"
#include "stream/stream_pictures.h"
#include "support/aiff_builder.h"
#include "support/anim_builder.h"
#include "support/big_builder.h"
#include "support/cel_builder.h"
#include "support/disc_builder.h"
#include "support/imag_builder.h"
#include "support/sound_builder.h"
#include "support/stream_builder.h"
#include "support/stream_picture_builder.h"

namespace {

using lanternfish::FrameSource;
using lanternfish::Media;
using lanternfish::MediaKind;
using lanternfish::VideoFrame;
using Bytes = std::vector<uint8_t>;

// Wraps bytes in an in-memory ByteSource, the form that Media::Open and ProbeSource take.
std::shared_ptr<const lanternfish::ByteSource> Source(const Bytes& bytes) {
  return lanternfish::MemorySource(bytes);
}

lanternfish::Result<Media> OpenBytes(const Bytes& bytes, const std::string& name = "file") {
  return Media::Open(Source(bytes), name);
}

// Builds a 4×2 uncoded 16-bit cel whose first and last values are `first`, so cels built with
// different values decode to different pixels.
support::CelRecipe SmallCel(int32_t first) {
  support::CelRecipe cel;
  cel.width = 4;
  cel.height = 2;
  cel.bitsPerPixel = 16;
  cel.uncoded = true;
  cel.values = {first, 0x03E0, 0x001F, 0x7FFF, 0, 0x1234, 0x4321, first};
  return cel;
}

// Cel k gets first value 0x0400 × (k+1), so three cels start with 0x0400, 0x0800 and 0x0C00 and
// every frame differs. header puts an ANIM header before them.
Bytes CelFile(size_t count, bool header) {
  support::CelAnimationRecipe recipe;
  for (size_t k = 0; k < count; ++k) {
    recipe.frames.push_back(SmallCel(static_cast<int32_t>(0x0400 * (k + 1))));
  }
  recipe.animHeader = header;
  return support::BuildCelAnimation(recipe);
}

Bytes SmallImag() {
  support::ImagRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.colours = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x1234, 0x4321, 0x0F0F};
  return support::BuildImag(recipe);
}

support::ImagRecipe SmallBannerRecipe() {
  support::ImagRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.colours = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x1234, 0x4321, 0x0F0F};
  return recipe;
}

// A banner's size check counts from byte 84: a small one needs the slack.
Bytes SmallBanner() {
  Bytes banner = support::BuildBanner(SmallBannerRecipe());
  // Pads the banner to 100 bytes with zeros, the slack its size check needs.
  banner.resize(100, 0);
  return banner;
}

Bytes SmallAiff() {
  support::sound::AiffRecipe recipe;
  recipe.channels = 1;
  // This gives one channel of 16-bit PCM tone at 22050 Hz lasting 0.05 s; the description test
  // expects that rate and coding.
  recipe.data = support::sound::Pcm16(support::sound::ToneSamples(22050, 1, 0.05));
  return support::sound::BuildAiff(recipe);
}

// A film of 12 frames with a sound track on channel 0 and one on channel 3.
support::sound::MovieRecipe SmallMovie() {
  support::sound::MovieRecipe movie;
  movie.width = 32;
  movie.height = 16;
  movie.frameCount = 12;
  // Frame k is expected at 40 + 20k stream ticks, starting from this first time.
  movie.firstFrameTime = 40;
  movie.streamHeader = true;
  // The channel-3 track becomes the clock track, which the description marks as the default.
  movie.clockChannel = 3;
  for (const uint16_t channel : {0, 3}) {
    support::sound::TrackRecipe track;
    track.channel = channel;
    track.channels = 1;
    // The tone differs by channel (200 and 203), so the two tracks decode to different sound.
    track.samples = support::sound::ToneSamples(22050, 1, 0.5, 200.0 + channel);
    movie.tracks.push_back(std::move(track));
  }
  return movie;
}

// Cel animation frames on channel 2 and a joined IMAG picture on channel 5.
Bytes CarryingStream() {
  using support::TwoPixelCel;
  namespace pure = support::pure;
  Bytes stream;
  // Appends a piece to the stream being built.
  const auto add = [&stream](const Bytes& piece) {
    stream.insert(stream.end(), piece.begin(), piece.end());
  };
  add(support::SubtypeChunk("CTRL", "SYNC", {}));
  add(support::AnimHeaderChunk(3, 2));
  add(support::AnimControlChunk(TwoPixelCel({1, 2}, {}), 2));
  add(support::AnimFrameChunk(TwoPixelCel({1, 2}, {0, pure::kRed, pure::kGreen}), 6, 100, 2));
  // The IMAG is split into pieces on channel 5 between the channel-2 frames, so a walk of channel
  // 2 must pass over it.
  for (const Bytes& piece : support::JoinChunks(SmallImag(), 16, 105, 5)) add(piece);
  add(support::AnimFrameChunk(TwoPixelCel({2, 1}, {}), 7, 110, 2));
  add(support::AnimFrameChunk(TwoPixelCel({1, 1}, {0, pure::kBlue}), 8, 120, 2));
  return stream;
}

// The disc holds two files (a.cel and Art/b) and one folder (Art), the counts its description must
// give.
Bytes DiscImageBytes() {
  support::DiscRecipe recipe;
  recipe.root = {support::DiscFile("a.cel", support::BuildCel(SmallCel(1))),
                 support::DiscFolder("Art", {support::DiscFile("b", Bytes(100, 7))})};
  return support::BuildDisc(recipe).image;
}

// Keeps only the first length bytes.
Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// The probe

TEST(Probe, NamesTheKindOfOneFileOfEach) {
  // A single cel without a header probes as Cel, but one cel behind an ANIM header is a
  // CelAnimation. A stream cut inside its first identifier is no kind.
  const struct {
    const char* name;
    Bytes bytes;
    MediaKind kind;
  } cases[] = {
      {"disc image", DiscImageBytes(), MediaKind::DiscImage},
      {"raw disc image", support::RawSectors(DiscImageBytes()), MediaKind::DiscImage},
      {"BIG archive", support::BuildBig({Bytes(10, 1), Bytes(20, 2)}), MediaKind::BigArchive},
      {"film", support::streams::TwoGreyFrameStream(), MediaKind::Stream},
      {"carried pictures", CarryingStream(), MediaKind::Stream},
      {"cels", CelFile(2, false), MediaKind::CelAnimation},
      {"one cel behind an ANIM header", CelFile(1, true), MediaKind::CelAnimation},
      {"one cel", support::BuildCel(SmallCel(1)), MediaKind::Cel},
      {"one cel as a file of cels", CelFile(1, false), MediaKind::Cel},
      {"IMAG", SmallImag(), MediaKind::Imag},
      {"banner", SmallBanner(), MediaKind::Banner},
      {"banner screen", support::BuildBannerScreen(SmallBannerRecipe()), MediaKind::Banner},
      {"AIFF", SmallAiff(), MediaKind::SoundFile},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, MediaKind::None},
      {"empty", Bytes{}, MediaKind::None},
      {"a stream cut inside its first identifier", Cut(support::streams::TwoGreyFrameStream(), 3),
       MediaKind::None},
  };
  for (const auto& c : cases) {
    // Each case goes through both Probe on the in-memory bytes and ProbeSource on a source. The
    // source never refuses a read, so ProbeSource must succeed and agree with Probe.
    const lanternfish::ProbeInput input{c.bytes, c.bytes.size()};
    EXPECT_EQ(lanternfish::Probe(input), c.kind) << c.name;
    const lanternfish::Result<MediaKind> probed = lanternfish::ProbeSource(*Source(c.bytes));
    ASSERT_TRUE(probed.ok()) << c.name;
    EXPECT_EQ(*probed, c.kind) << c.name;
  }
}

TEST(Probe, TableOrderDecidesAndLaterKindsRemainCandidates) {
  const auto& table = lanternfish::Recognisers();
  const std::vector<MediaKind> order = {
      MediaKind::DiscImage, MediaKind::BigArchive, MediaKind::Stream, MediaKind::CelAnimation,
      MediaKind::Cel,       MediaKind::Imag,       MediaKind::Banner, MediaKind::SoundFile};
  ASSERT_EQ(table.size(), order.size());
  // The recogniser table is tried in this order, and the first kind that accepts is the probe's
  // answer.
  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(table[k].kind, order[k]) << k;
  // A file of two cels is an animation first and a cel after it.
  const Bytes cels = CelFile(2, false);
  // ProbeKinds lists every kind that accepts, in table order, so a two-cel file gives CelAnimation
  // and then Cel.
  EXPECT_EQ(lanternfish::ProbeKinds({cels, cels.size()}),
            (std::vector<MediaKind>{MediaKind::CelAnimation, MediaKind::Cel}));
}

// A source whose reads fail after the first bytes: the failure says where. It may claim to be
// longer than its bytes, which it ends with zeros.
class FailingSource final : public lanternfish::ByteSource {
 public:
  // A size of 0 means the claimed size is the bytes' own length.
  explicit FailingSource(Bytes bytes, uint64_t size = 0)
      : bytes_(std::move(bytes)), size_(size == 0 ? bytes_.size() : size) {
    // Only up to kProbeHeadLength bytes are kept, padded with zeros when the claimed size runs
    // past the bytes. Any read reaching beyond the head therefore fails.
    bytes_.resize(std::min<uint64_t>(size_, lanternfish::kProbeHeadLength));
  }
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    // A read must lie wholly inside the kept bytes; no partial read is given.
    if (offset + out.size() > bytes_.size()) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

 private:
  Bytes bytes_;
  uint64_t size_ = 0;
};

TEST(Probe, ReadsTheHeadFirstAndReportsARefusedRead) {
  Bytes longStream = support::streams::TwoGreyFrameStream();
  // The stream runs past the head, so recognising it needs a read beyond the head. That read
  // fails, and the failure reports offset kProbeHeadLength.
  longStream.resize(lanternfish::kProbeHeadLength + 100);
  const lanternfish::Result<MediaKind> probed = lanternfish::ProbeSource(FailingSource(longStream));
  ASSERT_FALSE(probed.ok());
  EXPECT_EQ(probed.failure().offset, lanternfish::kProbeHeadLength);
  // A disc image is told by its head alone: nothing after it is read.
  Bytes disc = DiscImageBytes();
  // Doubling the length leaves bytes past the head that would fail if read, so success shows the
  // probe stopped at the head.
  disc.resize(lanternfish::kProbeHeadLength * 2);
  const lanternfish::Result<MediaKind> discProbe = lanternfish::ProbeSource(FailingSource(disc));
  ASSERT_TRUE(discProbe.ok()) << discProbe.reason();
  EXPECT_EQ(*discProbe, MediaKind::DiscImage);
  // A file longer than any picture is read whole only when its head may begin a kind that long:
  // cels at its start are none, a stream's chunks are.
  const uint64_t longer = lanternfish::kMaxPictureFileLength + 1;
  const lanternfish::Result<MediaKind> cels =
      lanternfish::ProbeSource(FailingSource(CelFile(2, false), longer));
  ASSERT_TRUE(cels.ok()) << cels.reason();
  EXPECT_EQ(*cels, MediaKind::None);
  const lanternfish::Result<MediaKind> stream =
      lanternfish::ProbeSource(FailingSource(support::streams::TwoGreyFrameStream(), longer));
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.failure().offset, lanternfish::kProbeHeadLength);
}

// ---------------------------------------------------------------------------------------------
// Opening and descriptions

TEST(Media, DescribesEachKind) {
  {
    const auto media = OpenBytes(support::BuildCel(SmallCel(1)), "x.cel");
    ASSERT_TRUE(media.ok()) << media.reason();
    const lanternfish::MediaDescription& d = media->description();
    EXPECT_EQ(d.name, "x.cel");
    EXPECT_EQ(d.kind, MediaKind::Cel);
    EXPECT_EQ(d.kindText, "cel");
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 2);
    ASSERT_TRUE(d.cel);
    EXPECT_EQ(d.cel->bitsPerPixel, 16);
    // Not coded, matching the recipe's uncoded cel.
    EXPECT_FALSE(d.cel->coded);
    EXPECT_TRUE(media->hasFrames());
    EXPECT_FALSE(media->hasSound());
  }
  {
    const auto media = OpenBytes(SmallImag());
    ASSERT_TRUE(media.ok()) << media.reason();
    EXPECT_EQ(media->kind(), MediaKind::Imag);
    // The layout text includes its leading ", ".
    EXPECT_EQ(media->description().imagLayout, ", 16-bit row pairs");
  }
  {
    const auto media = OpenBytes(SmallBanner());
    ASSERT_TRUE(media.ok()) << media.reason();
    EXPECT_EQ(media->kind(), MediaKind::Banner);
    EXPECT_EQ(media->description().width, 4);
    // A banner screen also probes as Banner, with the same 4×2 size.
    const auto screen = OpenBytes(support::BuildBannerScreen(SmallBannerRecipe()));
    ASSERT_TRUE(screen.ok()) << screen.reason();
    EXPECT_EQ(screen->kind(), MediaKind::Banner);
    EXPECT_EQ(screen->description().height, 2);
  }
  {
    const auto media = OpenBytes(CelFile(3, true));
    ASSERT_TRUE(media.ok()) << media.reason();
    EXPECT_EQ(media->kind(), MediaKind::CelAnimation);
    EXPECT_EQ(media->description().frames, 3u);
  }
  {
    const auto media = OpenBytes(support::BuildBig({Bytes(10, 1), Bytes(20, 2)}), "dir/A.BIG");
    ASSERT_TRUE(media.ok()) << media.reason();
    // The description counts 2 items, while bigItems() holds 3 entries. No bytes of the archive
    // are kept on the Media.
    EXPECT_EQ(media->description().bigItems, 2u);
    ASSERT_EQ(media->bigItems().size(), 3u);
    EXPECT_TRUE(media->bytes().empty());
  }
  {
    const auto media = OpenBytes(DiscImageBytes());
    ASSERT_TRUE(media.ok()) << media.reason();
    ASSERT_TRUE(media->description().disc);
    // Files are counted through the folder tree: a.cel and Art/b make 2, and Art is the one
    // folder.
    EXPECT_EQ(media->description().disc->files, 2u);
    EXPECT_EQ(media->description().disc->folders, 1u);
    EXPECT_TRUE(media->disc());
  }
  {
    const auto media = OpenBytes(SmallAiff());
    ASSERT_TRUE(media.ok()) << media.reason();
    ASSERT_TRUE(media->description().soundFile);
    EXPECT_EQ(media->description().soundFile->rate, 22050u);
    EXPECT_EQ(media->description().soundFile->coding, "16-bit PCM");
    EXPECT_TRUE(media->hasSound());
    EXPECT_FALSE(media->hasFrames());
  }
}

TEST(Media, DescribesAStreamsFilmTracksAndCarriedPictures) {
  const auto film = OpenBytes(support::sound::BuildMovie(SmallMovie()));
  ASSERT_TRUE(film.ok()) << film.reason();
  const lanternfish::MediaDescription& d = film->description();
  EXPECT_EQ(d.kindText, "stream");
  EXPECT_EQ(d.width, 32);
  EXPECT_EQ(d.height, 16);
  ASSERT_TRUE(d.stream);
  EXPECT_TRUE(d.stream->film);
  // promisedFrames and the counted filmFrames both give 12.
  EXPECT_EQ(d.stream->promisedFrames, 12);
  EXPECT_EQ(d.frames, 12u);
  EXPECT_EQ(d.stream->filmFrames, 12u);
  ASSERT_EQ(d.stream->tracks.size(), 2u);
  // tracks[1] is the channel-3 clock track and the only default; the channel-0 track is not
  // default.
  EXPECT_FALSE(d.stream->tracks[0].byDefault);
  EXPECT_TRUE(d.stream->tracks[1].clockTrack);
  EXPECT_TRUE(d.stream->tracks[1].byDefault);
  ASSERT_TRUE(d.durationSeconds);
  // Each stream tick lasts 184/44100 s, and each frame spans 20 ticks. So 12 × 20 × 184 / 44100 =
  // 44160 / 44100 ≈ 1.0014 s.
  EXPECT_NEAR(*d.durationSeconds, 12 * 20 * 184.0 / 44100, 1e-9);

  const auto carrying = OpenBytes(CarryingStream());
  ASSERT_TRUE(carrying.ok()) << carrying.reason();
  EXPECT_EQ(carrying->description().kindText, "picture stream");
  // 4 frames in all: three cel frames on channel 2 and the joined IMAG on channel 5.
  EXPECT_EQ(carrying->description().frames, 4u);
  ASSERT_EQ(carrying->description().stream->pictureChannels.size(), 2u);
  EXPECT_TRUE(carrying->description().stream->pictureChannels[0].celAnimation);
  EXPECT_TRUE(carrying->description().stream->pictureChannels[1].joinedImag);

  support::sound::MovieRecipe soundOnly = SmallMovie();
  // With no frames the same stream reads as a sound stream that still has sound.
  soundOnly.frameCount = 0;
  const auto sound = OpenBytes(support::sound::BuildMovie(soundOnly));
  ASSERT_TRUE(sound.ok()) << sound.reason();
  EXPECT_EQ(sound->description().kindText, "sound stream");
  EXPECT_FALSE(sound->hasFrames());
  EXPECT_TRUE(sound->hasSound());
}

TEST(Media, FailuresCarryTheirReasonAndOffset) {
  // No kind at all.
  const auto text = OpenBytes(Bytes{'h', 'e', 'l', 'l', 'o'});
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.reason(), "no 3DO kind");
  // A cel whose pixel data the file cuts short: where the file ends.
  const Bytes cel = support::BuildCel(SmallCel(1));
  // (The payload may run 8 bytes into the zeros after the file.)
  const auto cut = OpenBytes(Cut(cel, cel.size() - 12));
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.reason().find("cel data ends at byte"), std::string::npos) << cut.reason();
  // The offset is the cut length, which is where the file ends.
  EXPECT_EQ(cut.failure().offset, cel.size() - 12);
  // A stream with a film header of another compression and nothing else.
  const Bytes other = support::streams::FilmHeaderChunk(16, 4, 1, "rle ");
  const auto notCinepak = OpenBytes(other);
  ASSERT_FALSE(notCinepak.ok());
  EXPECT_EQ(notCinepak.reason(), "not Cinepak");
  // No source at all.
  EXPECT_FALSE(Media::Open(nullptr, "none").ok());
}

TEST(Media, AFailureNamesTheKindItFailedAsAndOnlyDamageHasAnOffset) {
  MediaKind failed = MediaKind::Stream;
  // The third argument receives the kind Open failed as. Text that matches no kind overwrites the
  // starting value with None.
  ASSERT_FALSE(Media::Open(Source(Bytes{'h', 'e', 'l', 'l', 'o'}), "text", &failed).ok());
  EXPECT_EQ(failed, MediaKind::None);
  const Bytes cel = support::BuildCel(SmallCel(1));
  ASSERT_FALSE(Media::Open(Source(Cut(cel, cel.size() - 12)), "cut", &failed).ok());
  EXPECT_EQ(failed, MediaKind::Cel);
  // A cel header with no pixel data chunk after it is no damage with a place.
  const auto noPixels = Media::Open(Source(Cut(cel, 80)), "head", &failed);
  ASSERT_FALSE(noPixels.ok());
  EXPECT_EQ(failed, MediaKind::Cel);
  EXPECT_FALSE(noPixels.failure().offset) << noPixels.reason();
  const Bytes other = support::streams::FilmHeaderChunk(16, 4, 1, "rle ");
  // A film header of a non-Cinepak compression fails as Stream.
  ASSERT_FALSE(Media::Open(Source(other), "film", &failed).ok());
  EXPECT_EQ(failed, MediaKind::Stream);
}

TEST(Media, AFileOfCelsShowsAsTheCelItBeginsWith) {
  // With or without an ANIM header, an animation's description carries its first cel's layout: 16
  // bits and uncoded.
  for (const bool header : {false, true}) {
    const auto cels = OpenBytes(CelFile(3, header));
    ASSERT_TRUE(cels.ok()) << cels.reason();
    ASSERT_EQ(cels->kind(), MediaKind::CelAnimation);
    const auto& layout = cels->description().cel;
    ASSERT_TRUE(layout) << header;
    EXPECT_EQ(layout->bitsPerPixel, 16);
    EXPECT_FALSE(layout->coded);
  }
}

TEST(Media, AStreamTellsThePicturesItsWalkPassedOver) {
  // A joined picture that lacks its last piece, then a whole one.
  support::ImagRecipe imag;
  imag.width = 2;
  imag.height = 2;
  imag.colours = {0x7c00, 0x03e0, 0x001f, 0x7fff};
  const std::vector<Bytes> join = support::JoinChunks(support::BuildImag(imag), 24);
  // The first piece comes alone and then all pieces follow. The lone piece brings 24 of the 40
  // bytes and is skipped at offset 0, and the full set then decodes as the one frame.
  Bytes stream = join[0];
  for (const Bytes& piece : join) stream.insert(stream.end(), piece.begin(), piece.end());
  const auto opened = OpenBytes(stream);
  ASSERT_TRUE(opened.ok()) << opened.reason();
  const auto& channels = opened->description().stream->pictureChannels;
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].frames, 1u);
  EXPECT_EQ(channels[0].damaged, 1u);
  ASSERT_EQ(channels[0].skipped.size(), 1u);
  EXPECT_EQ(channels[0].skipped[0].offset, 0u);
  EXPECT_FALSE(channels[0].skipped[0].notAPicture);
  EXPECT_EQ(channels[0].skipped[0].text,
            "offset 0x0: joined IMAG of 40 bytes is incomplete: its pieces bring 24, skipped");
  EXPECT_TRUE(channels[0].notPictures.empty());
}

TEST(Media, EveryCutOfEachKindOpensOrFailsCleanly) {
  const Bytes files[] = {support::BuildCel(SmallCel(1)),
                         CelFile(2, true),
                         SmallImag(),
                         SmallAiff(),
                         CarryingStream(),
                         support::streams::TwoGreyFrameStream()};
  for (const Bytes& file : files) {
    // Every prefix, from empty to the whole file, is opened. A failed open is accepted, but an
    // opened one must get through up to eight next() calls and a sound decode.
    for (size_t length = 0; length <= file.size(); ++length) {
      const auto media = OpenBytes(Cut(file, length));
      if (!media.ok()) continue;
      if (media->hasFrames()) {
        auto frames = media->frames();
        if (frames.ok()) {
          for (int k = 0; k < 8; ++k) (void)(*frames)->next();
        }
      }
      if (media->hasSound()) (void)media->sound();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Frames, against the decoders they stand on

std::vector<VideoFrame> AllFrames(FrameSource& source) {
  // A failed next() is passed over and the loop goes on, while a null frame ends the walk. Each
  // frame is copied into the result.
  std::vector<VideoFrame> frames;
  for (;;) {
    const lanternfish::Result<const VideoFrame*> frame = source.next();
    if (!frame.ok()) continue;
    if (*frame == nullptr) break;
    frames.push_back(**frame);
  }
  return frames;
}

TEST(Frames, AFilmGivesWhatTheStreamWalkDecodesAtItsChunkTimes) {
  const Bytes bytes = support::sound::BuildMovie(SmallMovie());
  const auto media = OpenBytes(bytes);
  ASSERT_TRUE(media.ok()) << media.reason();
  auto frames = media->frames();
  ASSERT_TRUE(frames.ok()) << frames.reason();
  EXPECT_EQ((*frames)->frameCount(), 12u);
  const std::vector<VideoFrame> got = AllFrames(**frames);
  ASSERT_EQ(got.size(), 12u);

  // The walk itself: the first frame from the opening, then NextFrame, passing over the calls
  // that meet no frame.
  lanternfish::StreamState stream;
  lanternfish::CurrentPicture picture;
  // The expected frames come from a direct walk of the same bytes with OpenStream and NextFrame.
  ASSERT_EQ(lanternfish::OpenStream(stream, picture, Source(bytes)),
            lanternfish::OpenStreamCode::Ok);
  for (size_t k = 0; k < got.size(); ++k) {
    // The first frame comes from OpenStream alone, so only for k > 0 the walk calls NextFrame up
    // to four times until its position reaches the frame's offset.
    for (int call = 0; k > 0 && call < 4 && stream.currentPosition != got[k].offset; ++call) {
      EXPECT_EQ(lanternfish::NextFrame(stream, picture), lanternfish::NextFrameCode::Ok);
    }
    EXPECT_EQ(got[k].offset, stream.currentPosition) << k;
    EXPECT_EQ(got[k].picture.pixels, picture.pixels) << k;
    EXPECT_EQ(got[k].index, k);
    // Frame k is at 40 + 20k stream ticks, so frame 3 is at tick 100.
    EXPECT_EQ(got[k].time, (lanternfish::Timestamp{40 + 20 * static_cast<int64_t>(k),
                                                   lanternfish::kStreamClock}))
        << k;
  }
}

// Frame k, reached directly, after stepping past it or from the start, is frame k of the walk.
void ExpectFrameKIsSteppingToK(FrameSource& source, const std::vector<VideoFrame>& walk) {
  // The order is last, then 1, then 0 (backwards), then the middle and the frame after it, so
  // seeking goes both backward and forward.
  const uint64_t order[] = {walk.size() - 1, 1, 0, walk.size() / 2, walk.size() / 2 + 1};
  for (const uint64_t k : order) {
    const lanternfish::Result<const VideoFrame*> frame = source.frame(k);
    ASSERT_TRUE(frame.ok()) << k << frame.reason();
    ASSERT_NE(*frame, nullptr);
    EXPECT_EQ((*frame)->index, k);
    EXPECT_EQ((*frame)->picture.pixels, walk[k].picture.pixels) << k;
    EXPECT_EQ((*frame)->time, walk[k].time) << k;
  }
  // An index equal to the count is past the end and fails.
  EXPECT_FALSE(source.frame(walk.size()).ok());
}

TEST(Frames, FrameKEqualsSteppingToKForEverySource) {
  const Bytes film = support::sound::BuildMovie(SmallMovie());
  const Bytes cels = CelFile(5, true);
  const Bytes carrying = CarryingStream();
  for (const Bytes* file : {&film, &cels, &carrying}) {
    const auto media = OpenBytes(*file);
    ASSERT_TRUE(media.ok()) << media.reason();
    auto walker = media->frames();
    // Two sources from one Media: one is walked to its end and the other seeks, so seeking is
    // checked against a separate walk.
    auto seeker = media->frames();
    ASSERT_TRUE(walker.ok() && seeker.ok());
    const std::vector<VideoFrame> walk = AllFrames(**walker);
    ASSERT_GE(walk.size(), 3u);
    ExpectFrameKIsSteppingToK(**seeker, walk);
  }
}

TEST(Frames, CelsAreDecodedAsTheirChunksDecodeAndTimedByTheAnimRate) {
  const Bytes file = CelFile(3, true);
  const auto media = OpenBytes(file);
  ASSERT_TRUE(media.ok()) << media.reason();
  auto frames = media->frames();
  ASSERT_TRUE(frames.ok());
  const std::vector<VideoFrame> got = AllFrames(**frames);
  // Expected pixels come from decoding each frame's chunks in order, with one CelState carried
  // across the frames.
  const lanternfish::CelAnimation animation = lanternfish::FindCelAnimationFrames(file);
  ASSERT_EQ(got.size(), animation.frames.size());
  lanternfish::CelState cel;
  for (size_t k = 0; k < got.size(); ++k) {
    lanternfish::CurrentPicture picture;
    ASSERT_EQ(lanternfish::DecodeCelChunks(cel, picture, animation.frames[k]),
              lanternfish::CelFrameResult::Decoded);
    EXPECT_EQ(got[k].picture.pixels, picture.pixels) << k;
  }
  const std::optional<uint32_t> rate = lanternfish::AnimHeaderFrameRate(file);
  ASSERT_TRUE(rate && *rate > 0);
  EXPECT_EQ((*frames)->timing().source, lanternfish::FrameTimingSource::AnimRate);
  // The ANIM rate is sixtieths of a second per frame, so frame 2 falls at 2 × rate / 60 s.
  EXPECT_DOUBLE_EQ(got[2].time.seconds(), 2.0 * *rate / 60);
}

TEST(Frames, CarriedPicturesOfTheFirstChannelOrTheOneAsked) {
  const Bytes stream = CarryingStream();
  const auto media = OpenBytes(stream);
  ASSERT_TRUE(media.ok()) << media.reason();
  auto first = media->frames();
  ASSERT_TRUE(first.ok());
  const std::vector<VideoFrame> got = AllFrames(**first);
  // Without a channel, frames come from the first picture channel, 2. Its three cel frames are
  // checked against StreamPictures walking channel 2.
  ASSERT_EQ(got.size(), 3u);
  lanternfish::StreamPictures walk(stream, 2);
  for (size_t k = 0; k < got.size(); ++k) {
    lanternfish::CurrentPicture picture;
    lanternfish::StreamPicture info;
    ASSERT_TRUE(walk.next(picture, info));
    EXPECT_EQ(got[k].picture.pixels, picture.pixels) << k;
    EXPECT_EQ(got[k].time, (lanternfish::Timestamp{info.time, lanternfish::kStreamClock})) << k;
  }
  // Channel 5 holds the one joined IMAG, and channel 9 carries no pictures.
  auto joined = media->frames(5);
  ASSERT_TRUE(joined.ok()) << joined.reason();
  EXPECT_EQ((*joined)->frameCount(), 1u);
  EXPECT_FALSE(media->frames(9).ok());
}

TEST(Frames, ASinglePictureIsOneFrameAtZero) {
  const support::CelRecipe recipe = SmallCel(1);
  const Bytes file = support::BuildCel(recipe);
  const auto media = OpenBytes(file);
  ASSERT_TRUE(media.ok());
  auto frames = media->frames();
  ASSERT_TRUE(frames.ok());
  const std::vector<VideoFrame> got = AllFrames(**frames);
  ASSERT_EQ(got.size(), 1u);
  lanternfish::CelState cel;
  lanternfish::CurrentPicture picture;
  // The same cel is loaded and decoded directly for comparison. A single picture is frame 0 at
  // time 0, and asking it for channel 1 fails.
  ASSERT_EQ(lanternfish::LoadCelImage(cel, picture, lanternfish::FileImageOf(file)),
            lanternfish::CelResult::Loaded);
  ASSERT_EQ(lanternfish::DecodeCel(cel, picture), lanternfish::DecodeCelResult::Decoded);
  EXPECT_EQ(got[0].picture.pixels, picture.pixels);
  EXPECT_EQ(got[0].time.seconds(), 0.0);
  EXPECT_FALSE(media->frames(1).ok());
}

// ---------------------------------------------------------------------------------------------
// The timing rule

TEST(FrameTiming, OneRuleForEveryFrameSequence) {
  using lanternfish::FrameTimingSource;
  // The input gives frame count, ANIM rate, chunk times in stream ticks and film scale. The first
  // usable rule wins: a nonzero ANIM rate (rate/60 s a frame), then strictly rising chunk times
  // (184/44100 s a tick), then an in-range film scale (1/scale s a frame from the first chunk
  // time), else twelve a second from zero.
  const struct {
    const char* name;
    lanternfish::FrameTimingInput input;
    FrameTimingSource source;
    std::vector<double> seconds;
  } cases[] = {
      {"the ANIM rate first",
       {3, 5, {0, 10, 20}, 15},
       FrameTimingSource::AnimRate,
       {0, 5 / 60.0, 10 / 60.0}},
      {"a zero ANIM rate is unusable",
       {2, 0, {}, std::nullopt},
       FrameTimingSource::Default,
       {0, 1 / 12.0}},
      {"rising chunk times keep the stream clock",
       {3, std::nullopt, {10, 30, 50}, 15},
       FrameTimingSource::ChunkTimes,
       {10 * 184 / 44100.0, 30 * 184 / 44100.0, 50 * 184 / 44100.0}},
      {"equal times give no pace: the film scale from the first time",
       {3, std::nullopt, {10, 10, 10}, 15},
       FrameTimingSource::FilmScale,
       {10 * 184 / 44100.0, 10 * 184 / 44100.0 + 1 / 15.0, 10 * 184 / 44100.0 + 2 / 15.0}},
      {"falling times, no scale: twelve a second",
       {3, std::nullopt, {0, 48, 24}, std::nullopt},
       FrameTimingSource::Default,
       {0, 1 / 12.0, 2 / 12.0}},
      {"a scale out of its range",
       {2, std::nullopt, {}, 500},
       FrameTimingSource::Default,
       {0, 1 / 12.0}},
      {"one frame keeps its time",
       {1, std::nullopt, {7}, std::nullopt},
       FrameTimingSource::ChunkTimes,
       {7 * 184 / 44100.0}},
      {"nothing at all",
       {2, std::nullopt, {}, std::nullopt},
       FrameTimingSource::Default,
       {0, 1 / 12.0}},
  };
  for (const auto& c : cases) {
    const lanternfish::FrameTiming timing = lanternfish::TimeFrameSequence(c.input);
    EXPECT_EQ(timing.source, c.source) << c.name;
    ASSERT_EQ(timing.ticks.size(), c.seconds.size()) << c.name;
    for (size_t k = 0; k < c.seconds.size(); ++k) {
      EXPECT_NEAR(timing.seconds(k), c.seconds[k], 1e-12) << c.name << " " << k;
    }
  }
  // The mean rate of rising times, and the duration the last frame adds.
  const lanternfish::FrameTiming timed = lanternfish::TimeFrameSequence({3, {}, {10, 30, 50}, {}});
  // The times rise by 20 ticks, so the mean rate is 44100 / 184 / 20 ≈ 11.98 frames a second.
  EXPECT_NEAR(timed.framesPerSecond, 44100.0 / 184 / 20, 1e-9);
  // That is 60 ticks of 184/44100 s, about 0.2503 s.
  EXPECT_NEAR(timed.durationSeconds(), 60 * 184 / 44100.0, 1e-12);
}

TEST(FrameTiming, PlaybackTicksKeepTheRateOverALongRun) {
  // Twelve a second: the rounded start times 0, 8, 17, 25 keep the rate.
  EXPECT_EQ(lanternfish::PlaybackTicks(lanternfish::TimeFrameSequence({4, {}, {}, {}})),
            (std::vector<int32_t>{8, 9, 8, 8}));
  // A lone frame at twelve a second also lasts 8 ticks.
  EXPECT_EQ(lanternfish::PlaybackTicks(lanternfish::TimeFrameSequence({1, {}, {}, {}})),
            std::vector<int32_t>{8});
  // Frames closer than a timer tick still stay one tick; chunk times that fall are not used.
  EXPECT_EQ(lanternfish::PlaybackTicks(lanternfish::TimeFrameSequence({3, {}, {0, 1, 121}, {}})),
            (std::vector<int32_t>{1, 50, 50}));
  EXPECT_EQ(lanternfish::PlaybackTicks(lanternfish::TimeFrameSequence({3, {}, {0, 48, 24}, {}})),
            (std::vector<int32_t>{8, 9, 9}));
}

// ---------------------------------------------------------------------------------------------
// Sound

TEST(Sound, AStreamsTrackIsWhatTheTrackDecoderGives) {
  const Bytes bytes = support::sound::BuildMovie(SmallMovie());
  const auto media = OpenBytes(bytes);
  ASSERT_TRUE(media.ok());
  const lanternfish::StreamContents contents = lanternfish::FindStreamContents(bytes);
  for (const std::optional<uint32_t> channel :
       {std::optional<uint32_t>(), std::optional<uint32_t>(0), std::optional<uint32_t>(3)}) {
    // No channel asks for the default track; the expected track is then taken from defaultTrack().
    const auto sound = media->sound(channel);
    ASSERT_TRUE(sound.ok()) << sound.reason();
    const lanternfish::StreamSoundChannel* track =
        channel ? contents.track(*channel) : contents.defaultTrack();
    ASSERT_NE(track, nullptr);
    lanternfish::SoundTrack expected;
    std::string message;
    ASSERT_EQ(lanternfish::DecodeSoundTrack(bytes, *track, expected, message),
              lanternfish::SoundResult::Ok);
    // The sound must match what DecodeSoundTrack gives for the same track, compared as WAV files,
    // and must have the same start time.
    EXPECT_EQ(lanternfish::WavFile(**sound), lanternfish::WavFile(expected));
    EXPECT_EQ((*sound)->startTime, expected.startTime);
  }
  // The default track is the clock track, decoded once.
  EXPECT_EQ(media->sound()->get(), media->sound()->get());
  // A channel with no track fails, and the reason names the channel.
  EXPECT_EQ(media->sound(7).reason(), "no sound track 7");
}

TEST(Sound, AnAiffFileIsWhatTheAiffDecoderGives) {
  const Bytes bytes = SmallAiff();
  const auto media = OpenBytes(bytes);
  ASSERT_TRUE(media.ok());
  const auto sound = media->sound();
  ASSERT_TRUE(sound.ok()) << sound.reason();
  lanternfish::AiffInfo info;
  lanternfish::SoundTrack expected;
  std::string message;
  ASSERT_EQ(lanternfish::DecodeAiff(bytes, info, expected, message), lanternfish::AiffResult::Ok);
  EXPECT_EQ(lanternfish::WavFile(**sound), lanternfish::WavFile(expected));
  // Asking the AIFF for track 1 fails.
  EXPECT_FALSE(media->sound(1).ok());
  // A picture has none.
  const auto picture = OpenBytes(SmallImag());
  ASSERT_TRUE(picture.ok());
  EXPECT_FALSE(picture->sound().ok());
}

}  // namespace
