/*
 * Turns a run of pictures and sound tracks into one movie file through libavformat and libavcodec:
 * MP4 gets H.264 (libx264) video with AAC sound, Matroska gets FFV1 video with FLAC sound.
 * AvMovieEncoder::open builds an EncoderState holding the muxer, the video encoder, one AudioOut
 * per sound track and two video frame buffers. addFrame keeps each picture as the pending frame
 * until the next one arrives, because only the next timestamp gives its duration; it then encodes
 * the previous frame and encodes sound up to a second ahead. finish encodes the last frame,
 * flushes every encoder and writes the trailer, so the calls must go open, then addFrame any
 * number of times, then finish.
 */
#include "movie/movie_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "media/frame_timing.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

// Video timestamps count samples at the stream clock's rate, so that a tick is a whole number of
// them.
constexpr AVRational kVideoTimeBase = {1, static_cast<int>(kTickSampleRate)};

// Gives the text libav holds for an error code, for the messages handed back through error.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Deleters for the unique_ptr types below: the libav free functions take the pointer's address, so
// each passes the address of its own copy.
struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// A stream frame's word in display order: blue in bits 0-7, green 8-15, red 16-23.
struct Rgb {
  // Each channel is 0 to 255.
  int r, g, b;
};
// For example 0x00FF8000 gives r 255, g 128, b 0; the top byte is ignored.
inline Rgb FrameRgb(uint32_t word) {
  return {static_cast<int>((word >> 16) & 0xFFu), static_cast<int>((word >> 8) & 0xFFu),
          static_cast<int>(word & 0xFFu)};
}

// The encoded size's pixel (x, y) taken from the picture, the nearest pixel when the picture's
// size differs from the movie's.
class PictureSampler {
 public:
  // Keeps a reference to the picture, which must outlive the sampler; width and height are the
  // encoded size, never zero because open rejects empty sizes.
  PictureSampler(const CurrentPicture& picture, int width, int height)
      : picture_(picture), width_(width), height_(height) {}
  // Nearest pixel by integer scaling: with a picture 320 wide encoded at 640, x 5 maps to 5 * 320
  // / 640 = 2. The min keeps the last row or column for the padded side of an odd picture. An
  // empty picture, or pixels shorter than the index, gives black (0).
  uint32_t at(int x, int y) const {
    if (picture_.width <= 0 || picture_.height <= 0) return 0;
    const int64_t sx = std::min<int64_t>(int64_t{x} * picture_.width / width_, picture_.width - 1);
    const int64_t sy =
        std::min<int64_t>(int64_t{y} * picture_.height / height_, picture_.height - 1);
    const size_t index = static_cast<size_t>(sy * picture_.width + sx);
    return index < picture_.pixels.size() ? picture_.pixels[index] : 0;
  }
  // Fast path: a direct pointer into the pixels only when the picture is exactly the encoded size
  // and holds all its pixels; null sends the callers to at() for every pixel of the row.
  const uint32_t* row(int y) const {
    if (picture_.width != width_ || picture_.height != height_) return nullptr;
    if (picture_.pixels.size() < static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
      return nullptr;
    }
    return picture_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }

 private:
  const CurrentPicture& picture_;
  int width_, height_;
};

// Studio-range BT.601, the matrix H.264 players assume for video of this size.
inline uint8_t Luma(Rgb c) {
  // Coefficients scaled by 256; +128 rounds and 16 << 8 adds the black level, so white
  // (255,255,255) gives (220 * 255 + 128 + 4096) >> 8 = 235 and black gives 16.
  return static_cast<uint8_t>((66 * c.r + 129 * c.g + 25 * c.b + 128 + (16 << 8)) >> 8);
}
inline uint8_t ChromaU(Rgb c) {
  // The coefficients sum to zero, so any grey gives (128 + 32768) >> 8 = 128; pure blue gives (112
  // * 255 + 32896) >> 8 = 240.
  return static_cast<uint8_t>((-38 * c.r - 74 * c.g + 112 * c.b + 128 + (128 << 8)) >> 8);
}
inline uint8_t ChromaV(Rgb c) {
  return static_cast<uint8_t>((112 * c.r - 94 * c.g - 18 * c.b + 128 + (128 << 8)) >> 8);
}

