// "dump SOURCE OUTDIR": every file of a folder, BIG archive or disc image turned into files any
// program opens (pictures as PNG, animations as numbered pictures, movies, sounds as WAV, the rest
// copied), with an index of what each file was and what it gave.
#pragma once

#include <string>
#include <vector>

namespace lanternfish {

int DumpCommand(const std::vector<std::string>& args);

}  // namespace lanternfish
