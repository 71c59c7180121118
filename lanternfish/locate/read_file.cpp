/*
 * Opens a path of any kind through OpenSource and reads from it: the whole file, its first bytes,
 * or a picture. Failures pass on the source's reasons, and the picture reader flattens them into a
 * text.
 */
#include "locate/read_file.h"

#include <memory>

#include "locate/source_path.h"

namespace lanternfish {

Result<FileImage> ReadFileImage(const std::string& path, uint64_t maxLength) {
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) return source.failure();
  // source is still alive while the read runs, so the ByteSource outlives it.
  return ReadSourceImage(**source, maxLength);
}

Result<void> ReadFileStart(const std::string& path, std::span<uint8_t> out) {
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) return source.failure();
  const Result<size_t> got = (*source)->readUpTo(0, out);
  if (!got) return got.failure();
  // A short read is a failure: a 10-byte file asked for 16 gives "cut short: 10 of 16 bytes".
  if (*got < out.size()) {
    return Fail("cut short: " + std::to_string(*got) + " of " + std::to_string(out.size()) +
                " bytes");
  }
  return {};
}

bool ReadInputPictureFile(const std::string& path, uint64_t maxPixels, InputPicture& picture,
                          std::string& error) {
  const Result<std::unique_ptr<ByteSource>> source = OpenSource(path);
  if (!source) {
    error = "cannot open: " + source.reason();
    return false;
  }
  // Checked before reading, so an oversized file allocates nothing.
  if ((*source)->size() > kMaxPictureFileLength) {
    error = "longer than 100,000,000 bytes";
    return false;
  }
  const Result<FileImage> image = ReadSourceImage(**source, kMaxPictureFileLength);
  if (!image) {
    error = "cannot read: " + image.failure().describe();
    return false;
  }
  return ReadInputPicture(image->file(), maxPixels, picture, error);
}

}  // namespace lanternfish
