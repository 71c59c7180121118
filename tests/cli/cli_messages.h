// Runs the built lanternfish-cli through the shell with its output and errors together, for the
// tests that check both.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace cli_messages {

struct Ran {
  int status = -1;
  std::string out;  // stdout and stderr
};

// Runs a shell command line with its errors joined to its output.
inline Ran Shell(const std::string& commandLine) {
  Ran ran;
  const std::string command = "{ " + commandLine + "; } 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.out.append(buffer, got);
  const int status = pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// arguments are given to the shell as they are: quote paths.
inline Ran Cli(const std::string& arguments) {
  return Shell(std::string(LANTERNFISH_CLI) + " " + arguments);
}

}  // namespace cli_messages
