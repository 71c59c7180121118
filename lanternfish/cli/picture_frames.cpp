#include "cli/picture_frames.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "cli/info_command.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "formats/cel_animation.h"
#include "formats/imag.h"
#include "io/byte_reader.h"
#include "locate/read_file.h"
#include "locate/source_path.h"
#include "media/reasons.h"
#include "stream/chunk_walk.h"
#include "stream/sound.h"

namespace lanternfish {

namespace {

// A chunk's identifier, size and, for film chunks, subtype.
constexpr size_t kChunkHeadBytes = 20;

// Names and writes the frames one after the other, counting them per channel.
class FrameWriter {
 public:
  FrameWriter(const FrameFiles& files, bool channelNames, Report& report)
      : files_(files), channelNames_(channelNames), report_(report) {
    const std::filesystem::path source(files.source);
    folder_ = files.outDir.empty() ? std::filesystem::path(OutputFolderFor(files.source))
                                   : std::filesystem::path(files.outDir);
    stem_ = source.filename().string();
  }

  bool wantsMore(uint16_t channel = 0) const {
    return files_.count < 0 || writtenOn(channel) < files_.count;
  }
  long long written() const { return written_; }
  long long writtenOn(uint16_t channel) const {
    const auto found = perChannel_.find(channel);
    return found == perChannel_.end() ? 0 : found->second;
  }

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
  std::map<uint16_t, long long> perChannel_;
  long long written_ = 0;
};

bool FileStartsLikeCels(const std::string& path) {
  uint8_t start[4] = {};
  return ReadFileStart(path, start) && StartsLikeCelFile(start);
}

// The channels whose chunks begin a picture: cel animation frames and first pieces of joins.
std::set<uint16_t> PictureChannelNumbers(std::span<const uint8_t> stream) {
  std::set<uint16_t> channels;
  for (const StreamChunk& chunk : ChunkWalk(stream)) {
    if ((chunk.id == ChunkId("SANM") && chunk.subtype == ChunkId("FRME")) ||
        (chunk.id == ChunkId("JOIN") && ByteReader(chunk.bytes).tagAt(20, "JHDR"))) {
      channels.insert(chunk.channel);
    }
  }
  return channels;
}

// The closing lines: the count written, and where fewer than asked for could be.
int Finish(const FrameFiles& files, const FrameWriter& writer, const std::set<uint16_t>& channels,
           bool failed, Report& report) {
  report.result(files.source + ": " + Plural(writer.written(), "frame", "frames") + " written");
  if (files.count < 0) return failed ? 1 : 0;
  for (const uint16_t channel : channels) {
    if (writer.writtenOn(channel) >= files.count) continue;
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

// The frames of a file of many cels (more than one, or led by an "ANIM" header or an "OFST"
// table); -1 when the file is not such a file.
int WriteCelAnimationFrames(const FrameFiles& files, Report& report) {
  if (!FileStartsLikeCels(files.source)) return -1;
  const Result<FileImage> imageRead = ReadFileImage(files.source, kMaxPictureFileLength);
  if (!imageRead) return -1;
  const FileImage& image = *imageRead;
  // A single cel is a picture, not an animation of one frame.
  const CelAnimation animation = FindCelAnimationFrames(image.file());
  if (animation.frames.empty() || (animation.frames.size() == 1 && !animation.animHeader)) {
    return -1;
  }
  if (files.channel) return RefuseChannel(files, "a file of many cels", report);

  FrameWriter writer(files, false, report);
  CelState cel;
  CurrentPicture picture;
  bool failed = false;
  for (size_t k = 0; k < animation.frames.size() && writer.wantsMore(); ++k) {
    if (DecodeCelChunks(cel, picture, animation.frames[k]) != CelFrameResult::Decoded) {
      report.failure(files.source, "cel " + std::to_string(k) + " does not decode");
      failed = true;
      continue;
    }
    if (!writer.write(picture)) return Finish(files, writer, {0}, true, report);
  }
  return Finish(files, writer, {0}, failed, report);
}

int WriteFilmFrames(const FrameFiles& files, FilmFrames& film, Report& report) {
  if (files.channel) return RefuseChannel(files, "a film", report);
  const long long wanted = files.count >= 0 ? files.count : film.promised();
  FrameWriter writer(files, false, report);
  bool failed = false;
  while (writer.wantsMore() && writer.written() < wanted && film.next()) {
    if (!writer.write(film.picture())) {
      failed = true;
      break;
    }
  }
  if (writer.written() < wanted && !failed) {
    // The walk went to the end of the film: held() counts every frame it holds.
    if (files.count >= 0) {
      report.failure(files.source, Plural(files.count, "frame", "frames") +
                                       " asked for, the stream holds " +
                                       std::to_string(film.held()) + " (its film header promises " +
                                       std::to_string(film.promised()) + ")" + film.cutNote());
    } else {
      report.failure(files.source, film.shortfall());
    }
    failed = true;
  }
  film.close();
  report.result(files.source + ": " + Plural(writer.written(), "frame", "frames") + " written");
  return failed ? 1 : 0;
}

// The pictures a stream carries, in stream order; -1 when it carries none.
int WriteStreamPictureFrames(const FrameFiles& files, Report& report) {
  FileImage image;
  if (ReadFileImage(files.source, kMaxStreamFileLength, image) != FileImageResult::Ok) return -1;
  std::set<uint16_t> channels = PictureChannelNumbers(image.file());
  if (channels.empty()) return -1;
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
  if (files.channel) channels = {*files.channel};
  StreamPictures pictures(image.file(), files.channel);
  CurrentPicture picture;
  StreamPicture info;
  bool failed = false;
  while (pictures.next(picture, info)) {
    if (!writer.wantsMore(info.channel)) continue;
    if (info.result == StreamPictureResult::NotAPicture) {
      report.result(files.source + ": " + StreamPictureProblem(info));
      continue;
    }
    if (info.result != StreamPictureResult::Decoded) {
      report.failure(files.source, StreamPictureProblem(info));
      failed = true;
      continue;
    }
    if (!writer.write(picture, info.channel)) return Finish(files, writer, channels, true, report);
  }
  return Finish(files, writer, channels, failed, report);
}

}  // namespace

OpenStreamCode FilmFrames::open(const std::string& path, Report& report) {
  close();
  path_ = path;
  report_ = &report;
  std::string reason;
  const OpenStreamCode opened = OpenStream(stream_, picture_, OpenSource(path, reason));
  if (opened != OpenStreamCode::Ok) return opened;
  promised_ = stream_.frameCount;
  return OpenStreamCode::Ok;
}

bool FilmFrames::next() {
  while (!ended_ && stream_.open) {
    NextFrameCode code = NextFrameCode::Ok;
    // The opening decoded the first frame already.
    if (started_) code = NextFrame(stream_, picture_);
    const uint64_t position = stream_.currentPosition;
    // The walk never goes back but to run round to the start: every frame has been given.
    if (started_ && position <= lastPosition_) break;
    started_ = true;
    lastPosition_ = position;

    // The chunk's head, read through the stream's own source; what lies past the end reads as
    // zeros.
    uint8_t head[kChunkHeadBytes] = {};
    const uint64_t length = stream_.length;
    const size_t got = position < length
                           ? static_cast<size_t>(std::min<uint64_t>(sizeof head, length - position))
                           : 0;
    if (got > 0 && !stream_.source->read(position, {head, got})) break;
    const ByteReader chunk(std::span<const uint8_t>(head, got));
    // A stream header stepped to decodes nothing; a film header announces the frames after it.
    if (!(chunk.tagAt(0, "FILM") || chunk.tagAt(0, "EZFL")) || !chunk.tagAt(16, "FRME")) continue;
    if (position + chunk.be32At(4) > length) {
      cutFrame_ = position;
      break;
    }
    ++held_;
    if (code != NextFrameCode::Ok) {
      report_->failure(path_, "the frame at " + HexOffset(position) +
                                  " does not decode: " + NextFrameReason(code));
      continue;
    }
    offset_ = position;
    return true;
  }
  ended_ = true;
  return false;
}

std::string FilmFrames::cutNote() const {
  return cutFrame_ ? "; the file ends inside the frame at " + HexOffset(*cutFrame_) : std::string();
}

std::string FilmFrames::shortfall() const {
  return "the film header promises " + Plural(promised_, "frame", "frames") +
         ", the stream holds " + std::to_string(held_) + cutNote();
}

void FilmFrames::close() {
  CloseStream(stream_);
  started_ = false;
  ended_ = false;
  lastPosition_ = 0;
  held_ = 0;
  cutFrame_.reset();
}

int WriteFrames(const FrameFiles& files, Report& report) {
  if (const int status = WriteCelAnimationFrames(files, report); status >= 0) return status;
  FilmFrames film;
  const OpenStreamCode opened = film.open(files.source, report);
  if (opened == OpenStreamCode::Ok) return WriteFilmFrames(files, film, report);
  if (const int status = WriteStreamPictureFrames(files, report); status >= 0) return status;
  std::string reason;
  if (!OpenSource(files.source, reason)) {
    report.failure(files.source, "cannot open: " + reason);
    return 1;
  }
  const std::string code = files.verbose ? " (" + StreamCode(opened) + ")" : "";
  report.failure(files.source, "not a stream" + code);
  return 1;
}

std::string StreamPictureProblem(const StreamPicture& info) {
  const std::string where = "offset " + HexOffset(info.offset) + ": ";
  const std::string joined = "joined " + DataTypeName(info.dataType) + " of " +
                             Plural(static_cast<long long>(info.totalSize), "byte", "bytes");
  switch (info.result) {
    case StreamPictureResult::NoControlBlock:
      return where + "a cel frame before its control block, skipped";
    case StreamPictureResult::BadCel:
      return where +
             (info.kind == StreamPictureKind::CelFrame ? "a cel frame" : "a cel of a " + joined) +
             " that does not decode, skipped";
    case StreamPictureResult::Incomplete:
      return where + joined + " is incomplete: its pieces bring " + std::to_string(info.received) +
             ", skipped";
    case StreamPictureResult::BadImag:
      return where + joined + " is no IMAG picture that loads, skipped";
    case StreamPictureResult::Oversized:
      return where + joined + " is oversized: " +
             (info.received > info.totalSize ? "its pieces bring " + std::to_string(info.received)
                                             : std::string("larger than the stream")) +
             ", skipped";
    case StreamPictureResult::Compressed:
      return where + joined + " is compressed (type " + std::to_string(info.compression) +
             "), skipped";
    case StreamPictureResult::StrayPiece:
      return where + "pieces of a joined " + DataTypeName(info.dataType) +
             " without its first piece, skipped";
    case StreamPictureResult::NotAPicture:
      return where + joined + " on channel " + std::to_string(info.channel) + ", not a picture";
    case StreamPictureResult::Decoded:
      break;
  }
  return where + "decoded";
}

FramesOutline OutlineFrames(const std::string& path, bool shownAsFilm) {
  FramesOutline outline;
  if (shownAsFilm) return outline;
  if (FileStartsLikeCels(path)) {
    const Result<FileImage> imageRead = ReadFileImage(path, kMaxPictureFileLength);
    if (!imageRead) return outline;
    const FileImage& image = *imageRead;
    const size_t frames = FindCelAnimationFrames(image.file()).frames.size();
    // A single cel is a picture, not an animation of one frame.
    if (frames >= 2) {
      outline.frames = static_cast<long long>(frames);
      outline.note = ", " + Plural(outline.frames, "frame", "frames");
    }
    return outline;
  }
  if (!FileStartsLikeStream(path)) return outline;
  const Result<FileImage> imageRead = ReadFileImage(path, kMaxStreamFileLength);
  if (!imageRead) return outline;
  const FileImage& image = *imageRead;
  const std::vector<PictureChannel> channels = StreamPictureChannels(image.file());
  long long total = 0;
  for (const PictureChannel& channel : channels) {
    total += static_cast<long long>(channel.frames.size());
    std::string kinds;
    const auto addKind = [&kinds, &channel](StreamPictureKind kind, const char* name) {
      for (const StreamPicture& frame : channel.frames) {
        if (frame.kind != kind) continue;
        kinds += (kinds.empty() ? " (" : ", ") + std::string(name);
        return;
      }
    };
    addKind(StreamPictureKind::CelFrame, "cel animation");
    addKind(StreamPictureKind::JoinedImag, "joined IMAG pictures");
    addKind(StreamPictureKind::JoinedCel, "joined cels");
    outline.lines += "  picture channel " + std::to_string(channel.channel) + ": " +
                     Plural(static_cast<long long>(channel.frames.size()), "frame", "frames") +
                     (kinds.empty() ? "" : kinds + ")");
    if (!channel.frames.empty()) {
      char times[64];
      std::snprintf(times, sizeof times, ", from %.3f s to %.3f s",
                    TickSeconds(channel.frames.front().time),
                    TickSeconds(channel.frames.back().time));
      outline.lines += times;
    }
    size_t skipped = 0;
    for (const StreamPicture& other : channel.skipped) {
      if (other.result != StreamPictureResult::NotAPicture) ++skipped;
    }
    if (skipped > 0) outline.lines += ", " + std::to_string(skipped) + " damaged, skipped";
    outline.lines += "\n";
    for (const StreamPicture& other : channel.skipped) {
      if (other.result == StreamPictureResult::NotAPicture) {
        outline.lines += "  " + StreamPictureProblem(other) + "\n";
      }
    }
  }
  if (!channels.empty()) {
    outline.kind = "picture stream";
    outline.frames = total;
    outline.note = ", " + Plural(total, "frame", "frames");
    if (channels.size() > 1) outline.note += " on " + std::to_string(channels.size()) + " channels";
    return outline;
  }
  const StreamContents contents = FindStreamContents(image.file());
  if (!contents.tracks.empty() && contents.frames.empty()) outline.kind = "sound stream";
  return outline;
}

std::string ImagLayoutNote(const std::string& path) {
  CurrentPicture picture;
  ImagDetails details;
  const Result<FileImage> image = ReadFileImage(path, kMaxPictureFileLength);
  if (!image || LoadImagBytes(picture, image->file(), &details) != ImagResult::Loaded) {
    return {};
  }
  return ImagLayoutText(details);
}

}  // namespace lanternfish
