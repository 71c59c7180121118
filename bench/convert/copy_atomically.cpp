// The floor of the conversion benchmark: copies every file of a folder into another, each read
// whole and written through the same atomic writer the converter saves its pictures with, so that
// the benchmark's ratio is what reading, recognising and decoding the cels costs on top.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/output_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: copy-atomically FROM_FOLDER TO_FOLDER\n", stderr);
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  const std::filesystem::path target = argv[2];
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::string error;
    if (!lanternfish::WriteFileAtomically((target / file.filename()).string(), bytes, &error)) {
      std::fprintf(stderr, "copy-atomically: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
