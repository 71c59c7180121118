/*
 * Wraps the file and process calls that differ between Windows and POSIX behind one interface.
 * CreateNewFile creates a file only if none exists, with a descriptor that child processes do not
 * inherit, and returns it as a binary stdio stream. RenameOver moves a file over an existing one;
 * on Windows the system's error is mapped to an errno value so callers can read errno on either
 * platform.
 */
#include "formats/platform.h"

#include <cerrno>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lanternfish::platform {

#ifdef _WIN32

std::FILE* CreateNewFile(const std::string& path) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  // When the stream cannot be made, the descriptor is closed and the just-created empty file
  // removed, and errno is restored so the caller sees fdopen's reason, not that of close or
  // remove.
  if (file == nullptr) {
    const int saved = errno;
    _close(fd);
    std::remove(path.c_str());
    errno = saved;
  }
  return file;
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(_getpid());
}

bool RenameOver(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    default:
      errno = EIO;
  }
  return false;
}

#else

std::FILE* CreateNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int saved = errno;
    ::close(fd);
    std::remove(path.c_str());
    errno = saved;
  }
  return file;
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(getpid());
}

bool RenameOver(const std::string& from, const std::string& to) {
  // POSIX rename replaces an existing target in one step and sets errno itself.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

}  // namespace lanternfish::platform
