// Decodes the same Cinepak frames with our decoder and with libavcodec's, single-threaded, and
// reports both frame rates, their ratio (ours / libavcodec's) for every kind of clip, and the
// geometric mean of the ratios. The clips are encoded in this run by libavcodec's Cinepak
// encoder: synthetic colour and grey footage with inter frames, key frames only, fixed strip
// counts, and high-motion pictures from ffmpeg's lavfi sources, where most blocks change in
// every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "stream/cinepak.h"
#include "support/ffmpeg_tool.h"
#include "support/stream_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

// One clip's encoding settings and, once main has loaded or encoded it, its packets. The
// benchmarks only read the clip.
struct Clip {
  std::string name;
  int width;
  int height;
  int frames;
  const char* source;  // a lavfi source of the ffmpeg tool, or null for the synthetic footage
  bool grey;
  int strips;       // 0: the encoder picks 1 to 3 per frame
  int keyInterval;  // 1: key frames only
  // One Cinepak packet per frame, in decoding order. main registers benchmarks only after every
  // clip has exactly `frames` packets.
  Frames packets;
};

// The pictures to encode, RGB24 or one byte per pixel for grey clips.
bool SourcePictures(const Clip& clip, Bytes& pictures) {
  // With no lavfi source, the pictures come from the shared synthetic footage, which is RGB24, and
  // grey clips are reduced from it.
  if (clip.source == nullptr) {
    pictures = support::streams::SyntheticFootage(clip.width, clip.height, clip.frames);
    if (clip.grey) {
      // One grey byte for every three RGB bytes.
      Bytes grey(pictures.size() / 3);
      for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* rgb = pictures.data() + 3 * i;
        // The weights sum to 256, so shifting right by 8 gives a weighted average that stays
        // within 0 to 255. For example, white (255, 255, 255) gives 255 * 256 >> 8 = 255.
        grey[i] = static_cast<uint8_t>((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8);
      }
      pictures = std::move(grey);
    }
    return true;
  }
  // Static, so PATH is searched once for all the lavfi clips.
  static const std::string ffmpeg = support::streams::FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    std::fprintf(stderr, "the %s clip needs the ffmpeg tool on PATH\n", clip.name.c_str());
    return false;
  }
  // The process id in the file name keeps benchmark runs that are going at the same time from
  // sharing one temporary file.
  const std::string raw = (std::filesystem::temp_directory_path() /
                           ("cinepak_bench_" + std::to_string(getpid()) + ".raw"))
                              .string();
  const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
  // ffmpeg writes exactly `frames` raw pictures at the clip's size, gray or rgb24, which is the
  // same packed layout with no row padding that the synthetic branch produces.
  const int status =
      support::streams::RunProgram({ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                    "-i", std::string(clip.source) + "=size=" + size + ":rate=25",
                                    "-frames:v", std::to_string(clip.frames), "-f", "rawvideo",
                                    "-pix_fmt", clip.grey ? "gray" : "rgb24", raw});
  // The file is read only if ffmpeg exited with status 0, and it is removed whether or not the
  // read succeeds.
  const bool read = status == 0 && support::streams::ReadBytes(raw, pictures);
  std::filesystem::remove(raw);
  return read;
}

// The clip's packets as a file: a little-endian 32-bit length before each packet.
std::string CacheFileName(const Clip& clip) {
  // For example, "colour-320x240-48f-key12.packets". Size, strips and source are not in the name
  // except as far as the clip name holds them.
  return clip.name + "-" + std::to_string(clip.frames) + "f-key" +
         std::to_string(clip.keyInterval) + ".packets";
}

// Reads the length-prefixed format that StorePackets writes. clip.packets is left untouched on any
// failure, so main falls back to encoding.
bool LoadCachedPackets(const std::filesystem::path& file, Clip& clip) {
  Bytes bytes;
  if (!support::streams::ReadBytes(file.string(), bytes)) return false;
  Frames packets;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    const size_t length =
        bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (size_t{bytes[at + 3]} << 24);
    at += 4;
    // Compares against the bytes that remain rather than computing at + length, so a huge length
    // cannot wrap around. A truncated packet rejects the whole file.
    if (length > bytes.size() - at) return false;
    packets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  // A cache file with a different frame count, or with 1 to 3 stray trailing bytes that the loop
  // ignores, still has to match the clip's frame count.
  if (static_cast<int>(packets.size()) != clip.frames) return false;
  clip.packets = std::move(packets);
  return true;
}

void StorePackets(const std::filesystem::path& file, const Clip& clip) {
  Bytes bytes;
  for (const Bytes& packet : clip.packets) {
    const size_t length = packet.size();
    // Little-endian: shifts of 0, 8, 16 and 24 put the lowest byte first.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(length >> shift));
    bytes.insert(bytes.end(), packet.begin(), packet.end());
  }
  support::streams::WriteBytes(file.string(), bytes);
}

