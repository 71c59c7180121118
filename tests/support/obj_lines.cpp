/*
 * Splits OBJ text into lines and reads vertex positions out of its "v " lines, for tests that
 * check OBJ text.
 */
#include "support/obj_lines.h"

#include <cstdio>
#include <sstream>

namespace support {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(text)) {
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

std::vector<ObjPoint> Vertices(const std::string& text) {
  std::vector<ObjPoint> points;
  for (const std::string& line : LinesStarting(text, "v ")) {
    ObjPoint p{};
    // A line with fewer than three numbers keeps the missing coordinates at 0, since p starts
    // zeroed and the sscanf result is not checked.
    std::sscanf(line.c_str(), "v %lf %lf %lf", &p.x, &p.y, &p.z);
    points.push_back(p);
  }
  return points;
}

}  // namespace support
