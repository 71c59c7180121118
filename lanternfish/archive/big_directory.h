// The directory of a BIG archive, read from a byte source: the entry count, three zero words, then
// per packed file its identifier, size and offset. Stands on the byte source alone, so that a path
// naming an item inside an archive (ARCHIVE//03.big) can be opened as any other file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_source.h"

namespace lanternfish {

struct BigItem {
  std::string name;  // the name extraction gives it: "NAME.bigh" for the directory, "03.big"
  uint64_t offset = 0;
  uint64_t size = 0;
  bool directory = false;  // the archive's own directory, the first item
};

// Every item, the directory first, or nothing (false) unless every entry lies inside the source.
// archiveName is the archive's file name, which names the directory item.
bool ReadBigDirectory(const ByteSource& archive, const std::string& archiveName,
                      std::vector<BigItem>& items);

// The item named name (as extraction names it), or null. A packed file's name gives its place,
// so the lookup takes no search.
const BigItem* FindBigItem(const std::vector<BigItem>& items, const std::string& name);

}  // namespace lanternfish
