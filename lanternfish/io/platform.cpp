/*
 * Gives each platform operation one Windows and one POSIX body, chosen at compile time by _WIN32,
 * so callers such as PendingFile stay free of conditionals. Failures always come back as errno
 * values, with Windows system errors translated, so a caller can report strerror of the first
 * failure. WriteAll is shared by both builds and loops over the per-platform WriteSome.
 */
#include "io/platform.h"

#include <algorithm>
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

int CreateNewFile(const std::string& path) {
  // _O_EXCL makes the call fail when the name exists, and _O_NOINHERIT keeps the descriptor from
  // child processes.
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

namespace {

// One write call: the bytes written, or -1 with errno set.
long WriteSome(int fd, const uint8_t* data, size_t size) {
  // _write takes an unsigned count, so each call is capped at 1 GiB: 3 GiB goes out in three calls
  // through WriteAll.
  return _write(fd, data, static_cast<unsigned>(std::min<size_t>(size, size_t{1} << 30)));
}

}  // namespace

bool CloseFile(int fd) {
  return _close(fd) == 0;
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(_getpid());
}

bool RenameOver(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // Win32 codes are mapped to errno so strerror names the cause; any code not listed reads as EIO.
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

int DuplicateDescriptor(int fd) {
  return _dup(fd);
}

bool PointDescriptorAt(int from, int to) {
  // _dup2 returns 0 on success, unlike POSIX dup2, which returns the new descriptor.
  return _dup2(from, to) == 0;
}

int OpenNullDevice() {
  return _open("NUL", _O_WRONLY | _O_NOINHERIT);
}

bool IsTerminal(int fd) {
  return _isatty(fd) != 0;
}

#else

int CreateNewFile(const std::string& path) {
  // The 0666 mode is further narrowed by the process umask.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

namespace {

long WriteSome(int fd, const uint8_t* data, size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

}  // namespace

bool CloseFile(int fd) {
  return ::close(fd) == 0;
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(getpid());
}

bool RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

int DuplicateDescriptor(int fd) {
  // Gives the lowest free descriptor from 0 up, marked close-on-exec.
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool PointDescriptorAt(int from, int to) {
  return ::dup2(from, to) >= 0;
}

int OpenNullDevice() {
  return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool IsTerminal(int fd) {
  return ::isatty(fd) != 0;
}

#endif

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const long written = WriteSome(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of zero bytes would repeat forever, so it is reported as a full disk.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace lanternfish::platform
