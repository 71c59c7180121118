#include "core/source_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/platform.h"
#include "core/run.h"
#include "core/warning.h"

namespace trackloom {

namespace {

// A family or packet file is read once per run; one that cannot be read whole is used as far as
// it was read.
const std::vector<uint8_t>* LoadOnce(const std::string& path, LoadedFile& file) {
  if (!file.attempted) {
    file.attempted = true;
    const WholeFile result = ReadWholeFile(path, file.bytes);
    file.present = result.opened;
    if (result.opened && !result.complete) {
      WarnAt(path, file.bytes.size(), "cannot read the rest of the file");
    }
  }
  return file.present ? &file.bytes : nullptr;
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  WholeFile result;
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return result;
  result.opened = true;
  // The bytes are read straight into `out`, sized to the file as it stands and grown should it
  // be longer by the time it is read.
  struct stat info {};
  size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  constexpr size_t kChunkBytes = size_t{1} << 16;
  size_t filled = 0;
  for (;;) {
    if (filled == out.size()) out.resize(std::max(filled + kChunkBytes, expected + 1));
    const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
    if (n > 0) {
      filled += static_cast<size_t>(n);
    } else if (n == 0) {
      result.complete = true;
      break;
    } else if (errno != EINTR) {
      break;
    }
  }
  out.resize(filled);
  ::close(fd);
  return result;
}

std::string FamilyFileName(const Run& run) {
  return run.TrackPrefix + "_001.FAM";
}

const std::vector<uint8_t>* FamilyFileBytes(Run& run) {
  return LoadOnce(FamilyFileName(run), run.Textures.family);
}

const std::vector<uint8_t>* PacketFileBytes(Run& run) {
  return LoadOnce(run.PacketFileName, run.Textures.packet);
}

}  // namespace trackloom
