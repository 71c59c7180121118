/*
 * Writes the frames a file holds as picture files, choosing the walk by what the media is: a file
 * of many cels, a film, or a stream carrying pictures on channels. WriteFrames opens the file and
 * WriteMediaFrames picks the walk, returning -1 when none applies so WriteFrames can say why there
 * are no frames. Each walk asks a FrameSource for next() until a null frame and hands each picture
 * to FrameWriter, which names the files and counts them per channel. The closing lines compare
 * what was written with --count or the film header's promise, all told through Report.
 */
#include "cli/picture_frames.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "cli/info_command.h"
#include "cli/messages.h"
#include "locate/source_path.h"
#include "media/reasons.h"

namespace lanternfish {

namespace {

// Names and writes the frames one after the other, counting them per channel.
class FrameWriter {
 public:
  // Without outDir the folder is OutputFolderFor(source); the stem keeps the source's extension,
  // so "dir/intro.str" gives names such as "intro.str_fr_0.bmp".
  FrameWriter(const FrameFiles& files, bool channelNames, Report& report)
      : files_(files), channelNames_(channelNames), report_(report) {
    const std::filesystem::path source(files.source);
    folder_ = files.outDir.empty() ? std::filesystem::path(OutputFolderFor(files.source))
                                   : std::filesystem::path(files.outDir);
    stem_ = source.filename().string();
  }

  // A negative count never limits; with count 0 no frame is ever wanted.
  bool wantsMore(uint16_t channel = 0) const {
    return files_.count < 0 || writtenOn(channel) < files_.count;
  }
  long long written() const { return written_; }
  long long writtenOn(uint16_t channel) const {
    const auto found = perChannel_.find(channel);
    return found == perChannel_.end() ? 0 : found->second;
  }

  // K is this channel's count of frames written, e.g. the third frame of channel 2 with channel
  // names is "intro.str_ch_2_fr_2.png".
  bool write(const CurrentPicture& picture, uint16_t channel = 0) {
    long long& number = perChannel_[channel];
    const std::string name = stem_ +
                             (channelNames_ ? "_ch_" + std::to_string(channel) : std::string()) +
                             "_fr_" + std::to_string(number) + PictureFileExtension(files_.format);
    const std::string target = (folder_ / name).string();
    std::string error;
    if (!WritePictureFile(picture, target, files_.format, error)) {
      report_.cannotWrite(target, error);
      return false;
    }
    report_.wrote(target);
    // The counts rise only after a successful write, so a failed write does not use up a number.
    ++number;
    ++written_;
    return true;
  }

