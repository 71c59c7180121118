// "convert PATH..." and "extract ARCHIVE...".
#include "cli/convert_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "archive/big_archive.h"
#include "cli/disc_commands.h"
#include "cli/info_command.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "locate/read_file.h"
#include "locate/source_path.h"
#include "show/show_file.h"

namespace lanternfish {

namespace {

// The files of a directory in name order, taken before anything is written into it; error set
// when the directory cannot be read.
std::vector<std::string> DirectoryFiles(const std::string& directory, std::error_code& error) {
  std::vector<std::string> files;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kindError;
    if (it->is_regular_file(kindError)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Why a named file that shows no picture is not converted: the damage of a picture of a known
// kind, or, for a file of a kind convert does not write, what it is and the command that writes
// it; empty for any other file.
std::string NotConvertedNote(const ViewerState& viewer, const ShowResult& shown,
                             std::shared_ptr<const ByteSource> source, const std::string& path) {
  std::string damage = DamageNote(viewer, shown);
  if (!damage.empty() || !source) return damage;
  const OpenedMedia opened = OpenMediaOf(std::move(source), path);
  if (!opened.media && opened.failedKind == MediaKind::SoundFile) {
    return "a sound file; 'audio' writes it as WAV";
  }
  if (!opened.media) {
    const MediaKind kind = opened.failedKind;
    const bool picture =
        kind == MediaKind::Cel || kind == MediaKind::Imag || kind == MediaKind::Banner;
    return picture && opened.failure.offset ? opened.failure.reason : std::string();
  }
  const MediaDescription& description = opened.media->description();
  if (description.kind == MediaKind::SoundFile) return "a sound file; 'audio' writes it as WAV";
  if (description.kindText == "sound stream") {
    return "a stream of sound only; 'audio' writes its sound";
  }
  if (description.kindText == "picture stream") {
    return "a stream of cel animations or joined pictures; 'frames' and 'video' write them";
  }
  return {};
}

// What a converted picture is announced as. The BMP lines keep the window's wording whatever the
// picture was; a PNG line says what it was drawn from.
const char* SavedKindName(ShownKind kind, PictureFileFormat format) {
  if (format == PictureFileFormat::Bmp) return "Cel";
  switch (kind) {
    case ShownKind::Imag:
      return "IMAG picture";
    case ShownKind::Banner:
      return "Banner";
    case ShownKind::Stream:
      return "Stream frame";
    case ShownKind::Cel:
    case ShownKind::Nothing:
      break;
  }
  return "Cel";
}

// Shows one file and saves it as the window's "Save" would, into outDir when given. Each file
// gets one message at most: why it could not be read or written, or, when it was named on the
// command line, that no loader accepts it. Returns false when that message was printed.
bool ConvertFile(ViewerState& viewer, const std::string& path, PictureFileFormat format,
                 const std::string& outDir, bool named, bool verbose, bool& converted) {
  converted = false;
  // Opened once: the loaders and, for a file they do not accept, the note on its kind read the
  // same bytes.
  Result<std::unique_ptr<ByteSource>> file = OpenSource(path);
  const Result<std::shared_ptr<const ByteSource>> opened =
      file ? Result<std::shared_ptr<const ByteSource>>(std::move(*file))
           : Result<std::shared_ptr<const ByteSource>>(file.failure());
  const ShowResult shown = ShowSource(viewer, opened);
  // The cel loader is tried first: when it cannot open the file, no loader can.
  if (!shown.shown() && shown.celCode == CelResult::CannotOpen) {
    ReportFailure(path, "cannot open: " + (shown.unread ? shown.unread->reason : "not readable"));
    return false;
  }
  if (!shown.shown()) {
    if (!named) return true;
    const std::string damage = NotConvertedNote(viewer, shown, opened ? *opened : nullptr, path);
    ReportFailure(path, "not converted: " + (damage.empty() ? "no loader accepts it" : damage) +
                            (verbose ? " (" + LoaderCodes(shown) + ")" : std::string()));
    return false;
  }
  const std::string extension = PictureFileExtension(format);
  const std::string target =
      outDir.empty()
          ? OutputPathFor(path, extension)
          : (std::filesystem::path(outDir) / std::filesystem::path(path).filename()).string() +
                extension;
  std::string error;
  if (!WritePictureFile(viewer.picture, target, format, error)) {
    ReportFailure(path, "cannot write " + target + ": " + error);
    return false;
  }
  converted = true;
  std::printf("%s - %s saved as %s.\n", path.c_str(), SavedKindName(shown.kind, format),
              PictureFileFormatName(format));
  return true;
}

}  // namespace

int Convert(const std::vector<std::string>& paths, PictureFileFormat format,
            const std::string& outDir, bool verbose) {
  ViewerState viewer;
  size_t converted = 0;
  size_t examined = 0;
  bool failed = false;
  for (const std::string& path : paths) {
    std::error_code error;
    std::vector<std::string> files;
    const bool discFolder = DiscFolderFiles(path, files);
    const bool folder = discFolder || std::filesystem::is_directory(path, error);
    if (!folder) {
      files = {path};
    } else if (!discFolder) {
      files = DirectoryFiles(path, error);
      if (error) {
        ReportFailure(path, "cannot read the folder: " + SystemReason(error));
        failed = true;
        continue;
      }
    }
    // In a directory, files no loader accepts are simply not pictures.
    for (const std::string& file : files) {
      bool done = false;
      ++examined;
      if (!ConvertFile(viewer, file, format, outDir, !folder, verbose, done)) failed = true;
      if (done) ++converted;
    }
  }
  CloseStream(viewer.stream);
  std::printf("Converted %zu of %s.\n", converted,
              Plural(static_cast<long long>(examined), "file", "files").c_str());
  return failed ? 1 : 0;
}

int Extract(const std::vector<std::string>& paths, const std::string& outDir) {
  BigArchiveState archive;
  bool failed = false;
  for (const std::string& path : paths) {
    // Opened once: a disc image first, whose directory, read here, is the one its files are then
    // read through; else the same bytes as a BIG archive.
    const Result<OpenedImageFile> opened = OpenContainer(path);
    if (!opened) {
      ReportFailure(path, "cannot open: " + opened.reason());
      failed = true;
      continue;
    }
    if (opened->disc) {
      if (ExtractDiscImage(path, *opened->disc, outDir) != 0) failed = true;
      continue;
    }
    ResetBigArchive(archive);
    ReadBigArchive(archive, *opened->file, std::filesystem::path(path).filename().string());
    if (!archive.ready) {
      ReportFailure(path, NotContainerReason(*opened, "not a BIG archive"));
      failed = true;
      continue;
    }
    const BigExtractSummary summary =
        ExtractBigItems(archive, *opened->file, ExtractFolderFor(path));
    std::printf("%s: %zu of %s extracted to %s\n", path.c_str(), summary.itemsWritten,
                Plural(static_cast<long long>(archive.items.Count()), "item", "items").c_str(),
                summary.folder.c_str());
    for (const std::string& failure : summary.failures) {
      ReportFailure(path, "cannot write " + failure);
    }
    if (summary.itemsSkipped > 0) failed = true;
  }
  return failed ? 1 : 0;
}

}  // namespace lanternfish