// Writes bytes B, G, R, 0 for each pixel, the byte order of AV_PIX_FMT_BGR0; rows are found
// through linesize because libav may pad them.
void FillBgr0(AVFrame& frame, const PictureSampler& sampler, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint8_t* out = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
    const uint32_t* row = sampler.row(y);
    for (int x = 0; x < width; ++x) {
      const Rgb c = FrameRgb(row != nullptr ? row[x] : sampler.at(x, y));
      out[4 * x] = static_cast<uint8_t>(c.b);
      out[4 * x + 1] = static_cast<uint8_t>(c.g);
      out[4 * x + 2] = static_cast<uint8_t>(c.r);
      out[4 * x + 3] = 0;
    }
  }
}

// 4:2:0: each chroma sample from the mean colour of its 2x2 pixels (edge pixels repeated for
// odd sides).
void FillYuv420(AVFrame& frame, const PictureSampler& sampler, int width, int height) {
  // Two luma rows and one chroma row per step; a last odd row has no second luma row (luma1 null)
  // and reuses row0's pixels for the chroma mean.
  for (int y = 0; y < height; y += 2) {
    uint8_t* luma0 = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
    uint8_t* luma1 = y + 1 < height ? luma0 + frame.linesize[0] : nullptr;
    uint8_t* u = frame.data[1] + static_cast<ptrdiff_t>(y / 2) * frame.linesize[1];
    uint8_t* v = frame.data[2] + static_cast<ptrdiff_t>(y / 2) * frame.linesize[2];
    const uint32_t* row0 = sampler.row(y);
    const uint32_t* row1 = y + 1 < height ? sampler.row(y + 1) : row0;
    for (int x = 0; x < width; x += 2) {
      // On an odd width the last column stands in for its missing right neighbour.
      const int x1 = x + 1 < width ? x + 1 : x;
      const int y1 = y + 1 < height ? y + 1 : y;
      const Rgb a = FrameRgb(row0 != nullptr ? row0[x] : sampler.at(x, y));
      const Rgb b = FrameRgb(row0 != nullptr ? row0[x1] : sampler.at(x1, y));
      const Rgb c = FrameRgb(row1 != nullptr ? row1[x] : sampler.at(x, y1));
      const Rgb d = FrameRgb(row1 != nullptr ? row1[x1] : sampler.at(x1, y1));
      luma0[x] = Luma(a);
      if (x + 1 < width) luma0[x + 1] = Luma(b);
      if (luma1 != nullptr) {
        luma1[x] = Luma(c);
        if (x + 1 < width) luma1[x + 1] = Luma(d);
      }
      // +2 rounds to nearest: channel values 10, 11, 11, 11 sum to 43, and 45 / 4 gives 11.
      const Rgb mean = {(a.r + b.r + c.r + d.r + 2) / 4, (a.g + b.g + c.g + d.g + 2) / 4,
                        (a.b + b.b + c.b + d.b + 2) / 4};
      // Chroma planes are half width, so pixel column x lands in chroma column x / 2.
      u[x / 2] = ChromaU(mean);
      v[x / 2] = ChromaV(mean);
    }
  }
}

