// Running a command-line program from a test and keeping what it printed,
// through the host's shell (sh, or cmd.exe on Windows).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "portable.h"

namespace toolrun {

// A finished command: its exit code (-1 when it did not exit normally) and
// what it wrote to standard output and standard error.
struct Result {
  int code = -1;
  std::string out, err;
};

// A whole file (empty when it cannot be read): as bytes, or in text mode,
// where Windows's CR LF line ends read as LF. And a file written with
// exactly the given bytes.
std::string ReadText(const std::filesystem::path& path, bool textMode = false);
void WriteText(const std::filesystem::path& path, const std::string& text);

// One word quoted for the host's shell.
inline std::string Quote(const std::string& word) { return portable::ShellQuote(word); }

// A program and its arguments as a command line, each word quoted.
std::string CommandLine(const std::string& program, const std::vector<std::string>& args);

// Runs a command line with its standard output and error sent to the files
// "stdout" and "stderr" of the folder given, and its standard input read
// from the file given; the output read back as ReadText reads it.
Result Capture(const std::string& line, const std::filesystem::path& folder,
               const std::string& input = portable::kNullDevice, bool textMode = false);

}  // namespace toolrun
