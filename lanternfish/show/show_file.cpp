#include "show/show_file.h"

namespace lanternfish {

ShowResult ShowFile(ViewerState& viewer, const std::string& path) {
  (void)viewer;
  (void)path;
  return {};
}

const char* ShownKindName(ShownKind kind) {
  switch (kind) {
    case ShownKind::Cel:
      return "cel";
    case ShownKind::Imag:
      return "IMAG";
    case ShownKind::Banner:
      return "banner";
    case ShownKind::Stream:
      return "stream";
    case ShownKind::Nothing:
      break;
  }
  return "nothing";
}

}  // namespace lanternfish
