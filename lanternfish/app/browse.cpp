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
  drives.removeAll(QStringLiteral("/"));
  std::sort(drives.begin(), drives.end());
  drives.prepend(QStringLiteral("/"));
  return drives;
}

QString DriveOf(const QString& dir, const QStringList& drives) {
  QString best = QStringLiteral("/");
  for (const QString& drive : drives) {
    const bool holds = dir == drive || dir.startsWith(drive.endsWith(u'/') ? drive : drive + u'/');
    if (holds && drive.size() > best.size()) best = drive;
  }
  return best;
}

std::vector<DirectoryEntry> DirectoryListEntries(const QString& dir) {
  const QString current = QDir::cleanPath(QDir(dir).absolutePath());
  std::vector<DirectoryEntry> entries;
  entries.push_back({QStringLiteral("/"), QStringLiteral("/"), 0, current == QStringLiteral("/")});
  QString path;
  const QStringList parts = current.split(u'/', Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    path += u'/' + parts[i];
    entries.push_back({path, parts[i], i + 1, i + 1 == parts.size()});
  }
  const int childDepth = static_cast<int>(parts.size()) + 1;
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

}  // namespace lanternfish
