#include "app/sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <limits>

namespace lanternfish {

namespace {

constexpr qint64 kSampleBytes = 2;
// What the feed claims to hold: it never ends, the device takes what its buffer has room for.
constexpr qint64 kEndlessBytes = std::numeric_limits<qint32>::max();
// The device's buffer: short enough that "X" is heard at once, long enough not to run dry when
// the window is busy decoding a frame.
constexpr qint64 kBufferMicroseconds = 200000;

// The samples from a starting frame on, silence before the first and after the last, read by the
// device as its buffer empties.
class SampleFeed : public QIODevice {
 public:
  SampleFeed(std::shared_ptr<const SoundTrack> sound, int64_t firstFrame)
      : sound_(std::move(sound)),
        frameBytes_(static_cast<qint64>(sound_->channels) * kSampleBytes),
        position_(firstFrame * frameBytes_) {}

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + kEndlessBytes; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    // Whole sample frames only, so that the channels stay in their places.
    const qint64 size = maxSize - maxSize % frameBytes_;
    CopySoundBytes(*sound_, position_, {data, static_cast<size_t>(size)});
    position_ += size;
    return size;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<const SoundTrack> sound_;
  qint64 frameBytes_;
  qint64 position_;  // in bytes from the sound's first sample; negative in the leading silence
};

class DeviceSoundOutput : public SoundOutput {
 public:
  ~DeviceSoundOutput() override { DeviceSoundOutput::Stop(); }

  bool Start(std::shared_ptr<const SoundTrack> sound, int64_t first, std::string& reason) override {
    Stop();
    if (!sound || sound->channels == 0 || sound->sampleRate == 0) {
      reason = "no sound to play";
      return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      reason = "no sound device";
      return false;
    }
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(sound->sampleRate));
    format.setChannelCount(static_cast<int>(sound->channels));
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
      reason = "the sound device does not play " + std::to_string(sound->sampleRate) + " Hz, " +
               std::to_string(sound->channels) + " channels";
      return false;
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(kBufferMicroseconds)));
    feed_ = std::make_unique<SampleFeed>(std::move(sound), first);
    feed_->open(QIODevice::ReadOnly);
    sink_->start(feed_.get());
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
      reason = "the sound device cannot be opened";
      Stop();
      return false;
    }
    return true;
  }

  void Stop() override {
    // What the device still holds is dropped, so that "X" silences it at once.
    if (sink_) {
      sink_->reset();
      sink_->stop();
    }
    sink_.reset();
    feed_.reset();
  }

  bool Running() const override {
    // A buffer that ran dry for a moment is no failure: the device plays on when fed again.
    return sink_ && sink_->state() != QAudio::StoppedState &&
           (sink_->error() == QAudio::NoError || sink_->error() == QAudio::UnderrunError);
  }

  int64_t PlayedMicroseconds() const override { return sink_ ? sink_->processedUSecs() : 0; }

 private:
  std::unique_ptr<QAudioSink> sink_;
  std::unique_ptr<SampleFeed> feed_;
};

}  // namespace

void CopySoundBytes(const SoundTrack& sound, int64_t from, std::span<char> out) {
  const int64_t soundBytes = static_cast<int64_t>(sound.samples.size()) * int64_t{kSampleBytes};
  const auto* samples = reinterpret_cast<const char*>(sound.samples.data());
  const auto size = static_cast<int64_t>(out.size());
  int64_t done = 0;
  while (done < size) {
    const int64_t at = from + done;
    int64_t part = size - done;
    if (at < 0) {
      part = std::min(part, -at);
      std::memset(out.data() + done, 0, static_cast<size_t>(part));
    } else if (at < soundBytes) {
      part = std::min(part, soundBytes - at);
      std::memcpy(out.data() + done, samples + at, static_cast<size_t>(part));
    } else {
      std::memset(out.data() + done, 0, static_cast<size_t>(part));
    }
    done += part;
  }
}

std::unique_ptr<SoundOutput> CreateDeviceSoundOutput() {
  return std::make_unique<DeviceSoundOutput>();
}

}  // namespace lanternfish
