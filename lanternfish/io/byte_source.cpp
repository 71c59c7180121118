#include "io/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <mutex>
#else
#include <unistd.h>
#endif

namespace lanternfish {

namespace {

bool RangeInside(uint64_t offset, uint64_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override {
#ifdef _WIN32
    _close(fd_);
#else
    ::close(fd_);
#endif
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t size() const override {
    return size_;
  }

  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (!RangeInside(offset, out.size(), size_)) return false;
#ifdef _WIN32
    // The descriptor's position is shared: one read at a time.
    const std::lock_guard lock(mutex_);
    if (_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) return false;
#endif
    size_t done = 0;
    while (done < out.size()) {
      const size_t piece = std::min<size_t>(out.size() - done, size_t{1} << 30);
#ifdef _WIN32
      const int got = _read(fd_, out.data() + done, static_cast<unsigned>(piece));
#else
      const ssize_t got = ::pread(fd_, out.data() + done, piece, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
#endif
      // A file that shrank since it was opened ends the read as a failure.
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
#ifdef _WIN32
  mutable std::mutex mutex_;
#endif
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (!RangeInside(offset, out.size(), bytes_.size())) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

class Slice final : public ByteSource {
 public:
  Slice(std::shared_ptr<const ByteSource> base, uint64_t offset, uint64_t length)
      : base_(std::move(base)) {
    const uint64_t total = base_->size();
    offset_ = std::min(offset, total);
    length_ = std::min(length, total - offset_);
  }
  uint64_t size() const override { return length_; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (!RangeInside(offset, out.size(), length_)) return false;
    return base_->read(offset_ + offset, out);
  }

 private:
  std::shared_ptr<const ByteSource> base_;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, int& errorCode) {
  errorCode = 0;
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) {
    errorCode = errno;
    return nullptr;
  }
#ifdef _WIN32
  struct _stat64 info {};  // 64-bit sizes: disc images may pass 2 GB
  const bool ok = _fstat64(fd, &info) == 0;
#else
  struct stat info {};
  const bool ok = fstat(fd, &info) == 0;
#endif
  const int statError = errno;
  if (!ok || !S_ISREG(info.st_mode) || info.st_size < 0) {
    errorCode = !ok ? statError : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, static_cast<uint64_t>(info.st_size));
}

std::unique_ptr<ByteSource> MemorySource(std::span<const uint8_t> bytes) {
  return std::make_unique<MemoryBytes>(bytes);
}

std::unique_ptr<ByteSource> SliceSource(std::shared_ptr<const ByteSource> base, uint64_t offset,
                                        uint64_t length) {
  return std::make_unique<Slice>(std::move(base), offset, length);
}

}  // namespace lanternfish
