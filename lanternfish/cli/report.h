// The one reporter of the command line's writers: a command prints what they say (results on
// standard output, failures on standard error), while dump keeps the files they wrote and the
// reasons of their failures for its index, and prints nothing of them.
#pragma once

#include <string>
#include <vector>

namespace lanternfish {

class Report {
 public:
  // Prints every message.
  static Report& Console();
  // Keeps the outputs and failures, prints nothing.
  static Report Collecting() { return Report(false); }

  // "lanternfish-cli: PATH: MESSAGE" on stderr. Both return 1, the exit status of a failure.
  int failure(const std::string& path, const std::string& message);
  // "lanternfish-cli: cannot write TARGET: REASON" on stderr.
  int cannotWrite(const std::string& target, const std::string& reason);
  // A line of results on standard output (without its line end).
  void result(const std::string& line);
  // A file the writer finished.
  void wrote(const std::string& target);

  const std::vector<std::string>& outputs() const { return outputs_; }
  // The failures in order, each its message without the path.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  explicit Report(bool prints) : prints_(prints) {}
  bool prints_;
  std::vector<std::string> outputs_;
  std::vector<std::string> failures_;
};

}  // namespace lanternfish