// One audio stream: the whole track converted up front to what its encoder takes, then cut into
// the encoder's frames as the video advances.
struct AudioOut {
  // AAC or FLAC encoder, freed with the AudioOut.
  CodecContextPtr encoder;
  AVStream* stream = nullptr;
  // Not owned; MovieSound's track must outlive the encoder, since FLAC frames are copied from its
  // samples as the video advances.
  const SoundTrack* sound = nullptr;
  // Empty for FLAC, which reads the track's interleaved 16-bit samples directly.
  std::vector<std::vector<float>> planes;  // AAC: planar floats at the encoder's rate
  // For AAC, replaced by the number of frames the resampler actually produced.
  int64_t totalFrames = 0;
  int64_t position = 0;  // sample frames handed to the encoder
  // Where the track's first sample plays, in sample frames at the encoder's rate.
  int64_t startPts = 0;  // in 1 / rate
  bool flushed = false;
};

// Everything one movie needs between open and finish; each AvMovieEncoder owns one.
struct EncoderState {
  MovieContainer container = MovieContainer::Matroska;
  // Owned and freed in the destructor together with its streams.
  AVFormatContext* format = nullptr;
  // Set only after the header is written; finish refuses to run without it.
  bool headerWritten = false;
  // True from avio_open until finish closes the file, so the destructor closes it only after an
  // early failure.
  bool fileOpen = false;
  CodecContextPtr video;
  AVStream* videoStream = nullptr;
  // Rounded up to even for MP4, so it can exceed the picture's own size.
  int width = 0;   // encoded
  int height = 0;  // encoded
  // The frame waiting for the next one, which gives its duration.
  FramePtr pending;
  // False before the first addFrame and after each flushPending.
  bool havePending = false;
  // The second buffer, swapped with pending after each frame is sent, so the next picture is
  // filled into the other buffer.
  FramePtr spare;
  // -1 so that a first frame at pts 0 is accepted unchanged.
  int64_t lastPts = -1;
  // Keyed by pts because the encoder may hand packets back in another order than frames went in.
  std::map<int64_t, int64_t> durations;  // video pts -> duration, for the packets
  std::vector<AudioOut> audio;
  // One packet reused for every receive; writing it hands its data to the muxer and leaves it
  // empty again.
  PacketPtr packet;

