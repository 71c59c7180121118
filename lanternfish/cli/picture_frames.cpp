#include "cli/picture_frames.h"

#include <cstdio>
#include <filesystem>

#include "cli/media_common.h"
#include "disc/source_path.h"
#include "formats/byte_reader.h"
#include "formats/cel_animation.h"
#include "stream/stream_pictures.h"

namespace lanternfish {

namespace {

// Names and writes the frames one after the other.
class FrameWriter {
 public:
  explicit FrameWriter(const FrameFiles& files) : files_(files) {
    const std::filesystem::path source(files.source);
    folder_ = files.outDir.empty() ? std::filesystem::path(OutputFolderFor(files.source))
                                   : std::filesystem::path(files.outDir);
    stem_ = source.filename().string();
  }

  bool wantsMore() const { return files_.count < 0 || written_ < files_.count; }
  long long written() const { return written_; }

  bool write(const CurrentPicture& picture) {
    const std::string target = (folder_ / (stem_ + "_fr_" + std::to_string(written_) +
                                           PictureFileExtension(files_.format)))
                                   .string();
    std::string error;
    if (!WritePictureFile(picture, target, files_.format, error)) {
      std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", target.c_str(), error.c_str());
      return false;
    }
    ++written_;
    return true;
  }

 private:
  const FrameFiles& files_;
  std::filesystem::path folder_;
  std::string stem_;
  long long written_ = 0;
};

bool StartsLikeCels(const std::string& path) {
  uint8_t start[4] = {};
  if (!ReadFileStart(path, start)) return false;
  const ByteReader first(start);
  return first.tagAt(0, "ANIM") || first.tagAt(0, "OFST") || first.tagAt(0, "CCB ") ||
         first.tagAt(0, "PLUT") || first.tagAt(0, "PDAT");
}

const char* StreamPictureProblem(StreamPictureResult result) {
  switch (result) {
    case StreamPictureResult::NoControlBlock:
      return "a cel frame before its control block";
    case StreamPictureResult::BadCel:
      return "a cel frame that does not decode";
    case StreamPictureResult::Incomplete:
      return "a joined picture with pieces missing";
    case StreamPictureResult::BadImag:
      return "joined pieces that are no IMAG picture";
    case StreamPictureResult::Decoded:
      break;
  }
  return "";
}

int Finish(const FrameFiles& files, const FrameWriter& writer, bool failed) {
  std::printf("%s: %lld frames written\n", files.source.c_str(), writer.written());
  if (files.count >= 0 && writer.written() < files.count) {
    std::fprintf(stderr, "lanternfish-cli: %s: only %lld of %lld frames could be decoded\n",
                 files.source.c_str(), writer.written(), files.count);
    failed = true;
  }
  return failed ? 1 : 0;
}

}  // namespace

int WriteCelAnimationFrames(const FrameFiles& files) {
  if (!StartsLikeCels(files.source)) return -1;
  FileImage image;
  if (ReadFileImage(files.source, kMaxPictureFileLength, image) != FileImageResult::Ok) return -1;
  // A single cel is a picture, not an animation of one frame.
  const CelAnimation animation = FindCelAnimationFrames(image.file());
  if (animation.frames.empty() || (animation.frames.size() == 1 && !animation.animHeader)) {
    return -1;
  }

  FrameWriter writer(files);
  CelState cel;
  CurrentPicture picture;
  bool failed = false;
  for (size_t k = 0; k < animation.frames.size() && writer.wantsMore(); ++k) {
    if (DecodeCelChunks(cel, picture, animation.frames[k]) != CelFrameResult::Decoded) {
      std::fprintf(stderr, "lanternfish-cli: %s: cel %zu does not decode\n", files.source.c_str(),
                   k);
      failed = true;
      continue;
    }
    if (!writer.write(picture)) return Finish(files, writer, true);
  }
  return Finish(files, writer, failed);
}

int WriteStreamPictureFrames(const FrameFiles& files) {
  FileImage image;
  if (ReadFileImage(files.source, kMaxStreamFileLength, image) != FileImageResult::Ok) return -1;
  if (CountStreamPictures(image.file()) == 0) return -1;

  FrameWriter writer(files);
  StreamPictures pictures(image.file());
  CurrentPicture picture;
  StreamPicture info;
  bool failed = false;
  while (writer.wantsMore() && pictures.next(picture, info)) {
    if (info.result != StreamPictureResult::Decoded) {
      std::fprintf(stderr, "lanternfish-cli: %s: offset %llu: %s\n", files.source.c_str(),
                   static_cast<unsigned long long>(info.offset), StreamPictureProblem(info.result));
      failed = true;
      continue;
    }
    if (!writer.write(picture)) return Finish(files, writer, true);
  }
  return Finish(files, writer, failed);
}

std::string CarriedFramesNote(const std::string& path) {
  const bool cels = StartsLikeCels(path);
  FileImage image;
  if (ReadFileImage(path, cels ? kMaxPictureFileLength : kMaxStreamFileLength, image) !=
      FileImageResult::Ok) {
    return {};
  }
  const size_t frames =
      cels ? FindCelAnimationFrames(image.file()).frames.size() : CountStreamPictures(image.file());
  // A single cel is a picture, not an animation of one frame.
  if (frames < (cels ? 2u : 1u)) return {};
  return ", " + std::to_string(frames) + " frames";
}

}  // namespace lanternfish