// Sources the pictures, feeds them one by one to libavcodec's single-threaded Cinepak encoder, and
// appends every packet to clip.packets. It succeeds only with one packet per frame.
bool EncodeClip(Clip& clip) {
  Bytes pictures;
  if (!SourcePictures(clip, pictures)) return false;
  const int pixelBytes = clip.grey ? 1 : 3;
  // For example, 320 * 240 * 3 = 230,400 bytes for a colour frame.
  const size_t frameBytes =
      static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height) * pixelBytes;
  // A source that produced fewer frames than asked for is refused before any encoding.
  if (pictures.size() < frameBytes * static_cast<size_t>(clip.frames)) return false;

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CINEPAK);
  if (codec == nullptr) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  const AVPixelFormat format = clip.grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
  context->width = clip.width;
  context->height = clip.height;
  context->pix_fmt = format;
  context->time_base = AVRational{1, 25};
  // A gop_size of 1 asks for key frames only, and 12 asks for a key frame every 12 frames.
  context->gop_size = clip.keyInterval;
  context->thread_count = 1;
  // These are the Cinepak encoder's private options on priv_data, and they have to be set before
  // avcodec_open2 for the opened encoder to use them.
  av_opt_set_int(context->priv_data, "max_extra_cb_iterations", 0, 0);
  // Equal minimum and maximum fix the strip count. A strips value of 0 leaves the encoder's own
  // range.
  if (clip.strips > 0) {
    av_opt_set_int(context->priv_data, "max_strips", clip.strips, 0);
    av_opt_set_int(context->priv_data, "min_strips", clip.strips, 0);
  }
  if (avcodec_open2(context, codec, nullptr) < 0) return false;
  AVFrame* frame = av_frame_alloc();
  frame->format = format;
  frame->width = clip.width;
  frame->height = clip.height;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  // Moves every packet the encoder has ready into the clip. It runs after each frame and after the
  // flush, because the encoder may hold packets back.
  const auto drain = [&] {
    while (avcodec_receive_packet(context, packet) == 0) {
      clip.packets.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < clip.frames; ++i) {
    // Makes sure the frame's buffer is not still shared with the encoder before the next picture
    // overwrites it.
    av_frame_make_writable(frame);
    // The source rows are tightly packed (width * pixelBytes), while the frame's linesize may
    // include padding, so the copy goes row by row.
    av_image_copy_plane(frame->data[0], frame->linesize[0], pictures.data() + i * frameBytes,
                        clip.width * pixelBytes, clip.width * pixelBytes, clip.height);
    frame->pts = i;
    avcodec_send_frame(context, frame);
    drain();
  }
  // A null frame flushes the encoder, and the final drain collects whatever it still held.
  avcodec_send_frame(context, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return static_cast<int>(clip.packets.size()) == clip.frames;
}

// Each benchmark iteration decodes every packet of the clip in order into one reused buffer of one
// 32-bit word per pixel. The decoder is created once, outside the timed loop.
void DecodeWithOurs(benchmark::State& state, const Clip& clip) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  std::vector<uint32_t> pixels(static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height));
  for (auto _ : state) {
    for (const auto& packet : clip.packets) {
      const auto result = lanternfish::DecodeCinepakFrame(
          decoder.get(), packet.data(), packet.size(), pixels.data(), clip.width, clip.height);
      // Any result other than Decoded ends the benchmark with an error, and RateReporter then
      // ignores it.
      if (result != lanternfish::CinepakResult::Decoded) {
        state.SkipWithError("a frame did not decode");
        return;
      }
    }
    // Keeps the compiler from discarding the decoded pixels as unused writes.
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  // Items are frames, so items_per_second is the frame rate that RateReporter reads.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clip.packets.size()));
}

// Copies the packets into AVPackets once before the timed loop, so only send, receive and unref
// are measured for libavcodec.
void DecodeWithLibavcodec(benchmark::State& state, const Clip& clip) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_CINEPAK);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = clip.width;
  context->height = clip.height;
  context->thread_count = 1;
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("libavcodec's Cinepak decoder did not open");
    return;
  }
  std::vector<AVPacket*> packets;
  for (const auto& bytes : clip.packets) {
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), packet->data);
    packets.push_back(packet);
  }
  AVFrame* frame = av_frame_alloc();
  for (auto _ : state) {
    for (AVPacket* packet : packets) {
      // Cinepak gives one frame per packet, so each send is followed by one receive. A failure in
      // either marks the run as an error.
      if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, frame) < 0) {
        state.SkipWithError("libavcodec did not decode a frame");
        break;
      }
      benchmark::DoNotOptimize(frame->data[0]);
      // Releases the frame's buffers so the next receive can fill the same AVFrame.
      av_frame_unref(frame);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clip.packets.size()));
  av_frame_free(&frame);
  for (AVPacket* packet : packets) av_packet_free(&packet);
  avcodec_free_context(&context);
}

