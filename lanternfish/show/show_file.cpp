#include "show/show_file.h"

#include "disc/source_path.h"
#include "formats/cel_animation.h"

namespace lanternfish {

namespace {

CelResult CelCodeOf(FileImageResult read) {
  return read == FileImageResult::TooLong ? CelResult::TooLong : CelResult::CannotOpen;
}

ImagResult ImagCodeOf(FileImageResult read) {
  return read == FileImageResult::TooLong ? ImagResult::TooLong : ImagResult::CannotOpen;
}

}  // namespace

ShowResult ShowFile(ViewerState& viewer, const std::string& path) {
  ShowResult result;
  ReleaseCelPixels(viewer.cel);
  viewer.picture.pixels = {};
  // The picture loaders decode in picture order; a stream, when opened, paints in display order.
  viewer.picture.order = PixelOrder::Picture;
  viewer.picture.blackIsTransparent = false;
  CloseStream(viewer.stream);

  // The cel and IMAG loaders take the same file with the same length limit: it is read once.
  FileImage image;
  const FileImageResult read = ReadFileImage(path, kMaxPictureFileLength, image);

  result.celCode = read == FileImageResult::Ok ? LoadCelImage(viewer.cel, viewer.picture, image)
                                               : CelCodeOf(read);
  if (result.celCode == CelResult::Loaded) {
    // A cel of an unsupported depth ends the dispatch: no other format is tried.
    if (CelBitsPerPixel(viewer.cel.depthCode()) == 0) {
      result.celUnsupportedDepth = true;
      return result;
    }
    result.decodeCode = DecodeCel(viewer.cel, viewer.picture);
    if (result.decodeCode == DecodeCelResult::Decoded) {
      result.kind = ShownKind::Cel;
      return result;
    }
  }

  result.imagTried = true;
  ImagForm form = ImagForm::None;
  result.imagCode =
      read == FileImageResult::Ok ? LoadImagImage(viewer.picture, image, &form) : ImagCodeOf(read);
  if (result.imagCode == ImagResult::Loaded) {
    result.kind = form == ImagForm::Banner ? ShownKind::Banner : ShownKind::Imag;
    return result;
  }
  // A file of many cels led by its header or offset table shows its first cel.
  const CelAnimation animation = FindCelAnimationFrames(image.file());
  if (animation.animHeader && !animation.frames.empty() &&
      DecodeCelChunks(viewer.cel, viewer.picture, animation.frames[0]) == CelFrameResult::Decoded) {
    result.kind = ShownKind::Cel;
    return result;
  }
  image = {};

  result.streamTried = true;
  std::string reason;
  result.streamCode = OpenStream(viewer.stream, viewer.picture, OpenSource(path, reason));
  if (result.streamCode == OpenStreamCode::Ok) {
    result.kind = ShownKind::Stream;
    return result;
  }

  // A disc's banner screen, recognised by its header after every other loader.
  if (ReadFileImage(path, kMaxPictureFileLength, image) == FileImageResult::Ok &&
      LoadBannerScreen(viewer.picture, image.file())) {
    result.kind = ShownKind::Banner;
  }
  return result;
}

const char* ShownKindName(ShownKind kind) {
  switch (kind) {
    case ShownKind::Cel:
      return "cel";
    case ShownKind::Imag:
      return "IMAG";
    case ShownKind::Banner:
      return "banner";
    case ShownKind::Stream:
      return "stream";
    case ShownKind::Nothing:
      break;
  }
  return "nothing";
}

}  // namespace lanternfish
