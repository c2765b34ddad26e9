// What the tests ask of the operating system, the same on POSIX systems and
// on Windows: scratch folders, paths as the library takes them, calendar
// conversions, the environment, process figures and shell commands.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>

namespace portable {

// A fresh, empty folder under the system's temporary folder.
std::filesystem::path MakeTempDir(const std::string& prefix);

// A path as the library's functions take it: bytes in the host's multibyte
// encoding (UTF-8 on POSIX systems, the ANSI code page on Windows).
std::string PathText(const std::filesystem::path& path);

// timegm: the clock reading of a UTC calendar time.
std::time_t UtcToTime(std::tm* tm);
// localtime_r.
bool LocalTime(std::time_t t, std::tm* out);

// Sets (value not null) or removes an environment variable, and makes the
// C library read TZ again.
void SetEnv(const char* name, const char* value);
void ReadTimeZone();

// The process's peak resident memory, in KiB.
long PeakMemoryKiB();
// The number of files (descriptors or handles) the process holds open.
size_t OpenFiles();

// Makes a save over the target fail while it lives. On POSIX systems the
// write itself fails part-way (files may not grow past 64 bytes); on
// Windows the target is held open by a handle that shares nothing, so it
// cannot be replaced.
class SaveFailure {
 public:
  explicit SaveFailure(const std::filesystem::path& target);
  ~SaveFailure();
  SaveFailure(const SaveFailure&) = delete;
  SaveFailure& operator=(const SaveFailure&) = delete;

 private:
  void* held_ = nullptr;  // Windows: the handle
  unsigned long long oldLimit_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

// A path naming the null device.
extern const char* const kNullDevice;

// Quotes one word for the host's shell (sh, or cmd.exe on Windows).
std::string ShellQuote(const std::string& word);
// Runs a command line through the host's shell; its exit code, or -1 when
// it did not exit normally.
int RunShell(const std::string& command);

}  // namespace portable
