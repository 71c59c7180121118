#include "locate/source_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "archive/big_directory.h"

namespace lanternfish {

namespace {

// The path inside a disc as a relative path of plain components: a path typed on the command
// line may hold "." or "..", which must not lead an output out of the extraction folder.
std::string PlainInnerPath(const std::string& inner) {
  std::string plain;
  size_t start = 0;
  while (start <= inner.size()) {
    size_t end = inner.find('/', start);
    if (end == std::string::npos) end = inner.size();
    const std::string part = inner.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      if (!plain.empty()) plain += '/';
      plain += part;
    }
    start = end + 1;
  }
  return plain;
}

// The disc opened last through a path, kept while its image file is unchanged: naming many files
// of one disc (a folder converted, a disc dumped, a listing) reads its directories once.
struct OpenedDisc {
  std::string path;
  uint64_t size = 0;
  std::filesystem::file_time_type written;
  std::shared_ptr<const DiscImage> disc;
};

std::mutex openedMutex;
OpenedDisc lastDisc;

// The size and modification time of a file on disk, which tell a file changed since it was read.
struct FileStamp {
  bool known = false;
  uint64_t size = 0;
  std::filesystem::file_time_type written;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  std::error_code error;
  stamp.size = std::filesystem::file_size(path, error);
  if (!error) stamp.written = std::filesystem::last_write_time(path, error);
  stamp.known = !error;
  return stamp;
}

// The directory of the BIG archive opened last through a path, kept while the file on disk that
// holds it is unchanged: naming every item of an archive reads its directory once.
struct OpenedArchive {
  std::string path;  // the archive's own path: a file on disk, or one inside a disc
  FileStamp stamp;   // of the file on disk
  std::shared_ptr<const std::vector<BigItem>> items;
};

OpenedArchive openedArchive;

}  // namespace

Result<OpenedImageFile> OpenImageFile(const std::string& imagePath) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(imagePath, error);
  const std::filesystem::file_time_type written =
      error ? std::filesystem::file_time_type{}
            : std::filesystem::last_write_time(imagePath, error);
  const bool known = !error;
  if (known) {
    const std::lock_guard lock(openedMutex);
    if (lastDisc.disc && lastDisc.path == imagePath && lastDisc.size == size &&
        lastDisc.written == written) {
      return OpenedImageFile{lastDisc.disc, nullptr, {}};
    }
  }
  Result<std::unique_ptr<ByteSource>> file = OpenFileSource(imagePath);
  if (!file) return file.failure();
  OpenedImageFile opened;
  opened.file = std::move(*file);
  Result<std::unique_ptr<DiscImage>> disc = DiscImage::Read(opened.file);
  if (!disc) {
    opened.notDisc = disc.failure();
    return opened;
  }
  opened.disc = std::move(*disc);
  if (known) {
    const std::lock_guard lock(openedMutex);
    lastDisc = {imagePath, size, written, opened.disc};
  }
  return opened;
}

Result<std::shared_ptr<const DiscImage>> OpenDiscImage(const std::string& imagePath) {
  Result<OpenedImageFile> opened = OpenImageFile(imagePath);
  if (!opened) return opened.failure();
  if (!opened->disc) return opened->notDisc;
  return opened->disc;
}

bool SplitDiscPath(const std::string& path, std::string& image, std::string& inner) {
  image.clear();
  inner.clear();
  for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at + 1)) {
    if (at == 0) continue;
    const std::string left = path.substr(0, at);
    std::error_code error;
    if (!std::filesystem::is_regular_file(left, error)) continue;
    image = left;
    const size_t rest = path.find_first_not_of('/', at);
    inner = rest == std::string::npos ? "" : path.substr(rest);
    return true;
  }
  return false;
}

namespace {

// The parts of a path inside a container: "Art/pack.big//03.big" gives "Art/pack.big" and
// "03.big"; each part after the first names an item of the file the part before it names.
std::vector<std::string> ContainedParts(const std::string& inner) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = inner.find("//", start);
    parts.push_back(inner.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = inner.find_first_not_of('/', end);
    if (start == std::string::npos) {
      parts.emplace_back();
      return parts;
    }
  }
}

// The file name at the end of a path on disk or inside a container.
std::string LastComponent(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The file at `part` inside a disc.
Result<std::unique_ptr<ByteSource>> OpenDiscEntry(const DiscImage& disc, const std::string& part) {
  const DiscEntry* entry = part.empty() ? nullptr : disc.find(part);
  if (entry == nullptr) return Fail(part.empty() ? "is a directory" : "no such file in the disc");
  if (entry->directory) return Fail("is a directory");
  std::unique_ptr<ByteSource> bytes = disc.openFile(*entry);
  if (!bytes) return Fail("lies outside the disc image");
  return bytes;
}

// The item `name` of the BIG archive `archive`, whose path is archivePath; stamp is that of the
// file on disk holding it.
Result<std::unique_ptr<ByteSource>> OpenArchiveItem(
    const std::shared_ptr<const ByteSource>& archive, const std::string& archivePath,
    const FileStamp& stamp, const std::string& name) {
  std::shared_ptr<const std::vector<BigItem>> items;
  if (stamp.known) {
    const std::lock_guard lock(openedMutex);
    if (openedArchive.items && openedArchive.path == archivePath && openedArchive.stamp == stamp) {
      items = openedArchive.items;
    }
  }
  if (!items) {
    auto read = std::make_shared<std::vector<BigItem>>();
    if (!ReadBigDirectory(*archive, LastComponent(archivePath), *read)) {
      return Fail("not a 3DO disc image or BIG archive");
    }
    items = std::move(read);
    if (stamp.known) {
      const std::lock_guard lock(openedMutex);
      openedArchive = {archivePath, stamp, items};
    }
  }
  const BigItem* item = FindBigItem(*items, name);
  if (item == nullptr) return Fail("no such item in the archive");
  return SliceSource(archive, item->offset, item->size);
}

}  // namespace