  ~EncoderState() {
    if (format != nullptr) {
      if (fileOpen) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Takes every packet the encoder has ready: EAGAIN means it wants more input, EOF that it is
  // fully flushed, and both count as success. Video packets get the duration stored for their pts;
  // then timestamps move from the encoder's time base to the stream's, which the muxer may have
  // changed when writing the header.
  bool drain(AVCodecContext* encoder, AVStream* stream, bool isVideo, std::string& error) {
    while (true) {
      const int got = avcodec_receive_packet(encoder, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) {
        error = "encoding failed: " + AvError(got);
        return false;
      }
      if (isVideo) {
        const auto found = durations.find(packet->pts);
        if (found != durations.end()) {
          packet->duration = found->second;
          durations.erase(found);
        }
      }
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(format, packet.get());
      if (written < 0) {
        error = "cannot write the movie: " + AvError(written);
        return false;
      }
    }
  }

  // Hands the encoder one frame of sound from the track's position; false on failure.
  bool encodeAudioFrame(AudioOut& out, std::string& error) {
    AVCodecContext* encoder = out.encoder.get();
    // The last frame may be short: with frame_size 1024, 2500 frames in all and position 2048,
    // count is 452.
    const int64_t count = std::min<int64_t>(encoder->frame_size, out.totalFrames - out.position);
    FramePtr frame(av_frame_alloc());
    frame->nb_samples = static_cast<int>(count);
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0) {
      error = "out of memory";
      return false;
    }
    const int channels = encoder->ch_layout.nb_channels;
    if (encoder->sample_fmt == AV_SAMPLE_FMT_S16) {
      // Interleaved 16-bit: frame position p starts at sample p * channels.
      const int16_t* from = out.sound->samples.data() + out.position * channels;
      std::memcpy(frame->data[0], from, static_cast<size_t>(count * channels) * sizeof(int16_t));
    } else {
      // Planar floats: one copy per channel from that channel's plane.
      for (int ch = 0; ch < channels; ++ch) {
        std::memcpy(frame->extended_data[ch],
                    out.planes[static_cast<size_t>(ch)].data() + out.position,
                    static_cast<size_t>(count) * sizeof(float));
      }
    }
    // Pts in 1 / rate, counted from the movie's start.
    frame->pts = out.startPts + out.position;
    out.position += count;
    const int sent = avcodec_send_frame(encoder, frame.get());
    if (sent < 0) {
      error = "sound encoding failed: " + AvError(sent);
      return false;
    }
    return drain(encoder, out.stream, false, error);
  }

  // Encodes sound up to a little past the given time, so that the muxer interleaves it with the
  // video without holding much of either.
  bool pumpAudio(double seconds, std::string& error) {
    for (AudioOut& out : audio) {
      const double rate = out.encoder->sample_rate;
      // Up to one second past the video: at 2 s, 48000 Hz and a track starting at frame 24000, the
      // track is encoded up to its frame 144000 - 24000 = 120000. A track starting more than a
      // second later gets a negative limit and nothing yet.
      const auto until = static_cast<int64_t>((seconds + 1.0) * rate) - out.startPts;
      while (out.position < out.totalFrames && out.position < until) {
        if (!encodeAudioFrame(out, error)) return false;
      }
    }
    return true;
  }

  bool encodeVideo(AVFrame* frame, std::string& error) {
    const int sent = avcodec_send_frame(video.get(), frame);
    if (sent < 0) {
      error = "video encoding failed: " + AvError(sent);
      return false;
    }
    return drain(video.get(), videoStream, true, error);
  }

  bool openAudio(const MovieSound& sound, int threads, std::string& error) {
    // MP4 takes AAC, Matroska takes FLAC.
    const bool aac = container == MovieContainer::Mp4;
    const AVCodec* codec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_FLAC);
    if (codec == nullptr) {
      error = aac ? "this libavcodec has no AAC encoder" : "this libavcodec has no FLAC encoder";
      return false;
    }
    AudioOut out;
    out.sound = sound.sound;
    out.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = out.encoder.get();
    const auto inRate = static_cast<int>(sound.sound->sampleRate);
    const auto channels = static_cast<int>(sound.sound->channels);
    int rate = inRate;
    if (aac) {
      // AAC knows a fixed set of rates; others are resampled to the nearest one above (or the
      // highest).
      const int* rates = codec->supported_samplerates;
      // A codec listing no rates takes any. best is the smallest listed rate at or above the
      // track's: a list holding 22050 and 24000 turns 22254 into 24000; a track above every listed
      // rate falls back to 48000.
      bool supported = rates == nullptr;
      int best = 0;
      for (const int* r = rates; r != nullptr && *r != 0; ++r) {
        if (*r == inRate) supported = true;
        if (*r >= inRate && (best == 0 || *r < best)) best = *r;
      }
      if (!supported) rate = best != 0 ? best : 48000;
    }
    encoder->sample_rate = rate;
    encoder->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->time_base = {1, rate};
    encoder->thread_count = threads;
    // 96 kbit/s per channel.
    if (aac) encoder->bit_rate = 96000LL * channels;
    // Containers that keep codec setup in their header need it from the encoder rather than in
    // each packet.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
      encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int opened = avcodec_open2(encoder, codec, nullptr);
    if (opened < 0) {
      error = "cannot start the sound encoder: " + AvError(opened);
      return false;
    }
    // An encoder that takes frames of any size reports 0; 4096 then sets the size encodeAudioFrame
    // cuts.
    if (encoder->frame_size <= 0) encoder->frame_size = 4096;
    out.stream = avformat_new_stream(format, nullptr);
    if (out.stream == nullptr ||
        avcodec_parameters_from_context(out.stream->codecpar, encoder) < 0) {
      error = "cannot add a sound stream";
      return false;
    }
    // Only a request; the muxer may choose another when the header is written, which drain's
    // rescaling absorbs.
    out.stream->time_base = encoder->time_base;
    // Rounded to the nearest frame: 1.5 s at 44100 Hz gives 66150.
    out.startPts = std::llround(sound.startSeconds * rate);
    out.totalFrames = static_cast<int64_t>(sound.sound->sampleFrames());
    if (aac) {
      // Planar floats at the encoder's rate, converted in one pass.
      SwrContext* swr = nullptr;
      AVChannelLayout layout;
      av_channel_layout_default(&layout, channels);
      // Interleaved 16-bit at the track's rate in, planar float at the encoder's rate out, channel
      // layout unchanged.
      if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout, AV_SAMPLE_FMT_S16,
                              inRate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        error = "cannot convert the sound for AAC";
        return false;
      }
      // Room for every converted frame rounded up, plus a margin: 100000 frames from 22050 to
      // 24000 Hz give 108844 + 64.
      const int64_t outFrames = av_rescale_rnd(out.totalFrames, rate, inRate, AV_ROUND_UP) + 64;
      // swr_convert counts frames in int, so longer tracks cannot go through in a single call.
      if (out.totalFrames > INT32_MAX || outFrames > INT32_MAX) {
        swr_free(&swr);
        error = "the sound track is too long for one conversion";
        return false;
      }
      out.planes.assign(static_cast<size_t>(channels),
                        std::vector<float>(static_cast<size_t>(outFrames)));
      std::vector<uint8_t*> outPlanes;
      for (auto& plane : out.planes) outPlanes.push_back(reinterpret_cast<uint8_t*>(plane.data()));
      const auto* in = reinterpret_cast<const uint8_t*>(sound.sound->samples.data());
      const int converted = swr_convert(swr, outPlanes.data(), static_cast<int>(outFrames), &in,
                                        static_cast<int>(out.totalFrames));
      int flushedFrames = 0;
      // A second call with no input drains what the resampler held back, written straight after
      // the converted frames.
      if (converted >= 0 && converted < outFrames) {
        for (size_t ch = 0; ch < outPlanes.size(); ++ch) {
          outPlanes[ch] = reinterpret_cast<uint8_t*>(out.planes[ch].data() + converted);
        }
        flushedFrames =
            swr_convert(swr, outPlanes.data(), static_cast<int>(outFrames - converted), nullptr, 0);
      }
      swr_free(&swr);
      if (converted < 0 || flushedFrames < 0) {
        error = "cannot convert the sound for AAC";
        return false;
      }
      // The actual count; the margin left at the planes' ends is never sent.
      out.totalFrames = converted + flushedFrames;
    }
    audio.push_back(std::move(out));
    return true;
  }

  bool openVideo(int32_t pictureWidth, int32_t pictureHeight, double framesPerSecond, int threads,
                 std::string& error) {
    const bool h264 = container == MovieContainer::Mp4;
    const AVCodec* codec =
        h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (codec == nullptr) {
      error =
          h264 ? "this libavcodec has no libx264 encoder" : "this libavcodec has no FFV1 encoder";
      return false;
    }
    // 4:2:0 needs even sides: an odd side gains a copy of its last row or column.
    width = h264 ? (pictureWidth + 1) & ~1 : pictureWidth;
    height = h264 ? (pictureHeight + 1) & ~1 : pictureHeight;
    video.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = video.get();
    encoder->width = width;
    encoder->height = height;
    // Timestamps from addFrame fix each frame's place; framerate below is only a hint, reduced to
    // a fraction with a denominator of at most 100000.
    encoder->time_base = kVideoTimeBase;
    encoder->framerate =
        av_d2q(framesPerSecond > 0 ? framesPerSecond : kDefaultFramesPerSecond, 100000);
    encoder->pix_fmt = h264 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR0;
    encoder->thread_count = threads;
    if (h264) {
      // Limited range and BT.601 tags, matching the Luma and Chroma formulas above.
      encoder->color_range = AVCOL_RANGE_MPEG;
      encoder->colorspace = AVCOL_SPC_SMPTE170M;
      encoder->color_primaries = AVCOL_PRI_SMPTE170M;
      encoder->color_trc = AVCOL_TRC_SMPTE170M;
      av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
      // Constant quality 18 for libx264.
      av_opt_set(encoder->priv_data, "crf", "18", 0);
    } else {
      // Version 3: slices that threads can share, and a checksum per slice.
      encoder->level = 3;
      // Every frame a key frame.
      encoder->gop_size = 1;
    }
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
      encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int opened = avcodec_open2(encoder, codec, nullptr);
    if (opened < 0) {
      error = "cannot start the video encoder: " + AvError(opened);
      return false;
    }
    videoStream = avformat_new_stream(format, nullptr);
    if (videoStream == nullptr ||
        avcodec_parameters_from_context(videoStream->codecpar, encoder) < 0) {
      error = "cannot add a video stream";
      return false;
    }
    videoStream->time_base = encoder->time_base;
    // Both buffers get the encoder's pixel format and encoded size, so either can be filled and
    // sent.
    for (FramePtr* frame : {&pending, &spare}) {
      frame->reset(av_frame_alloc());
      (*frame)->format = encoder->pix_fmt;
      (*frame)->width = width;
      (*frame)->height = height;
      if (av_frame_get_buffer(frame->get(), 0) < 0) {
        error = "out of memory";
        return false;
      }
    }
    return true;
  }

  // The pending frame lasts until endPts, at least one tick: pending pts 0 and next pts 1470 give
  // a duration of 1470.
  bool flushPending(int64_t endPts, std::string& error) {
    if (!havePending) return true;
    havePending = false;
    durations[pending->pts] = std::max<int64_t>(endPts - pending->pts, 1);
    if (!encodeVideo(pending.get(), error)) return false;
    std::swap(pending, spare);
    return true;
  }
};

