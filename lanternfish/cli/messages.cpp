/*
 * Writes the command line's messages to stderr under the program's name and returns the exit
 * status each implies: 2 for usage errors, 1 for a failed file or write. SystemReason and Plural
 * make the words the messages use.
 */
#include "cli/messages.h"

#include <cstdio>

namespace lanternfish {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "lanternfish-cli: %s\n", message.c_str());
  std::fputs("Try 'lanternfish-cli --help'.\n", stderr);
  return 2;
}

int ReportFailure(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "lanternfish-cli: %s: %s\n", path.c_str(), message.c_str());
  return 1;
}

int CannotWrite(const std::string& target, const std::string& reason) {
  std::fprintf(stderr, "lanternfish-cli: cannot write %s: %s\n", target.c_str(), reason.c_str());
  return 1;
}

std::string SystemReason(const std::error_code& error) {
  // A missing directory along the path reads the same as a missing file.
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    return "no such file";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "permission denied";
  }
  return error.message();
}

std::string Plural(long long count, const char* one, const char* many) {
  // Only exactly 1 takes the singular: 0 gives "0 frames", -1 gives "-1 frames".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace lanternfish