// Keeps the frame rate of every run so that the ratios can be printed after the table.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  // Prints the usual table first, then records each run's frame rate under its benchmark name, for
  // example "ours/colour-320x240".
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the mean stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      // Failed runs leave no entry, so main reads 0 for them and skips the clip.
      if (run.error_occurred) continue;
      const auto rate = run.counters.find("items_per_second");
      // A later run with the same name overwrites an earlier one in the map.
      if (rate != run.counters.end()) rates[run.run_name.str()] = rate->second.value;
    }
  }
  // Frames per second by benchmark name.
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  // --clip_cache=DIR keeps the encoded clips between runs: encoding takes far longer than the
  // measurements.
  std::filesystem::path cache;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind with position 0 is a prefix test. 13 is the length of "--clip_cache=".
    if (arg.rfind("--clip_cache=", 0) == 0) {
      cache = arg.substr(13);
      std::filesystem::create_directories(cache);
      // Removes the flag from argv, so benchmark::Initialize never sees an option it does not
      // know. Only the first occurrence is taken.
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  // name, width, height, frames, lavfi source, grey, strips, key interval
  static std::vector<Clip> clips = {
      {"colour-320x240", 320, 240, 48, nullptr, false, 0, 12, {}},
      {"colour-640x480", 640, 480, 24, nullptr, false, 0, 12, {}},
      {"key-only-640x480", 640, 480, 24, nullptr, false, 0, 1, {}},
      {"grey-320x240", 320, 240, 48, nullptr, true, 0, 12, {}},
      {"4-strips-320x240", 320, 240, 48, nullptr, false, 4, 12, {}},
      {"6-strips-640x480", 640, 480, 24, nullptr, false, 6, 12, {}},
      {"testsrc2-4-strips-320x240", 320, 240, 48, "testsrc2", false, 4, 12, {}},
      {"mandelbrot-6-strips-320x240", 320, 240, 48, "mandelbrot", false, 6, 12, {}},
      {"life-4-strips-640x480", 640, 480, 24, "life", false, 4, 12, {}},
      {"cellauto-6-strips-640x480", 640, 480, 24, "cellauto", false, 6, 12, {}},
  };
  for (Clip& clip : clips) {
    // An empty path means that no cache is used.
    const std::filesystem::path cached = cache.empty() ? "" : cache / CacheFileName(clip);
    if (!cached.empty() && LoadCachedPackets(cached, clip)) continue;
    // A single clip that cannot be sourced or encoded ends the program before any benchmark runs.
    if (!EncodeClip(clip)) {
      std::fprintf(stderr, "libavcodec could not encode the %s clip\n", clip.name.c_str());
      return 1;
    }
    if (!cached.empty()) StorePackets(cached, clip);
  }
  for (const Clip& clip : clips) {
    // The lambdas keep references to the clips, which holds because the vector is static and is
    // not resized after this point.
    benchmark::RegisterBenchmark(("ours/" + clip.name).c_str(), [&clip](benchmark::State& state) {
      DecodeWithOurs(state, clip);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("libavcodec/" + clip.name).c_str(), [&clip](
                                                                          benchmark::State& state) {
      DecodeWithLibavcodec(state, clip);
    })->Unit(benchmark::kMillisecond);
  }
  // Initialize runs after registration and consumes the library's own flags, such as a benchmark
  // filter.
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  double logSum = 0;
  double lowest = 0;
  int measured = 0;
  for (const Clip& clip : clips) {
    // operator[] yields 0 for a benchmark that was filtered out or failed, and the check below
    // then skips that clip.
    const double ours = reporter.rates["ours/" + clip.name];
    const double theirs = reporter.rates["libavcodec/" + clip.name];
    if (ours <= 0 || theirs <= 0) continue;
    const double ratio = ours / theirs;
    std::printf("%-28s ours %7.0f frames/s, libavcodec %7.0f frames/s, ratio %.2f\n",
                clip.name.c_str(), ours, theirs, ratio);
    // The mean is taken in logarithms. For example, ratios 2 and 8 give (ln 2 + ln 8) / 2 = ln 4,
    // so the geometric mean is 4.
    logSum += std::log(ratio);
    // The first measured ratio seeds the lowest value.
    lowest = measured == 0 ? ratio : std::min(lowest, ratio);
    ++measured;
  }
  if (measured > 0) {
    std::printf(
        "geometric mean of %d ratios: %.2f (goal: at least 2.0), lowest %.2f (goal: at "
        "least 1.5)\n",
        measured, std::exp(logSum / measured), lowest);
  }
  return 0;
}