// The libav encoder behind MovieWriter; the module's only type seen from outside, through the
// MovieEncoder interface.
class AvMovieEncoder final : public MovieEncoder {
 public:
  bool open(const std::string& path, MovieContainer container, int32_t width, int32_t height,
            double framesPerSecond, std::span<const MovieSound> sounds, int threads,
            std::string& error) override;
  bool addFrame(const CurrentPicture& picture, double seconds, std::string& error) override;
  bool finish(double endSeconds, std::string& error) override;

 private:
  // Null until open, replaced on each open.
  std::unique_ptr<EncoderState> state_;
};

bool AvMovieEncoder::open(const std::string& path, MovieContainer container, int32_t width,
                          int32_t height, double framesPerSecond,
                          std::span<const MovieSound> sounds, int threads, std::string& error) {
  // A second open drops the earlier state, whose destructor closes any file still open.
  state_ = std::make_unique<EncoderState>();
  EncoderState& s = *state_;
  s.container = container;
  // The encoders' statistics are no business of the command line; failures come back as codes.
  av_log_set_level(AV_LOG_ERROR);
  // Checked before anything else so that PictureSampler never divides by a zero size.
  if (width <= 0 || height <= 0) {
    error = "the frames have no size";
    return false;
  }
  const char* formatName = container == MovieContainer::Mp4 ? "mp4" : "matroska";
  const int allocated =
      avformat_alloc_output_context2(&s.format, nullptr, formatName, path.c_str());
  if (allocated < 0 || s.format == nullptr) {
    error = "cannot set up the " + std::string(formatName) + " muxer: " + AvError(allocated);
    return false;
  }
  s.packet.reset(av_packet_alloc());
  // All streams must exist before the header is written, so video and sound encoders are set up
  // before the file opens.
  if (!s.openVideo(width, height, framesPerSecond, threads, error)) return false;
  for (const MovieSound& sound : sounds) {
    if (!s.openAudio(sound, threads, error)) return false;
  }
  const int opened = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) {
    error = AvError(opened);
    return false;
  }
  // From here on the destructor closes the file if a later step fails.
  s.fileOpen = true;
  AVDictionary* options = nullptr;
  // MP4: the index in front, so that a browser plays the file while it loads.
  if (container == MovieContainer::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
  const int header = avformat_write_header(s.format, &options);
  av_dict_free(&options);
  if (header < 0) {
    error = "cannot write the movie header: " + AvError(header);
    return false;
  }
  s.headerWritten = true;
  return true;
}

