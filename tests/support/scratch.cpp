/*
 * Makes temporary test folders and reads and writes whole files. FixtureFolder makes a unique
 * folder with mkdtemp under the system temporary directory and removes it, with everything in it,
 * when it is destroyed. ScratchDirectory also makes that folder the current directory. Its own
 * destructor switches back before the base destructor removes the folder. Filesystem errors are
 * caught through error codes rather than exceptions, so a failed setup leaves an empty path
 * instead of throwing.
 */
#include "support/scratch.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace support {

FixtureFolder::FixtureFolder(const char* prefix) {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp fills in the XXXXXX in place, so on success pattern holds the real folder path; on
  // failure path_ stays empty and the destructor removes nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

FixtureFolder::~FixtureFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string FixtureFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string target = file(name);
  if (!WriteFile(target, bytes)) throw std::runtime_error("cannot write " + target);
  return target;
}

std::string FixtureFolder::text(const std::string& name) const {
  const std::vector<uint8_t> bytes = ReadFile(file(name));
  return {bytes.begin(), bytes.end()};
}

bool FixtureFolder::exists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::exists(file(name), error);
}

ScratchDirectory::ScratchDirectory() : FixtureFolder("trackloom-test") {
  std::error_code error;
  previous_ = std::filesystem::current_path(error).string();
  pathText_ = FixtureFolder::path().string();
  // The folder is entered only when one was made; otherwise the process keeps its current
  // directory.
  if (!pathText_.empty()) std::filesystem::current_path(pathText_, error);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code error;
  std::filesystem::current_path(previous_, error);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // istreambuf_iterator copies every byte unformatted, whitespace included, up to end of file.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  // The open result is dropped, so a missing or unreadable file yields an empty vector.
  ReadFile(path, bytes);
  return bytes;
}

}  // namespace support
