/*
 * Opens a path as a 3DO disc image or a BIG archive, then lists its entries, prints a disc's label
 * and counts, or extracts a disc's tree. OpenContainer and NotContainerReason decide what a path
 * is and why it is neither. ListCommand turns each disc entry or archive item into a ListedEntry
 * and passes it to PrintEntry, which either appends a JSON object or prints a fixed-width line.
 * RecognisedAs runs the viewer's loaders on one entry, reusing one ViewerState across a whole
 * listing. A damaged disc has its problems reported on stderr and makes the exit status 1.
 */
#include "cli/disc_commands.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "archive/big_directory.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "disc/opera_disc.h"
#include "locate/source_path.h"
#include "show/show_file.h"

namespace lanternfish {

namespace {}  // namespace

Result<OpenedImageFile> OpenContainer(const std::string& path) {
  std::string image;
  std::string inner;
  // A path without the IMAGE//INNER form is opened as an image file; otherwise the named inner
  // file is opened through OpenSource and tried as a disc image in turn.
  if (!SplitDiscPath(path, image, inner)) return OpenImageFile(path);
  Result<std::unique_ptr<ByteSource>> file = OpenSource(path);
  if (!file) return file.failure();
  OpenedImageFile opened;
  opened.file = std::move(*file);
  Result<std::unique_ptr<DiscImage>> disc = DiscImage::Read(opened.file);
  if (disc) {
    opened.disc = std::move(*disc);
    // Once the disc is read, file is cleared, so only one of disc and file is set; on failure file
    // stays open and notDisc keeps the disc reader's reason.
    opened.file = nullptr;
  } else {
    opened.notDisc = disc.failure();
  }
  return opened;
}

std::string NotContainerReason(const OpenedImageFile& opened, const std::string& otherwise) {
  // Only the "disc without root" reason is passed through; any other reason the disc reader gave
  // is replaced by the caller's text.
  return opened.notDisc.reason == kDiscWithoutRoot ? opened.notDisc.reason : otherwise;
}

namespace {

void ReportProblems(const std::string& path, const DiscImage& disc) {
  for (const std::string& problem : disc.problems()) {
    ReportFailure(path, problem);
  }
}

// What the viewer's loaders make of a file inside a container, taken from the container opened
// already.
const char* RecognisedAs(ViewerState& viewer, std::unique_ptr<ByteSource> file) {
  // A null source, for an entry the image does not reach, is still handed to ShowSource, as a
  // failure, rather than skipped.
  const ShowResult shown =
      file ? ShowSource(viewer, std::shared_ptr<const ByteSource>(std::move(file)))
           : ShowSource(viewer, Fail("lies outside the disc image"));
  // The stream is closed after every entry because the same ViewerState serves the next entry of
  // the listing.
  CloseStream(viewer.stream);
  if (shown.shown()) return ShownKindName(shown.kind);
  // A cel of a depth the loaders cannot show still lists as "cel"; anything else not shown lists
  // as "-", which the JSON form prints as "other".
  return shown.celUnsupportedDepth ? "cel" : "-";
}

// One line of a listing: a disc entry or an archive item.
struct ListedEntry {
  bool directory = false;
  uint64_t size = 0;
  const char* type = "";        // four characters, empty when none
  const char* place = "block";  // what position is: a disc block or an item's byte offset
  uint64_t position = 0;
  uint32_t copies = 1;
  std::string kind;  // what the loaders make of it; empty when not asked
  std::string path;
};

// The text line list prints, or the JSON object list --json prints.
void PrintEntry(const ListedEntry& entry, bool longForm, std::vector<JsonObject>* json) {
  if (json != nullptr) {
    JsonObject& object = json->emplace_back();
    object.add("path", entry.path)
        .add("kind", entry.directory     ? "folder"
                     : entry.kind == "-" ? "other"
                                         : entry.kind.c_str())
        .add("size", entry.size);
    if (entry.type[0] != '\0') object.add("type", entry.type);
    object.add(entry.place, entry.position);
    // Copies are printed only for disc entries; archive items set place to "offset", and their
    // copies stay at the default 1.
    if (std::string_view(entry.place) == "block") object.add("copies", entry.copies);
    return;
  }
  // Columns: kind left-aligned in 9, size right-aligned in 10, type in 4 with "-" when empty, then
  // (with --long) position, copies and kind, and the path last.
  std::printf("%-9s %10" PRIu64 " %-4s ", entry.directory ? "directory" : "file", entry.size,
              entry.type[0] != '\0' ? entry.type : "-");
  if (longForm) {
    std::printf("%8" PRIu64 " %2" PRIu32 " %-6s ", entry.position, entry.copies,
                entry.kind.c_str());
  }
  std::printf("%s\n", entry.path.c_str());
}

// A BIG archive's items as ARCHIVE//ITEM names them, --long with each one's byte offset in the
// block's column; false (nothing printed) when the file is no BIG archive.
bool ListArchive(const std::string& path, std::shared_ptr<const ByteSource> archive, bool longForm,
                 std::vector<JsonObject>* json) {
  std::vector<BigItem> items;
  // Fails, printing nothing, when the bytes hold no BIG directory; the caller then reports why.
  if (!ReadBigDirectory(*archive, std::filesystem::path(path).filename().string(), items)) {
    return false;
  }
  ViewerState viewer;
  for (const BigItem& item : items) {
    ListedEntry entry;
    entry.size = item.size;
    entry.place = "offset";
    entry.position = item.offset;
    if (longForm || json != nullptr) {
      // Kinds are worked out only for --long or JSON, since doing so runs the loaders on every
      // item.
      entry.kind = RecognisedAs(viewer, SliceSource(archive, item.offset, item.size));
    }
    entry.path = item.name;
    PrintEntry(entry, longForm, json);
  }
  return true;
}

// The entries of the disc folder at index folder (-1: the whole disc), every level below it.
bool InFolder(const DiscImage& disc, const DiscEntry& entry, int folder) {
  // Walks up the parent chain; folder -1 skips the loop and accepts every entry. Example: an entry
  // whose parent is 5, whose parent is 2, whose parent is -1: folder 2 gives true at the second
  // step, folder 7 reaches -1 and gives false. The folder's own entry is never its own parent, so
  // it is not listed.
  for (int parent = entry.parent; folder >= 0;
       parent = disc.entries()[static_cast<size_t>(parent)].parent) {
    if (parent == folder) return true;
    if (parent < 0) return false;
  }
  return true;
}

}  // namespace

int ListCommand(const std::string& path, bool longForm, bool json) {
  std::vector<JsonObject> objects;
  std::vector<JsonObject>* listed = json ? &objects : nullptr;
  // Only the success paths call finish; the failure returns skip it, so a failed listing prints no
  // JSON on stdout.
  const auto finish = [&](int status) {
    if (json) std::fputs(JsonLines(objects).c_str(), stdout);
    return status;
  };
  // IMAGE//FOLDER lists that folder; IMAGE//PATH of a BIG archive that archive's items.
  std::shared_ptr<const DiscImage> disc;
  int folder = -1;
  std::string image;
  std::string inner;
  // Only a non-empty inner path with no further "//" is handled here; a deeper path goes to
  // OpenContainer below.
  if (SplitDiscPath(path, image, inner) && !inner.empty() &&
      inner.find("//") == std::string::npos) {
    // The image opened once: a disc, or a file whose items are taken from it as it is.
    const Result<OpenedImageFile> opened = OpenImageFile(image);
    // Kept for the report below: why the image would not open, or why it is no disc.
    const std::string reason = !opened ? opened.reason() : opened->notDisc.reason;
    if (opened) disc = opened->disc;
    const DiscEntry* entry = disc ? disc->find(inner) : nullptr;
    if (entry == nullptr || !entry->directory) {
      // A missing entry or a file is tried as a BIG archive inside the image; an image that failed
      // to open carries its failure through.
      Result<std::unique_ptr<ByteSource>> archive =
          opened ? OpenInside(*opened, image, inner) : opened.failure();
      if (archive && ListArchive(path, std::move(*archive), longForm, listed)) return finish(0);
      ReportFailure(path, !disc              ? reason
                          : entry == nullptr ? "no such file in the disc"
                                             : "not a folder or BIG archive");
      return 1;
    }
    // The folder's index in entries(), found by pointer difference, is what InFolder compares
    // against parent indices.
    folder = static_cast<int>(entry - disc->entries().data());
  } else {
    image = path;
    const Result<OpenedImageFile> opened = OpenContainer(path);
    if (!opened) {
      ReportFailure(path, opened.reason());
      return 1;
    }
    if (!opened->disc) {
      if (ListArchive(path, opened->file, longForm, listed)) return finish(0);
      ReportFailure(path, NotContainerReason(*opened, "not a 3DO disc image or BIG archive"));
      return 1;
    }
    disc = opened->disc;
  }
  ViewerState viewer;
  for (const DiscEntry& disc_entry : disc->entries()) {
    if (!InFolder(*disc, disc_entry, folder)) continue;
    ListedEntry entry;
    entry.directory = disc_entry.directory;
    entry.size = disc_entry.byteCount;
    entry.type = disc_entry.type;
    entry.position = disc_entry.block;
    entry.copies = disc_entry.copies;
    if (longForm || json) {
      // Folders and unreadable entries list as "-" without running the loaders.
      entry.kind = disc_entry.directory || !disc_entry.readable
                       ? "-"
                       : RecognisedAs(viewer, disc->openFile(disc_entry));
    }
    entry.path = disc_entry.path;
    PrintEntry(entry, longForm, listed);
  }
  ReportProblems(path, *disc);
  // A damaged disc still lists every entry it has, but the exit status is 1.
  return finish(disc->damaged() ? 1 : 0);
}

bool PrintDiscInfo(const std::string& path, const DiscDescription& disc, uint64_t size,
                   JsonObject* json) {
  if (json != nullptr) {
    json->add("size", size)
        .add("kind", "disc image")
        .add("layout", disc.rawSectors ? "raw" : "cooked")
        .add("volume", disc.volumeName)
        .add("blocks", disc.labelBlocks)
        .add("image_blocks", disc.imageBlocks)
        .add("files", disc.files)
        .add("folders", disc.folders)
        .add("damaged", disc.damaged);
  } else {
    std::printf("%s: 3DO disc image (%s), volume \"%s\", %" PRIu32 " blocks", path.c_str(),
                disc.rawSectors ? "raw 2,352-byte sectors" : "2,048-byte blocks",
                disc.volumeName.c_str(), disc.labelBlocks);
    // The image's own block count is shown only when it differs from the label's.
    if (disc.imageBlocks != disc.labelBlocks) {
      std::printf(" (the image holds %" PRIu64 ")", disc.imageBlocks);
    }
    std::printf(", %s in %s\n", Plural(static_cast<long long>(disc.files), "file", "files").c_str(),
                Plural(static_cast<long long>(disc.folders), "folder", "folders").c_str());
  }
  for (const std::string& problem : disc.problems) ReportFailure(path, problem);
  // Problems are reported in both forms; only damage decides the result.
  return !disc.damaged;
}

int ExtractDiscImage(const std::string& path, const DiscImage& disc, const std::string& outDir) {
  ReportProblems(path, disc);
  size_t files = 0;
  // Counts files alone, so the summary reads "N of M files".
  for (const DiscEntry& entry : disc.entries()) files += entry.directory ? 0 : 1;
  const DiscExtractSummary summary =
      ExtractDisc(disc, outDir.empty() ? DiscExtractFolder(path) : outDir);
  std::printf("%s: %zu of %s extracted to %s\n", path.c_str(), summary.filesWritten,
              Plural(static_cast<long long>(files), "file", "files").c_str(),
              summary.folder.c_str());
  for (const std::string& failure : summary.failures) {
    ReportFailure(path, "not extracted: " + failure);
  }
  // Any file that could not be extracted, or a damaged disc, gives 1 even when the rest were
  // written.
  return summary.failures.empty() && !disc.damaged() ? 0 : 1;
}

}  // namespace lanternfish
