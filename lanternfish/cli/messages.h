// The one way the command line reports: usage errors (exit status 2, with a pointer to --help),
// failures of one file (stderr, prefixed with the file), and counts in words ("1 frame").
#pragma once

#include <string>
#include <system_error>

namespace lanternfish {

// Prints "lanternfish-cli: MESSAGE" and the pointer to --help on stderr; returns 2.
int UsageError(const std::string& message);
// Prints "lanternfish-cli: PATH: MESSAGE" on stderr; returns 1.
int ReportFailure(const std::string& path, const std::string& message);
// Prints "lanternfish-cli: cannot write TARGET: REASON" on stderr; returns 1.
int CannotWrite(const std::string& target, const std::string& reason);
// The system's reason in the words the messages use: "no such file", "permission denied", ...
std::string SystemReason(const std::error_code& error);
// "1 frame", "2 frames": the count and the noun in the number it takes.
std::string Plural(long long count, const char* one, const char* many);

}  // namespace lanternfish
