#include "media/frame_sources.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "formats/cel_animation.h"
#include "io/byte_reader.h"
#include "media/reasons.h"
#include "stream/stream.h"
#include "stream/stream_pictures.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

constexpr uint64_t kChunkHeader = 8;
constexpr uint64_t kAnimFrameRateOffset = 20;
constexpr uint64_t kChunkSizeOffset = 4;
constexpr uint64_t kSubtypeOffset = 16;

// Bytes in memory, shared with the Media that read them, as a source the stream walk reads.
class SharedBytesSource final : public ByteSource {
 public:
  explicit SharedBytesSource(SharedBytes bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_->size(); }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset > bytes_->size() || out.size() > bytes_->size() - offset) return false;
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

 private:
  SharedBytes bytes_;
};

Failure NoFrame(uint64_t k) {
  return Fail("no frame " + std::to_string(k));
}

// The walk to frame k shared by every source whose frames build on the ones before: from the
// start again when k lies behind, then frame after frame. nextIndex is the source's count of the
// frames it has tried, so each call of next() tries frame nextIndex, decoded or not.
Result<const VideoFrame*> StepTo(FrameSource& source, uint64_t k, const uint64_t& nextIndex) {
  if (k < nextIndex) source.rewind();
  for (;;) {
    const uint64_t attempt = nextIndex;
    Result<const VideoFrame*> frame = source.next();
    if (frame.ok() && *frame == nullptr) return NoFrame(k);
    if (attempt == k) return frame;
    if (attempt > k) return NoFrame(k);
  }
}

class SinglePicture final : public FrameSource {
 public:
  explicit SinglePicture(CurrentPicture picture) {
    frame_.picture = std::move(picture);
    timing_ = TimeFrameSequence({1, std::nullopt, {}, std::nullopt});
    frame_.time = timing_.time(0);
  }
  std::optional<uint64_t> frameCount() const override { return 1; }
  const FrameTiming& timing() const override { return timing_; }
  Result<const VideoFrame*> next() override {
    if (given_) return static_cast<const VideoFrame*>(nullptr);
    given_ = true;
    return &frame_;
  }
  Result<const VideoFrame*> frame(uint64_t k) override {
    if (k != 0) return NoFrame(k);
    given_ = true;
    return &frame_;
  }
  void rewind() override { given_ = false; }

 private:
  VideoFrame frame_;
  FrameTiming timing_;
  bool given_ = false;
};

class CelFrames final : public FrameSource {
 public:
  CelFrames(SharedBytes file, CelAnimation cels) : file_(std::move(file)), cels_(std::move(cels)) {
    FrameTimingInput input;
    input.count = cels_.frames.size();
    input.animRate = AnimHeaderFrameRate(*file_);
    timing_ = TimeFrameSequence(input);
  }
  std::optional<uint64_t> frameCount() const override { return cels_.frames.size(); }
  const FrameTiming& timing() const override { return timing_; }
  Result<const VideoFrame*> next() override {
    if (next_ >= cels_.frames.size()) return static_cast<const VideoFrame*>(nullptr);
    const uint64_t k = next_++;
    const CelFrameChunks& chunks = cels_.frames[static_cast<size_t>(k)];
    const auto offset = static_cast<uint64_t>(chunks.pdat.data() - file_->data());
    // Decoded into a copy, so that a frame that fails leaves the one given before as it was.
    CurrentPicture decoded;
    if (DecodeCelChunks(cel_, decoded, chunks) != CelFrameResult::Decoded) {
      return Fail("cel " + std::to_string(k) + " does not decode", offset);
    }
    frame_.picture = std::move(decoded);
    frame_.index = k;
    frame_.time = timing_.time(static_cast<size_t>(k));
    frame_.offset = offset;
    return &frame_;
  }
  Result<const VideoFrame*> frame(uint64_t k) override {
    if (k >= cels_.frames.size()) return NoFrame(k);
    return StepTo(*this, k, next_);
  }
  // The palette a cel without "PLUT" takes is the one of the cels before it: start afresh.
  void rewind() override {
    cel_ = CelState{};
    next_ = 0;
  }

 private:
  SharedBytes file_;
  CelAnimation cels_;
  CelState cel_;
  FrameTiming timing_;
  VideoFrame frame_;
  uint64_t next_ = 0;
};

