#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/platform.h"

namespace trackloom {

namespace {

// Closes the descriptor when the read is over, whichever way it ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// A mapping of a whole file, unmapped with its last holder.
struct Mapping {
  Mapping(const void* start, size_t bytes) : address(start), length(bytes) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { platform::Unmap(address, length); }
  const void* address;
  size_t length;
};

}  // namespace

FileBytes::FileBytes(std::vector<uint8_t> bytes) {
  auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  bytes_ = std::span<const uint8_t>(*held);
  owner_ = std::move(held);
}

FileBytes::ReadResult FileBytes::read(const std::string& path) {
  owner_.reset();
  bytes_ = {};
  ReadResult result;
  const Descriptor file{platform::OpenForReading(path)};
  if (file.fd < 0) {
    result.errorCode = errno;
    return result;
  }
  result.opened = true;
  struct stat info {};
  size_t expected = 0;
  if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  // A regular file is mapped. Another program shortening the file while this one runs would make
  // reads of the lost pages fail; this program never changes a file once it has read it (its
  // outputs have other names than its inputs).
  if (expected > 0) {
    if (const void* address = platform::MapForReading(file.fd, expected)) {
      auto mapping = std::make_shared<const Mapping>(address, expected);
      bytes_ = std::span<const uint8_t>(static_cast<const uint8_t*>(address), expected);
      owner_ = std::move(mapping);
      result.complete = true;
      return result;
    }
  }
  // Otherwise the bytes are read straight into place, into memory sized to the file as it stands
  // and grown should it be longer by the time it is read.
  auto out = std::make_shared<std::vector<uint8_t>>();
  constexpr size_t kChunkBytes = size_t{1} << 16;
  size_t filled = 0;
  for (;;) {
    if (filled == out->size()) out->resize(std::max(filled + kChunkBytes, expected + 1));
    const auto n = ::read(file.fd, out->data() + filled,
                          static_cast<unsigned>(std::min(out->size() - filled, size_t{1} << 30)));
    if (n > 0) {
      filled += static_cast<size_t>(n);
    } else if (n == 0) {
      result.complete = true;
      break;
    } else if (errno != EINTR) {
      result.errorCode = errno;
      break;
    }
  }
  out->resize(filled);
  bytes_ = std::span<const uint8_t>(*out);
  owner_ = std::move(out);
  return result;
}

bool ReadFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& buffer) {
  const Descriptor file{platform::OpenForReading(path)};
  if (file.fd < 0) return false;
  buffer.resize(limit);
  size_t filled = 0;
  bool failed = false;
  while (filled < buffer.size()) {
    const auto n = ::read(file.fd, buffer.data() + filled,
                          static_cast<unsigned>(std::min(buffer.size() - filled, size_t{1} << 30)));
    if (n > 0) {
      filled += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  buffer.resize(filled);
  return !failed;
}

}  // namespace trackloom
