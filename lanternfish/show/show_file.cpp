#include "show/show_file.h"

#include "formats/cel_animation.h"
#include "locate/source_path.h"
#include "show/path_loaders.h"

namespace lanternfish {

ShowResult ShowFile(ViewerState& viewer, const std::string& path) {
  Result<std::unique_ptr<ByteSource>> opened = OpenSource(path);
  if (!opened) return ShowSource(viewer, opened.failure());
  return ShowSource(viewer, std::shared_ptr<const ByteSource>(std::move(*opened)));
}

ShowResult ShowSource(ViewerState& viewer,
                      const Result<std::shared_ptr<const ByteSource>>& opened) {
  ShowResult result;
  ReleaseCelPixels(viewer.cel);
  viewer.picture.pixels = {};
  // The picture loaders decode in picture order; a stream, when opened, paints in display order.
  viewer.picture.order = PixelOrder::Picture;
  viewer.picture.blackIsTransparent = false;
  CloseStream(viewer.stream);

  // The file is opened once for every loader. The cel and IMAG loaders take the same bytes with
  // the same length limit: they are read once.
  const std::shared_ptr<const ByteSource> source = opened ? *opened : nullptr;
  const auto readPicture = [&source, &opened]() {
    return source ? ReadPictureSource(*source)
                  : PictureFileRead{opened.failure(), FileImageResult::CannotOpen};
  };
  PictureFileRead read = readPicture();
  if (!read.image) result.unread = read.image.failure();
  result.celCode = read.image ? LoadCelImage(viewer.cel, viewer.picture, *read.image)
                              : static_cast<CelResult>(read.code);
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
  result.imagCode = read.image ? LoadImagImage(viewer.picture, *read.image, &form)
                               : static_cast<ImagResult>(read.code);
  if (result.imagCode == ImagResult::Loaded) {
    result.kind = form == ImagForm::Banner ? ShownKind::Banner : ShownKind::Imag;
    return result;
  }
  // A file of many cels led by its header or offset table shows its first cel.
  const CelAnimation animation =
      FindCelAnimationFrames(read.image ? read.image->file() : std::span<const uint8_t>());
  if (animation.animHeader && !animation.frames.empty() &&
      DecodeCelChunks(viewer.cel, viewer.picture, animation.frames[0]) == CelFrameResult::Decoded) {
    result.kind = ShownKind::Cel;
    return result;
  }
  read = {};  // the file's bytes are not kept while the stream is open

  result.streamTried = true;
  result.streamCode = OpenStream(viewer.stream, viewer.picture, source);
  if (result.streamCode == OpenStreamCode::Ok) {
    result.kind = ShownKind::Stream;
    return result;
  }

  // A disc's banner screen, recognised by its header after every other loader.
  if (read = readPicture(); read.image && LoadBannerScreen(viewer.picture, read.image->file())) {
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