class CarriedPictures final : public FrameSource {
 public:
  CarriedPictures(SharedBytes stream, uint16_t channel, std::vector<uint32_t> times)
      : stream_(std::move(stream)), channel_(channel) {
    FrameTimingInput input;
    input.count = times.size();
    input.chunkTimes = std::move(times);
    timing_ = TimeFrameSequence(input);
    rewind();
  }
  std::optional<uint64_t> frameCount() const override { return timing_.ticks.size(); }
  const FrameTiming& timing() const override { return timing_; }
  Result<const VideoFrame*> next() override {
    // Only the pictures that decode are frames; the survey that counted them passed over the
    // same ones.
    StreamPicture info;
    while (next_ < timing_.ticks.size()) {
      CurrentPicture decoded;
      if (!walk_->next(decoded, info)) break;
      if (info.result != StreamPictureResult::Decoded) continue;
      frame_.picture = std::move(decoded);
      frame_.index = next_;
      frame_.time = timing_.time(static_cast<size_t>(next_));
      frame_.offset = info.offset;
      ++next_;
      return &frame_;
    }
    return static_cast<const VideoFrame*>(nullptr);
  }
  Result<const VideoFrame*> frame(uint64_t k) override {
    if (k >= timing_.ticks.size()) return NoFrame(k);
    return StepTo(*this, k, next_);
  }
  void rewind() override {
    walk_ = std::make_unique<StreamPictures>(*stream_, channel_);
    next_ = 0;
  }

 private:
  SharedBytes stream_;
  uint16_t channel_;
  std::unique_ptr<StreamPictures> walk_;
  FrameTiming timing_;
  VideoFrame frame_;
  uint64_t next_ = 0;
};

// A film's frame chunk: where it lies and when it is shown.
struct FilmChunk {
  uint64_t offset = 0;
  uint32_t time = 0;
};

class FilmFrames final : public FrameSource {
 public:
  FilmFrames(SharedBytes stream, std::vector<FilmChunk> chunks, FrameTiming timing)
      : stream_(std::move(stream)),
        source_(std::make_shared<SharedBytesSource>(stream_)),
        chunks_(std::move(chunks)),
        timing_(std::move(timing)) {}

  OpenStreamCode open() {
    const OpenStreamCode opened = OpenStream(state_, frame_.picture, source_);
    started_ = false;
    ended_ = opened != OpenStreamCode::Ok;
    lastPosition_ = 0;
    met_ = 0;
    return opened;
  }

  std::optional<uint64_t> frameCount() const override { return chunks_.size(); }
  const FrameTiming& timing() const override { return timing_; }
  // The film header's fields, as the opening read them.
  FilmHeaderFields header() const {
    return {state_.frameCount, frame_.picture.width, frame_.picture.height};
  }

  Result<const VideoFrame*> next() override {
    const uint64_t length = stream_->size();
    while (!ended_ && state_.open) {
      NextFrameCode code = NextFrameCode::Ok;
      // The opening decoded the first frame already.
      if (started_) code = NextFrame(state_, frame_.picture);
      const uint64_t position = state_.currentPosition;
      // The walk never goes back but to run round to the start: every frame has been given.
      if (started_ && position <= lastPosition_) break;
      started_ = true;
      lastPosition_ = position;
      const ByteReader chunk(ByteReader(*stream_).sub(position, kSubtypeOffset + 4));
      // A stream header stepped to decodes nothing; a film header announces the frames after it.
      if (!(chunk.tagAt(0, "FILM") || chunk.tagAt(0, "EZFL")) ||
          !chunk.tagAt(kSubtypeOffset, "FRME")) {
        continue;
      }
      // A frame chunk the file cuts short ends the film.
      if (position + chunk.be32At(kChunkSizeOffset) > length) break;
      const uint64_t index = met_++;
      if (code != NextFrameCode::Ok) {
        return Fail(
            "the frame at " + HexOffset(position) + " does not decode: " + NextFrameReason(code),
            position);
      }
      frame_.index = index;
      frame_.time = timeOf(position, index);
      lastTime_ = frame_.time;
      frame_.offset = position;
      return &frame_;
    }
    ended_ = true;
    return static_cast<const VideoFrame*>(nullptr);
  }

  Result<const VideoFrame*> frame(uint64_t k) override { return StepTo(*this, k, met_); }

  void rewind() override { (void)open(); }

