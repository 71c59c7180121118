/*
 * Builds the lists that the browsing controls show, either from the host's mounted volumes and
 * directories through Qt or from a disc image's entry table. Both directory listings start with
 * the root and each ancestor of the directory (AncestorEntries), then add the subdirectories one
 * level deeper. Disc lines use the image path, then "//", then the folder. DiscFolderIndex gives
 * -1 for the disc root, so entries whose parent is -1 are listed as the root's. No state is
 * shared, so calls can come in any order.
 */
#include "app/browse.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace lanternfish {

QStringList MountedDrives() {
  QStringList drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (!root.isEmpty() && !drives.contains(root)) drives.append(root);
  }
  // The root is taken out before sorting and put back in front, so it comes first even when no
  // volume reported it.
  drives.removeAll(QStringLiteral("/"));
  std::sort(drives.begin(), drives.end());
  drives.prepend(QStringLiteral("/"));
  return drives;
}

QString DriveOf(const QString& dir, const QStringList& drives) {
  QString best = QStringLiteral("/");
  for (const QString& drive : drives) {
    // The '/' that is added keeps "/mnt/a" from matching "/mnt/ab/x". With drives "/mnt/a" and
    // "/mnt/ab", the longer one, "/mnt/ab", wins below.
    const bool holds = dir == drive || dir.startsWith(drive.endsWith(u'/') ? drive : drive + u'/');
    if (holds && drive.size() > best.size()) best = drive;
  }
  return best;
}

namespace {

// The root and the directories down to current, the last one marked current when asked.
std::vector<DirectoryEntry> AncestorEntries(const QString& current, bool markCurrent) {
  std::vector<DirectoryEntry> entries;
  const QStringList parts = current.split(u'/', Qt::SkipEmptyParts);
  entries.push_back(
      {QStringLiteral("/"), QStringLiteral("/"), 0, markCurrent && current == QStringLiteral("/")});
  QString path;
  for (int i = 0; i < parts.size(); ++i) {
    // For "/home/x" this gives "/" at depth 0, "/home" at 1 and "/home/x" at 2.
    path += u'/' + parts[i];
    entries.push_back({path, parts[i], i + 1, markCurrent && i + 1 == parts.size()});
  }
  return entries;
}

// Index of the disc entry of a folder path; -1 for the root (and for a path that names none).
int DiscFolderIndex(const DiscImage& disc, const QString& folder) {
  if (folder.isEmpty()) return -1;
  const DiscEntry* entry = disc.find(folder.toStdString());
  if (entry == nullptr || !entry->directory) return -1;
  return static_cast<int>(entry - disc.entries().data());
}

}  // namespace

std::vector<DirectoryEntry> DirectoryListEntries(const QString& dir) {
  // Cleaning the absolute path removes "." and ".." and any trailing slash, so the split parts are
  // real ancestors.
  const QString current = QDir::cleanPath(QDir(dir).absolutePath());
  std::vector<DirectoryEntry> entries = AncestorEntries(current, true);
  // The last entry is the current directory, so its children sit one level deeper.
  const int childDepth = entries.back().depth + 1;
  const QDir listed(current);
  const QStringList children = listed.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                QDir::Name | QDir::IgnoreCase);
  for (const QString& child : children) {
    entries.push_back({listed.filePath(child), child, childDepth, false});
  }
  return entries;
}

QStringList DirectoryFiles(const QString& dir) {
  // Regular files only: a pipe or device in the list would block the window when it is read.
  return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

std::vector<DirectoryEntry> DiscDirectoryListEntries(const QString& image, const QString& folder,
                                                     const DiscImage& disc) {
  const QFileInfo imageInfo(image);
  std::vector<DirectoryEntry> entries =
      AncestorEntries(QDir::cleanPath(imageInfo.absolutePath()), false);
  // For "/d/game.iso" the root line is "/d/game.iso//" and folder "a/b" gives "/d/game.iso//a" and
  // "/d/game.iso//a/b".
  const QString root = imageInfo.absoluteFilePath() + QStringLiteral("//");
  int depth = entries.back().depth + 1;
  entries.push_back({root, imageInfo.fileName(), depth, folder.isEmpty()});
  QString path;
  const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    path += (path.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
    entries.push_back({root + path, parts[i], ++depth, i + 1 == parts.size()});
  }
  // A folder that names no directory gives -1, so the root's folders are listed.
  const int current = DiscFolderIndex(disc, folder);
  std::vector<DirectoryEntry> children;
  for (const DiscEntry& entry : disc.entries()) {
    if (entry.parent != current || !entry.directory) continue;
    const QString name = QString::fromStdString(entry.path).section(u'/', -1);
    children.push_back({root + QString::fromStdString(entry.path), name, depth + 1, false});
  }
  // Disc entries come in table order, so the folders are sorted by label here.
  std::sort(children.begin(), children.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
  });
  entries.insert(entries.end(), children.begin(), children.end());
  return entries;
}

QStringList DiscFolderFileNames(const DiscImage& disc, const QString& folder) {
  const int current = DiscFolderIndex(disc, folder);
  QStringList names;
  for (const DiscEntry& entry : disc.entries()) {
    if (entry.parent != current || entry.directory) continue;
    names.append(QString::fromStdString(entry.path).section(u'/', -1));
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

}  // namespace lanternfish
