/*
 * Gives the tests one set of system helpers with two bodies, chosen by _WIN32 at compile time:
 * Win32 and the Microsoft C library on one side, POSIX on the other, with MakeTempDir shared.
 * SaveFailure is the one type with a lifetime. On POSIX it changes the file size limit and a
 * signal handler of the whole process until it is destroyed, so its scope should hold little but
 * the save under test.
 */
#include "portable.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// Must come before psapi.h: version 2 maps GetProcessMemoryInfo to the copy in kernel32, so
// psapi.lib need not be linked.
#define PSAPI_VERSION 2
#include <psapi.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace portable {

fs::path MakeTempDir(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(random() % 1000000000));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name clash leads to
    // another draw and the result is a folder made by this call.
    if (fs::create_directory(dir, ec)) return dir;
  }
  throw fs::filesystem_error("no scratch folder", std::make_error_code(std::errc::file_exists));
}

#ifdef _WIN32

std::string PathText(const fs::path& path) {
  const std::wstring w = path.wstring();
  if (w.empty()) return {};
  // The first call measures, the second converts. The length is passed explicitly, so neither the
  // count nor the result includes a terminating null.
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::time_t UtcToTime(std::tm* tm) { return _mkgmtime(tm); }

bool LocalTime(std::time_t t, std::tm* out) { return localtime_s(out, &t) == 0; }

// _putenv_s removes a variable when the value is empty, so null and "" do the same here.
void SetEnv(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

void ReadTimeZone() { _tzset(); }

long PeakMemoryKiB() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return 0;
  return long(c.PeakWorkingSetSize / 1024);
}

size_t OpenFiles() {
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return n;
}

SaveFailure::SaveFailure(const fs::path& target) {
  held_ =
      CreateFileW(target.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held_ == INVALID_HANDLE_VALUE) throw fs::filesystem_error("cannot hold the file open", target, {});
}

SaveFailure::~SaveFailure() { CloseHandle(HANDLE(held_)); }

const char* const kNullDevice = "NUL";

std::string ShellQuote(const std::string& word) { return "\"" + word + "\""; }

// cmd.exe /c drops the first and the last quote of a line that starts with
// one, hence the pair around the whole line.
int RunShell(const std::string& command) { return std::system(("\"" + command + "\"").c_str()); }

#else

std::string PathText(const fs::path& path) { return path.string(); }

std::time_t UtcToTime(std::tm* tm) { return timegm(tm); }

bool LocalTime(std::time_t t, std::tm* out) { return localtime_r(&t, out) != nullptr; }

void SetEnv(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

void ReadTimeZone() { tzset(); }

long PeakMemoryKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return long(u.ru_maxrss);
}

size_t OpenFiles() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

SaveFailure::SaveFailure(const fs::path&) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::system_error(errno, std::generic_category(), "getrlimit");
  oldLimit_ = limit.rlim_cur;
  // Lowers the soft limit alone. The hard limit stays, so the destructor can raise the soft one
  // again without privileges.
  limit.rlim_cur = 64;
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with EFBIG instead, so this comes before the limit takes effect.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::system_error(errno, std::generic_category(), "setrlimit");
}

SaveFailure::~SaveFailure() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(oldLimit_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

const char* const kNullDevice = "/dev/null";

std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  // Single quotes have no escape inside them in sh, so a quote closes the word, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace portable