 private:
  // The time of the frame chunk the survey found at that offset; a chunk the survey did not see
  // (the walks part only in damaged files) takes the time of its place in the order.
  Timestamp timeOf(uint64_t position, uint64_t index) const {
    const auto found =
        std::lower_bound(chunks_.begin(), chunks_.end(), position,
                         [](const FilmChunk& chunk, uint64_t at) { return chunk.offset < at; });
    if (found != chunks_.end() && found->offset == position) {
      return timing_.time(static_cast<size_t>(found - chunks_.begin()));
    }
    // One frame step after the frame before.
    const double step = static_cast<double>(timing_.base.den) /
                        (static_cast<double>(timing_.base.num) * timing_.framesPerSecond);
    return {index == 0 ? 0 : lastTime_.ticks + std::llround(step), timing_.base};
  }

  SharedBytes stream_;
  std::shared_ptr<const ByteSource> source_;
  std::vector<FilmChunk> chunks_;
  FrameTiming timing_;
  StreamState state_;
  VideoFrame frame_;
  bool started_ = false;
  bool ended_ = false;
  uint64_t lastPosition_ = 0;
  uint64_t met_ = 0;
  Timestamp lastTime_;
};

}  // namespace

std::optional<uint32_t> AnimHeaderFrameRate(std::span<const uint8_t> file) {
  const ByteReader reader(file);
  uint64_t at = 0;
  // The header leads, before or after the offset table; the first cel chunk ends the search.
  while (reader.fits(at, kChunkHeader) && (reader.tagAt(at, "ANIM") || reader.tagAt(at, "OFST"))) {
    const uint32_t size = reader.be32At(at + 4);
    if (reader.tagAt(at, "ANIM")) {
      if (size < kAnimFrameRateOffset + 4 || !reader.fits(at + kAnimFrameRateOffset, 4)) break;
      return reader.be32At(at + kAnimFrameRateOffset);
    }
    if (size < kChunkHeader) break;
    at += size;
  }
  return std::nullopt;
}

std::unique_ptr<FrameSource> SinglePictureFrames(CurrentPicture picture) {
  return std::make_unique<SinglePicture>(std::move(picture));
}

Result<std::unique_ptr<FrameSource>> CelFileFrames(SharedBytes file) {
  if (!file) return Fail("no bytes");
  CelAnimation cels = FindCelAnimationFrames(*file);
  if (cels.frames.empty()) return Fail("no cel in the file");
  return std::unique_ptr<FrameSource>(
      std::make_unique<CelFrames>(std::move(file), std::move(cels)));
}

Result<std::unique_ptr<FrameSource>> CarriedPictureFrames(SharedBytes stream, uint16_t channel) {
  if (!stream) return Fail("no bytes");
  std::vector<uint32_t> times;
  StreamPictures survey(*stream, channel);
  CurrentPicture scratch;
  StreamPicture info;
  while (survey.next(scratch, info)) {
    if (info.result == StreamPictureResult::Decoded) times.push_back(info.time);
  }
  if (times.empty()) return Fail("no picture on channel " + std::to_string(channel) + " decodes");
  return std::unique_ptr<FrameSource>(
      std::make_unique<CarriedPictures>(std::move(stream), channel, std::move(times)));
}

Result<std::unique_ptr<FrameSource>> FilmFrameSource(SharedBytes stream, FilmHeaderFields* header) {
  if (!stream) return Fail("no bytes");
  const StreamContents contents = FindStreamContents(*stream);
  const ByteReader file(*stream);
  std::vector<FilmChunk> chunks;
  FrameTimingInput input;
  for (const FilmFrameTime& chunk : contents.frames) {
    // Frame chunks the file cuts short are no frames.
    if (chunk.offset + file.be32At(chunk.offset + kChunkSizeOffset) > file.size()) continue;
    chunks.push_back({chunk.offset, chunk.time});
    input.chunkTimes.push_back(chunk.time);
  }
  // The walk meets the chunks in file order; the lookup by offset wants them so.
  std::sort(chunks.begin(), chunks.end(),
            [](const FilmChunk& a, const FilmChunk& b) { return a.offset < b.offset; });
  input.count = chunks.size();
  if (contents.hasFilmHeader) input.filmScale = contents.filmScale;
  auto film =
      std::make_unique<FilmFrames>(std::move(stream), std::move(chunks), TimeFrameSequence(input));
  const OpenStreamCode opened = film->open();
  if (opened != OpenStreamCode::Ok) return Fail(OpenStreamReason(opened));
  if (header != nullptr) *header = film->header();
  return std::unique_ptr<FrameSource>(std::move(film));
}

}  // namespace lanternfish