Result<std::unique_ptr<ByteSource>> OpenSource(const std::string& path) {
  std::string containerPath;
  std::string inner;
  if (!SplitDiscPath(path, containerPath, inner)) return OpenFileSource(path);
  // The outermost container is a file on disk; a disc image's directories are kept between calls.
  Result<OpenedImageFile> opened = OpenImageFile(containerPath);
  if (!opened) return opened.failure();
  return OpenInside(*opened, containerPath, inner);
}

Result<std::unique_ptr<ByteSource>> OpenInside(const OpenedImageFile& opened,
                                               const std::string& containerPath,
                                               const std::string& inner) {
  std::shared_ptr<const DiscImage> disc = opened.disc;
  std::shared_ptr<const ByteSource> container = disc ? nullptr : opened.file;
  const FileStamp stamp = StampOf(containerPath);
  std::string containerNamed = containerPath;  // the path naming `container`
  const std::vector<std::string> parts = ContainedParts(inner);
  for (size_t i = 0;; ++i) {
    // Each file reached inside a container may be a disc image or an archive in turn.
    if (i > 0) disc = DiscImage::Open(container);
    Result<std::unique_ptr<ByteSource>> bytes =
        disc ? OpenDiscEntry(*disc, parts[i])
             : OpenArchiveItem(container, containerNamed, stamp, parts[i]);
    if (!bytes || i + 1 == parts.size()) return bytes;
    container = std::move(*bytes);
    containerNamed += "//" + parts[i];
  }
}

std::string DiscExtractFolder(const std::string& imagePath) {
  const std::filesystem::path image(imagePath);
  return (image.parent_path() / ("ext_" + image.filename().string())).string();
}

std::string ExtractFolderFor(const std::string& path) {
  std::string container;
  std::string inner;
  if (!SplitDiscPath(path, container, inner)) return DiscExtractFolder(path);
  // A container inside another unpacks under that one's extraction folder.
  const size_t nameStart = inner.rfind('/') == std::string::npos ? 0 : inner.rfind('/') + 1;
  return OutputPathFor(
      container + "//" + inner.substr(0, nameStart) + "ext_" + inner.substr(nameStart), "");
}

std::string OutputPathFor(const std::string& path, const std::string& suffix) {
  std::string container;
  std::string inner;
  if (!SplitDiscPath(path, container, inner)) return path + suffix;
  // The last "//" separates a file from the container holding it.
  const size_t item = inner.rfind("//");
  const std::string folder = item == std::string::npos
                                 ? DiscExtractFolder(container)
                                 : ExtractFolderFor(container + "//" + inner.substr(0, item));
  const std::string name = item == std::string::npos ? inner : inner.substr(item + 2);
  const std::filesystem::path target =
      std::filesystem::path(folder) / (PlainInnerPath(name) + suffix);
  std::error_code ignored;  // a folder that cannot be made shows when the output is written
  std::filesystem::create_directories(target.parent_path(), ignored);
  return target.string();
}

std::string OutputFolderFor(const std::string& path) {
  return std::filesystem::path(OutputPathFor(path, "")).parent_path().string();
}

namespace {

// ARCHIVE//ITEM for every packed file of the BIG archive on disk at archivePath.
bool ArchiveItemFiles(const std::string& archivePath, std::vector<std::string>& files) {
  const Result<std::unique_ptr<ByteSource>> archive = OpenFileSource(archivePath);
  std::vector<BigItem> items;
  if (!archive ||
      !ReadBigDirectory(**archive, std::filesystem::path(archivePath).filename().string(), items)) {
    return false;
  }
  for (const BigItem& item : items) {
    if (!item.directory) files.push_back(archivePath + "//" + item.name);
  }
  return true;
}

}  // namespace

bool DiscFolderFiles(const std::string& path, std::vector<std::string>& files) {
  files.clear();
  std::string image;
  std::string inner;
  if (!SplitDiscPath(path, image, inner)) return false;
  while (!inner.empty() && inner.back() == '/') inner.pop_back();
  const Result<std::shared_ptr<const DiscImage>> opened = OpenDiscImage(image);
  if (!opened) return inner.empty() && ArchiveItemFiles(image, files);
  const std::shared_ptr<const DiscImage>& disc = *opened;
  int folder = -1;
  if (!inner.empty()) {
    const DiscEntry* entry = disc->find(inner);
    if (entry == nullptr || !entry->directory) return false;
    folder = static_cast<int>(entry - disc->entries().data());
  }
  for (const DiscEntry& entry : disc->entries()) {
    if (entry.parent == folder && !entry.directory) files.push_back(image + "//" + entry.path);
  }
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace lanternfish