bool AvMovieEncoder::addFrame(const CurrentPicture& picture, double seconds, std::string& error) {
  EncoderState& s = *state_;
  // Seconds to stream-clock samples, the video time base.
  int64_t pts = std::llround(seconds * kVideoTimeBase.den);
  // A frame never goes before or onto the one before it.
  if (pts <= s.lastPts) pts = s.lastPts + 1;
  // The new pts completes the previous frame, which is encoded first; sound is then encoded up to
  // this time so packets stay interleaved.
  if (!s.flushPending(pts, error)) return false;
  if (!s.pumpAudio(seconds, error)) return false;
  // If the encoder still holds a reference to this buffer, libav gives it fresh memory instead of
  // overwriting the frame it keeps.
  if (av_frame_make_writable(s.pending.get()) < 0) {
    error = "out of memory";
    return false;
  }
  const PictureSampler sampler(picture, s.width, s.height);
  // The pixel layout must match the pix_fmt openVideo chose for this container.
  if (s.container == MovieContainer::Mp4) {
    FillYuv420(*s.pending, sampler, s.width, s.height);
  } else {
    FillBgr0(*s.pending, sampler, s.width, s.height);
  }
  s.pending->pts = pts;
  s.havePending = true;
  s.lastPts = pts;
  return true;
}

