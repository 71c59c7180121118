// Runs the built lanternfish-cli with a command line and collects its standard output and exit
// status (standard error is dropped).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace lanternfish::cli_test {

struct RunResult {
  int exitCode = -1;
  std::string out;
};

inline std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

inline RunResult RunCli(const std::string& arguments) {
  RunResult result;
  const std::string command = std::string(LANTERNFISH_CLI) + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace lanternfish::cli_test
