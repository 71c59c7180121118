// The few file operations whose spelling differs between POSIX systems and Windows, so that the
// rest of the viewer's core is written once for both: creating a file under a name that must not
// exist yet, the process id that keeps temporary names apart, a rename that replaces the file
// already under the target name (Windows' rename refuses to), and the descriptor calls that
// silence standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lanternfish::platform {

// Creates `path` for binary writing, failing when the name exists already, so that nothing
// planted under the name is ever written through; the descriptor, or -1 with errno set. The file
// is not inherited by programs this process starts.
int CreateNewFile(const std::string& path);
// Writes all `size` bytes (in as many calls as the system needs); false with errno set.
bool WriteAll(int fd, const uint8_t* data, size_t size);
// Closes a descriptor of CreateNewFile; false with errno set when the system reports a failure
// (a delayed write error).
bool CloseFile(int fd);

unsigned long ProcessId();

// Renames `from` to `to`, replacing a file under `to`; false with errno set on failure.
bool RenameOver(const std::string& from, const std::string& to);

// Descriptors of the standard streams, for a command that silences its standard output for a
// while: a copy of fd (-1 on failure), fd `to` made to refer to what `from` refers to, the null
// device opened for writing (-1 on failure), and whether fd is a terminal.
int DuplicateDescriptor(int fd);
bool PointDescriptorAt(int from, int to);
int OpenNullDevice();
bool IsTerminal(int fd);

}  // namespace lanternfish::platform
