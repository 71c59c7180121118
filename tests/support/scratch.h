// Scratch folders and whole files for the tests: a fresh temporary folder removed with its contents
// afterwards (entered as the current directory by ScratchDirectory, where the converter writes its
// outputs), and the one way to write and read a whole file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

// A fresh temporary folder, removed with everything in it when the object goes. Its path is empty
// when no folder could be made.
class FixtureFolder {
 public:
  explicit FixtureFolder(const char* prefix = "lanternfish-test");
  ~FixtureFolder();
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes the bytes as the file name in the folder and returns its full path; throws when the
  // file cannot be written.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // The contents of a file in the folder as text; empty when it does not exist.
  std::string text(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A fresh temporary folder made the current directory for the lifetime of the object; the previous
// current directory is restored before the folder is removed.
class ScratchDirectory : public FixtureFolder {
 public:
  ScratchDirectory();
  ~ScratchDirectory();

  const std::string& path() const { return pathText_; }

 private:
  std::string pathText_;
  std::string previous_;
};

// Creates or replaces the file with the bytes; false when it cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data);
// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);
// The whole file into `bytes`; false when it cannot be opened.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace support
