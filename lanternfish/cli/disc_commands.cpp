#include "cli/disc_commands.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "archive/big_directory.h"
#include "cli/messages.h"
#include "disc/opera_disc.h"
#include "locate/source_path.h"
#include "show/show_file.h"

namespace lanternfish {

namespace {

// The disc image at path; null when it cannot be opened or is no disc image (the reason printed
// when quiet is false).
std::unique_ptr<DiscImage> OpenDisc(const std::string& path, bool quiet) {
  Result<std::unique_ptr<ByteSource>> file = OpenSource(path);
  std::unique_ptr<DiscImage> disc =
      file ? DiscImage::Open(std::shared_ptr<const ByteSource>(std::move(*file))) : nullptr;
  if (!disc && !quiet) {
    ReportFailure(path, file ? "not a 3DO disc image" : file.reason());
  }
  return disc;
}

void ReportProblems(const std::string& path, const DiscImage& disc) {
  for (const std::string& problem : disc.problems()) {
    ReportFailure(path, problem);
  }
}

// What the viewer's loaders make of a file inside a container, read through CONTAINER//PATH as any
// file.
const char* RecognisedAs(ViewerState& viewer, const std::string& path) {
  const ShowResult shown = ShowFile(viewer, path);
  CloseStream(viewer.stream);
  if (shown.shown()) return ShownKindName(shown.kind);
  return shown.celUnsupportedDepth ? "cel" : "-";
}

// A BIG archive's items as ARCHIVE//ITEM names them, --long with each one's byte offset in the
// block's column; false (nothing printed) when the file is no BIG archive.
bool ListArchive(const std::string& path, bool longForm) {
  const Result<std::unique_ptr<ByteSource>> archive = OpenSource(path);
  std::vector<BigItem> items;
  if (!archive ||
      !ReadBigDirectory(**archive, std::filesystem::path(path).filename().string(), items)) {
    return false;
  }
  ViewerState viewer;
  for (const BigItem& item : items) {
    std::printf("%-9s %10" PRIu64 " %-4s ", "file", item.size, "-");
    if (longForm) {
      std::printf("%8" PRIu64 " %2d %-6s ", item.offset, 1,
                  RecognisedAs(viewer, path + "//" + item.name));
    }
    std::printf("%s\n", item.name.c_str());
  }
  return true;
}

}  // namespace

int ListCommand(const std::string& path, bool longForm) {
  const std::unique_ptr<DiscImage> disc = OpenDisc(path, true);
  if (!disc) {
    if (ListArchive(path, longForm)) return 0;
    const Result<std::unique_ptr<ByteSource>> file = OpenSource(path);
    ReportFailure(path, file ? "not a 3DO disc image or BIG archive" : file.reason());
    return 1;
  }
  ViewerState viewer;
  for (const DiscEntry& entry : disc->entries()) {
    const char* type = entry.type[0] != '\0' ? entry.type : "-";
    std::printf("%-9s %10" PRIu32 " %-4s ", entry.directory ? "directory" : "file", entry.byteCount,
                type);
    if (longForm) {
      const char* kind =
          entry.directory || !entry.readable ? "-" : RecognisedAs(viewer, path + "//" + entry.path);
      std::printf("%8" PRIu32 " %2" PRIu32 " %-6s ", entry.block, entry.copies, kind);
    }
    std::printf("%s\n", entry.path.c_str());
  }
  ReportProblems(path, *disc);
  return disc->damaged() ? 1 : 0;
}

bool PrintDiscInfo(const std::string& path, bool& ok) {
  const std::unique_ptr<DiscImage> disc = OpenDisc(path, true);
  if (!disc) return false;
  size_t files = 0;
  size_t folders = 0;
  for (const DiscEntry& entry : disc->entries()) ++(entry.directory ? folders : files);
  const DiscLabel& label = disc->label();
  std::printf("%s: 3DO disc image (%s), volume \"%s\", %" PRIu32 " blocks", path.c_str(),
              disc->layout() == DiscLayout::Raw ? "raw 2,352-byte sectors" : "2,048-byte blocks",
              label.volumeName.c_str(), label.blockCount);
  if (disc->imageBlocks() != label.blockCount) {
    std::printf(" (the image holds %" PRIu64 ")", disc->imageBlocks());
  }
  std::printf(", %s in %s\n", Plural(static_cast<long long>(files), "file", "files").c_str(),
              Plural(static_cast<long long>(folders), "folder", "folders").c_str());
  ReportProblems(path, *disc);
  if (disc->damaged()) ok = false;
  return true;
}

int ExtractDiscImage(const std::string& path, const std::string& outDir) {
  const std::unique_ptr<DiscImage> disc = OpenDisc(path, true);
  if (!disc) return -1;
  ReportProblems(path, *disc);
  size_t files = 0;
  for (const DiscEntry& entry : disc->entries()) files += entry.directory ? 0 : 1;
  const DiscExtractSummary summary =
      ExtractDisc(*disc, outDir.empty() ? DiscExtractFolder(path) : outDir);
  std::printf("%s: %zu of %s extracted to %s\n", path.c_str(), summary.filesWritten,
              Plural(static_cast<long long>(files), "file", "files").c_str(),
              summary.folder.c_str());
  for (const std::string& failure : summary.failures) {
    ReportFailure(path, "not extracted: " + failure);
  }
  return summary.failures.empty() && !disc->damaged() ? 0 : 1;
}

}  // namespace lanternfish
