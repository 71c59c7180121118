// Runs the built lanternfish-cli with a command line and collects its standard output, its
// standard error and its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lanternfish::cli_test {

// exitCode stays -1 when the temporary file or the pipe cannot be made, or when the program is
// ended by a signal.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Wraps text in single quotes for the shell, with no escaping of quotes inside it.
inline std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

inline RunResult RunCli(const std::string& arguments) {
  RunResult result;
  // mkstemp replaces the six Xs in this buffer with a unique name and creates the file.
  char errors[] = "/tmp/lanternfish-cli-stderr-XXXXXX";
  const int fd = mkstemp(errors);
  if (fd < 0) return result;
  // Only the name is needed: the shell reopens the file for the 2> redirection.
  close(fd);
  const std::string command =
      std::string(LANTERNFISH_CLI) + " " + arguments + " 2>" + Quoted(errors);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (std::FILE* file = std::fopen(errors, "rb")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) result.err.append(buffer, got);
    std::fclose(file);
  }
  // The temporary file is removed even when the pipe could not be opened.
  std::remove(errors);
  return result;
}

}  // namespace lanternfish::cli_test