 private:
  const FrameFiles& files_;
  bool channelNames_;
  Report& report_;
  std::filesystem::path folder_;
  std::string stem_;
  // Counts per channel feed wantsMore and Finish; written_ is the total over all channels for the
  // closing line.
  std::map<uint16_t, long long> perChannel_;
  long long written_ = 0;
};

// The closing lines: the count written, and where fewer than asked for could be.
int Finish(const FrameFiles& files, const FrameWriter& writer, const std::set<uint16_t>& channels,
           bool failed, Report& report) {
  // The count line comes first, before any shortfall.
  report.result(files.source + ": " + Plural(writer.written(), "frame", "frames") + " written");
  // Without --count only an earlier failure decides the status.
  if (files.count < 0) return failed ? 1 : 0;
  for (const uint16_t channel : channels) {
    if (writer.writtenOn(channel) >= files.count) continue;
    // "channel N" is named when there are several channels or one was chosen, e.g. count 10 and 4
    // written gives "10 frames asked for, channel 1 holds 4".
    const std::string holder =
        channels.size() > 1 || files.channel ? "channel " + std::to_string(channel) : "the file";
    report.failure(files.source, Plural(files.count, "frame", "frames") + " asked for, " + holder +
                                     " holds " + std::to_string(writer.writtenOn(channel)));
    failed = true;
  }
  return failed ? 1 : 0;
}

int RefuseChannel(const FrameFiles& files, const char* what, Report& report) {
  report.failure(files.source, std::string(what) + " has no picture channels (--channel)");
  return 1;
}

// The frames of a file of many cels.
int WriteCelAnimationFrames(const FrameFiles& files, const Media& media, Report& report) {
  // --channel is refused here with status 1, before any frame is read.
  if (files.channel) return RefuseChannel(files, "a file of many cels", report);
  Result<std::unique_ptr<FrameSource>> frames = media.frames();
  if (!frames) return report.failure(files.source, frames.reason());
  FrameWriter writer(files, false, report);
  bool failed = false;
  while (writer.wantsMore()) {
    const Result<const VideoFrame*> frame = (*frames)->next();
    if (!frame) {
      report.failure(files.source, frame.reason());
      failed = true;
      // A frame that does not decode is told and the walk goes on, but the status becomes 1 even
      // if the count is then met.
      continue;
    }
    if (*frame == nullptr) break;
    // A write failure ends the walk at once; Finish still tells the count written.
    if (!writer.write((*frame)->picture)) return Finish(files, writer, {0}, true, report);
  }
  // Channel 0 is the one the writer counted on, having been given no channel.
  return Finish(files, writer, {0}, failed, report);
}

// A film's frames, each once, in file order, up to where the walk would run round to the first
// frame again and before a frame chunk that the file cuts short; a frame that does not decode is
// reported and passed over.
int WriteFilmFrames(const FrameFiles& files, const Media& media, Report& report) {
  if (files.channel) return RefuseChannel(files, "a film", report);
  // Dereferenced without a check: WriteMediaFrames calls this only for a stream with a film.
  const StreamDescription& stream = *media.description().stream;
  Result<std::unique_ptr<FrameSource>> frames = media.frames();
  if (!frames) return report.failure(files.source, frames.reason());
  const long long promised = stream.promisedFrames;
  // Without --count the header's promise sets the target: promised 120 stops the walk after 120
  // frames written.
  const long long wanted = files.count >= 0 ? files.count : promised;
  FrameWriter writer(files, false, report);
  long long held = 0;  // whole frame chunks met, those that do not decode among them
  bool failed = false;
  bool ended = false;
  while (writer.wantsMore() && writer.written() < wanted) {
    const Result<const VideoFrame*> frame = (*frames)->next();
    if (frame && *frame == nullptr) {
      ended = true;
      break;
    }
    // held counts frames that fail to decode too, but not the end of the walk.
    ++held;
    if (!frame) {
      report.failure(files.source, frame.reason());
      // A decode failure alone does not set failed; it only counts against wanted, which makes the
      // shortfall below.
      continue;
    }
    if (!writer.write((*frame)->picture)) {
      failed = true;
      break;
    }
  }
  // A shortfall is told only when no write failed, e.g. 90 chunks before the end of a film
  // promising 100 gives "the film header promises 100 frames, the stream holds 90".
  if (writer.written() < wanted && !failed) {
    // The walk went to the end of the film: held counts every frame it holds.
    const std::string cut =
        ended && stream.cutFrameOffset
            ? "; the file ends inside the frame at " + HexOffset(*stream.cutFrameOffset)
            : std::string();
    if (files.count >= 0) {
      report.failure(files.source, Plural(files.count, "frame", "frames") +
                                       " asked for, the stream holds " + std::to_string(held) +
                                       " (its film header promises " + std::to_string(promised) +
                                       ")" + cut);
    } else {
      report.failure(files.source, "the film header promises " +
                                       Plural(promised, "frame", "frames") + ", the stream holds " +
                                       std::to_string(held) + cut);
    }
    failed = true;
  }
  // Unlike Finish, the count line here comes after the failure lines.
  report.result(files.source + ": " + Plural(writer.written(), "frame", "frames") + " written");
  return failed ? 1 : 0;
}

// The pictures a stream carries, channel by channel; what the walk passed over on a channel is
// told after its frames, up to where --count stopped it.
int WriteStreamPictureFrames(const FrameFiles& files, const Media& media, Report& report) {
  // Dereferenced without a check: this walk is chosen only for a stream with picture channels.
  const std::vector<PictureChannelDescription>& carriers =
      media.description().stream->pictureChannels;
  std::set<uint16_t> channels;
  for (const PictureChannelDescription& carrier : carriers) channels.insert(carrier.channel);
  // A chosen channel that carries nothing lists the others: pictures on 1 and 3 with --channel 2
  // gives "no pictures on channel 2 (pictures on channels 1, 3)".
  if (files.channel && channels.count(*files.channel) == 0) {
    std::string list;
    for (const uint16_t channel : channels)
      list += (list.empty() ? "" : ", ") + std::to_string(channel);
    report.failure(files.source,
                   "no pictures on channel " + std::to_string(*files.channel) + " (pictures on " +
                       (channels.size() == 1 ? "channel " : "channels ") + list + ")");
    return 1;
  }

  // Names tell the channels apart wherever the stream has several, chosen or not.
  FrameWriter writer(files, channels.size() > 1, report);
  // The set is narrowed only after the writer is made, so Finish checks just the chosen channel.
  if (files.channel) channels = {*files.channel};
  bool failed = false;
  for (const PictureChannelDescription& carrier : carriers) {
    if (channels.count(carrier.channel) == 0) continue;
    // Past the frame --count stopped at, nothing more of the channel is told.
    uint64_t stop = UINT64_MAX;
    // A channel with no frames still has its passed-over entries told; when frames() fails the
    // walk is skipped silently.
    if (carrier.frames > 0) {
      Result<std::unique_ptr<FrameSource>> frames = media.frames(carrier.channel);
      while (frames && writer.wantsMore(carrier.channel)) {
        const Result<const VideoFrame*> frame = (*frames)->next();
        // Unlike the other walks, a frame that does not decode ends this channel's walk.
        if (!frame || *frame == nullptr) break;
        if (!writer.write((*frame)->picture, carrier.channel)) {
          return Finish(files, writer, channels, true, report);
        }
        // Once the count is reached, stop holds the last written frame's offset, so passed-over
        // entries at or after it are not told.
        if (!writer.wantsMore(carrier.channel)) stop = (*frame)->offset;
      }
    }
    for (const PictureChannelDescription::Skipped& other : carrier.skipped) {
      if (other.offset >= stop) continue;
      // Entries that are not pictures are told as plain results and do not fail the command.
      if (other.notAPicture) {
        report.result(files.source + ": " + other.text);
      } else {
        report.failure(files.source, other.text);
        failed = true;
      }
    }
  }
  return Finish(files, writer, channels, failed, report);
}

}  // namespace

std::string NotAStreamNote(const OpenedMedia& opened, bool verbose) {
  // The stream loader is run again only with verbose and an opened source, just to name its code;
  // the state is closed at once.
  if (!verbose || !opened.source) return "not a stream";
  StreamState state;
  CurrentPicture picture;
  const OpenStreamCode code = OpenStream(state, picture, opened.source);
  CloseStream(state);
  return "not a stream (" + StreamCode(code) + ")";
}

int WriteMediaFrames(const FrameFiles& files, const Media& media, Report& report) {
  const std::optional<StreamDescription>& stream = media.description().stream;
  // A file of many cels is tried first, then a film, then pictures on channels; -1 when none
  // applies, with nothing told.
  if (media.kind() == MediaKind::CelAnimation) return WriteCelAnimationFrames(files, media, report);
  if (stream && stream->film) return WriteFilmFrames(files, media, report);
  if (stream && !stream->pictureChannels.empty()) {
    return WriteStreamPictureFrames(files, media, report);
  }
  return -1;
}

int WriteFrames(const FrameFiles& files, Report& report) {
  const OpenedMedia opened = OpenMediaFile(files.source);
  // A file that could not be opened or read is reported with its reason before any walk.
  if (opened.unreadable) return report.failure(files.source, opened.failure.reason);
  if (opened.media) {
    if (const int status = WriteMediaFrames(files, *opened.media, report); status >= 0) {
      return status;
    }
  }
  // A file of cels none of which decodes says so.
  if (opened.failedKind == MediaKind::CelAnimation) {
    return report.failure(files.source, opened.failure.reason);
  }
  // Anything else, including media with no frames, is told as not a stream.
  return report.failure(files.source, NotAStreamNote(opened, files.verbose));
}

}  // namespace lanternfish
