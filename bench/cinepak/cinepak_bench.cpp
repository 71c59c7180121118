// Decodes the same Cinepak frames with our decoder and with libavcodec's, single-threaded, and
// reports both frame rates and their ratio (ours / libavcodec's). The clips are colour footage
// with inter frames, encoded in this run by libavcodec's Cinepak encoder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "stream/cinepak.h"
#include "support/stream_builder.h"

namespace {

using Frames = std::vector<std::vector<uint8_t>>;

struct Clip {
  int width;
  int height;
  int frames;
  Frames packets;
  std::string label() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Encodes synthetic colour footage with a key frame every 12 frames.
bool EncodeClip(Clip& clip) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CINEPAK);
  if (codec == nullptr) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = clip.width;
  context->height = clip.height;
  context->pix_fmt = AV_PIX_FMT_RGB24;
  context->time_base = AVRational{1, 25};
  context->gop_size = 12;
  context->thread_count = 1;
  av_opt_set_int(context->priv_data, "max_extra_cb_iterations", 0, 0);
  if (avcodec_open2(context, codec, nullptr) < 0) return false;
  const std::vector<uint8_t> rgb =
      support::streams::SyntheticFootage(clip.width, clip.height, clip.frames);
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = clip.width;
  frame->height = clip.height;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  const size_t frameBytes = static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height) * 3;
  const auto drain = [&] {
    while (avcodec_receive_packet(context, packet) == 0) {
      clip.packets.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < clip.frames; ++i) {
    av_frame_make_writable(frame);
    av_image_copy_plane(frame->data[0], frame->linesize[0], rgb.data() + i * frameBytes,
                        clip.width * 3, clip.width * 3, clip.height);
    frame->pts = i;
    avcodec_send_frame(context, frame);
    drain();
  }
  avcodec_send_frame(context, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return static_cast<int>(clip.packets.size()) == clip.frames;
}

void DecodeWithOurs(benchmark::State& state, const Clip& clip) {
  auto decoder = lanternfish::CreateCinepakDecoder();
  std::vector<uint32_t> pixels(static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height));
  for (auto _ : state) {
    for (const auto& packet : clip.packets) {
      const auto result = lanternfish::DecodeCinepakFrame(
          decoder.get(), packet.data(), packet.size(), pixels.data(), clip.width, clip.height);
      if (result != lanternfish::CinepakResult::Decoded) {
        state.SkipWithError("a frame did not decode");
        return;
      }
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clip.packets.size()));
}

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
      if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, frame) < 0) {
        state.SkipWithError("libavcodec did not decode a frame");
        break;
      }
      benchmark::DoNotOptimize(frame->data[0]);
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
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the mean stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates[run.run_name.str()] = rate->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  static std::vector<Clip> clips = {{320, 240, 48, {}}, {640, 480, 24, {}}};
  for (Clip& clip : clips) {
    if (!EncodeClip(clip)) {
      std::fprintf(stderr, "libavcodec could not encode the %s clip\n", clip.label().c_str());
      return 1;
    }
  }
  for (const Clip& clip : clips) {
    benchmark::RegisterBenchmark(("ours/" + clip.label()).c_str(), [&clip](
                                                                       benchmark::State& state) {
      DecodeWithOurs(state, clip);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("libavcodec/" + clip.label()).c_str(),
        [&clip](benchmark::State& state) { DecodeWithLibavcodec(state, clip); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Clip& clip : clips) {
    const double ours = reporter.rates["ours/" + clip.label()];
    const double theirs = reporter.rates["libavcodec/" + clip.label()];
    if (ours > 0 && theirs > 0) {
      std::printf("%s: ours %.0f frames/s, libavcodec %.0f frames/s, ratio %.2f\n",
                  clip.label().c_str(), ours, theirs, ours / theirs);
    }
  }
  return 0;
}
