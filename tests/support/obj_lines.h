// Reading back the OBJ and MTL text the converter writes: its lines, the lines of one kind, and
// the points of its vertex lines.
#pragma once

#include <string>
#include <vector>

namespace support {

std::vector<std::string> Lines(const std::string& text);
// The lines that begin with `prefix` ("v ", "f ", "usemtl "), in order.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix);

struct ObjPoint {
  double x, y, z;
};
// The three numbers of every "v " line, in order.
std::vector<ObjPoint> Vertices(const std::string& text);

}  // namespace support