bool AvMovieEncoder::finish(double endSeconds, std::string& error) {
  EncoderState& s = *state_;
  if (!s.headerWritten) {
    error = "the movie was not started";
    return false;
  }
  const int64_t endPts = std::llround(endSeconds * kVideoTimeBase.den);
  // The last frame lasts until endSeconds, and at least one tick when that time is not later than
  // the frame.
  if (!s.flushPending(std::max(endPts, s.lastPts + 1), error)) return false;
  // A null frame puts the encoder into flushing; drain takes the packets it held back until it
  // reports EOF.
  if (!s.encodeVideo(nullptr, error)) return false;
  for (AudioOut& out : s.audio) {
    // The rest of each track, including tracks that play on after the last picture.
    while (out.position < out.totalFrames) {
      if (!s.encodeAudioFrame(out, error)) return false;
    }
    const int sent = avcodec_send_frame(out.encoder.get(), nullptr);
    // EOF means the encoder was already flushing, which needs nothing more.
    if (sent < 0 && sent != AVERROR_EOF) {
      error = "sound encoding failed: " + AvError(sent);
      return false;
    }
    if (!s.drain(out.encoder.get(), out.stream, false, error)) return false;
  }
  // Writes the index; for MP4 with faststart it is moved to the front here.
  const int trailer = av_write_trailer(s.format);
  if (trailer < 0) {
    error = "cannot finish the movie: " + AvError(trailer);
    return false;
  }
  // Cleared before closing so the destructor never closes the file a second time, even when this
  // close fails.
  s.fileOpen = false;
  const int closed = avio_closep(&s.format->pb);
  if (closed < 0) {
    error = "cannot write the movie: " + AvError(closed);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace lanternfish

// Exported with default visibility so MovieWriter's dlsym finds it by name; the caller owns the
// returned encoder and deletes it through MovieEncoder's virtual destructor.
extern "C" __attribute__((visibility("default"))) lanternfish::MovieEncoder*
LanternfishNewMovieEncoder(int interfaceVersion) {
  if (interfaceVersion != lanternfish::kMovieEncoderInterface) return nullptr;
  return new lanternfish::AvMovieEncoder();
}
