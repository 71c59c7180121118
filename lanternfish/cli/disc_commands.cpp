#include "cli/disc_commands.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "disc/opera_disc.h"
#include "disc/source_path.h"
#include "show/show_file.h"

namespace lanternfish {

namespace {

// The disc image at path; null when it cannot be opened or is no disc image (the reason printed
// when quiet is false).
std::unique_ptr<DiscImage> OpenDisc(const std::string& path, bool quiet) {
  std::string reason;
  std::unique_ptr<ByteSource> file = OpenSource(path, reason);
  std::unique_ptr<DiscImage> disc =
      file ? DiscImage::Open(std::shared_ptr<const ByteSource>(std::move(file))) : nullptr;
  if (!disc && !quiet) {
    std::fprintf(stderr, "lanternfish-cli: %s: %s\n", path.c_str(),
                 reason.empty() ? "not a 3DO disc image" : reason.c_str());
  }
  return disc;
}

void ReportProblems(const std::string& path, const DiscImage& disc) {
  for (const std::string& problem : disc.problems()) {
    std::fprintf(stderr, "lanternfish-cli: %s: %s\n", path.c_str(), problem.c_str());
  }
}

// What the viewer's loaders make of an entry, read through IMAGE//PATH as any file.
const char* RecognisedAs(ViewerState& viewer, const std::string& path, const DiscEntry& entry) {
  const ShowResult shown = ShowFile(viewer, path + "//" + entry.path);
  CloseStream(viewer.stream);
  if (shown.shown()) return ShownKindName(shown.kind);
  return shown.celUnsupportedDepth ? "cel" : "-";
}

const char* Plural(size_t count) {
  return count == 1 ? "" : "s";
}

}  // namespace

int ListCommand(const std::vector<std::string>& args) {
  std::string path;
  bool longForm = false;
  for (const std::string& arg : args) {
    if (arg == "--long") {
      longForm = true;
    } else if (arg.starts_with("--") || !path.empty()) {
      std::fputs("lanternfish-cli: list takes one disc image and --long\n", stderr);
      std::fputs("Try 'lanternfish-cli --help'.\n", stderr);
      return 2;
    } else {
      path = arg;
    }
  }
  if (path.empty()) {
    std::fputs("lanternfish-cli: list needs a disc image\nTry 'lanternfish-cli --help'.\n", stderr);
    return 2;
  }
  const std::unique_ptr<DiscImage> disc = OpenDisc(path, false);
  if (!disc) return 1;
  ViewerState viewer;
  for (const DiscEntry& entry : disc->entries()) {
    const char* type = entry.type[0] != '\0' ? entry.type : "-";
    std::printf("%-9s %10" PRIu32 " %-4s ", entry.directory ? "directory" : "file", entry.byteCount,
                type);
    if (longForm) {
      const char* kind =
          entry.directory || !entry.readable ? "-" : RecognisedAs(viewer, path, entry);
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
  std::printf(", %zu file%s in %zu folder%s\n", files, Plural(files), folders, Plural(folders));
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
  std::printf("%s: %zu of %zu files extracted to %s\n", path.c_str(), summary.filesWritten, files,
              summary.folder.c_str());
  for (const std::string& failure : summary.failures) {
    std::fprintf(stderr, "lanternfish-cli: %s: not extracted: %s\n", path.c_str(), failure.c_str());
  }
  return summary.failures.empty() && !disc->damaged() ? 0 : 1;
}

bool TakeOutOption(std::vector<std::string>& args, std::string& outDir) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--out") continue;
    if (i + 1 >= args.size()) return false;
    outDir = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

}  // namespace lanternfish
