/*
 * Opens each path with OpenSource and passes the opened byte source to the decoders: picture files
 * are read whole under kMaxPictureFileLength for the cel and IMAG loaders, and BIG archives are
 * probed and extracted from the opened source. A path that cannot be opened gives CannotOpen to
 * the picture loaders, and nothing to the archive calls.
 */
#include "show/path_loaders.h"

#include <filesystem>
#include <memory>

#include "locate/source_path.h"

namespace lanternfish {

PictureFileRead ReadPictureFile(const std::string& path) {
  Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) return {source.failure(), FileImageResult::CannotOpen};
  return ReadPictureSource(**source);
}

PictureFileRead ReadPictureSource(const ByteSource& source) {
  Result<FileImage> image = ReadSourceImage(source, kMaxPictureFileLength);
  if (image) return {std::move(image), FileImageResult::Ok};
  // Only a source longer than the limit counts as TooLong; every other failed read, a short one
  // included, is CannotOpen.
  return {std::move(image), source.size() > kMaxPictureFileLength ? FileImageResult::TooLong
                                                                  : FileImageResult::CannotOpen};
}

CelResult LoadCel(CelState& cel, CurrentPicture& picture, const std::string& path) {
  const PictureFileRead read = ReadPictureFile(path);
  // The cast relies on CelResult and ImagResult numbering CannotOpen and TooLong as
  // FileImageResult does.
  if (!read.image) return static_cast<CelResult>(read.code);
  return LoadCelImage(cel, picture, *read.image);
}

ImagResult LoadImag(CurrentPicture& picture, const std::string& path, ImagForm* form) {
  // Reset first, so that a file that cannot be read leaves form as None.
  if (form != nullptr) *form = ImagForm::None;
  const PictureFileRead read = ReadPictureFile(path);
  if (!read.image) return static_cast<ImagResult>(read.code);
  return LoadImagImage(picture, *read.image, form);
}

void ProbeBigArchive(BigArchiveState& archive, const std::string& path) {
  const Result<std::unique_ptr<ByteSource>> file = OpenSource(path);
  if (!file) return;
  ReadBigArchive(archive, **file, std::filesystem::path(path).filename().string());
}

BigExtractSummary ExtractBigArchive(const BigArchiveState& archive, const std::string& path) {
  // When any of these three conditions holds, the result is an empty summary and nothing is opened
  // or written.
  if (archive.state == -1 || !archive.recognised || !archive.ready) return {};
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) return {};
  return ExtractBigItems(archive, **source, ExtractFolderFor(path));
}

}  // namespace lanternfish
