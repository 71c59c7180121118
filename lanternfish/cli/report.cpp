#include "cli/report.h"

#include <cstdio>

#include "cli/messages.h"

namespace lanternfish {

Report& Report::Console() {
  // Only the main thread's commands print through it; dump's workers each collect their own.
  static Report console(true);
  return console;
}

int Report::failure(const std::string& path, const std::string& message) {
  if (prints_) {
    ReportFailure(path, message);
  } else {
    failures_.push_back(message);
  }
  return 1;
}

int Report::cannotWrite(const std::string& target, const std::string& reason) {
  if (prints_) {
    CannotWrite(target, reason);
  } else {
    failures_.push_back("cannot write " + target + ": " + reason);
  }
  return 1;
}

void Report::result(const std::string& line) {
  if (prints_) std::printf("%s\n", line.c_str());
}

void Report::wrote(const std::string& target) {
  if (!prints_) outputs_.push_back(target);
}

}  // namespace lanternfish
