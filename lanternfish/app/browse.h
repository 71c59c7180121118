// What the three browsing controls list: the mounted file systems as drives, a directory's
// ancestors and subdirectories, and the files of a directory.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "disc/opera_disc.h"

namespace lanternfish {

// Mount points of the mounted file systems, the root first, the rest sorted by path.
QStringList MountedDrives();
// The drive (mount point) that holds dir: the longest mount point that is dir or one of its
// ancestors; the root when none matches.
QString DriveOf(const QString& dir, const QStringList& drives);

// One line of the directory list: the current directory's ancestors from the root down, the
// directory itself, then its subdirectories.
struct DirectoryEntry {
  QString path;   // absolute path the line stands for
  QString label;  // what the line shows: the directory's own name ("/" for the root)
  int depth = 0;  // indentation level
  bool isCurrent = false;
};
std::vector<DirectoryEntry> DirectoryListEntries(const QString& dir);

// Every regular file of the directory (hidden ones included), sorted by name.
QStringList DirectoryFiles(const QString& dir);

// Inside a disc image: the image's directory and its ancestors, the image itself (standing for
// the disc's root), the disc's folders down to `folder` ("" for the root), then the folders it
// holds. A line inside the disc stands for IMAGE//FOLDER.
std::vector<DirectoryEntry> DiscDirectoryListEntries(const QString& image, const QString& folder,
                                                     const DiscImage& disc);
// The names of the files directly in a folder of the disc, sorted by name.
QStringList DiscFolderFileNames(const DiscImage& disc, const QString& folder);

}  // namespace lanternfish
