#include "files.h"

#ifdef _WIN32
// <windows.h> first: the other Windows headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <vector>

#include "paths.h"

namespace tool {

std::string InputName(const std::string& path) { return IsStdStream(path) ? "(standard input)" : path; }

std::string SystemReason(int error) {
  std::string s = std::strerror(error);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && (s.size() < 2 || !(s[1] >= 'A' && s[1] <= 'Z')))
    s[0] = char(s[0] - 'A' + 'a');
  return s;
}

namespace {

#ifdef _WIN32
// Descriptors and metadata through the wide-character calls, so a name in
// the code page reaches the file it names.
using Stat = struct _stat64;
int OpenRead(const std::string& path) { return _wopen(ToPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int StatPath(const std::string& path, Stat* st) { return _wstat64(ToPath(path).c_str(), st); }
int StatFd(int fd, Stat* st) { return _fstat64(fd, st); }
int ReadFd(int fd, char* data, std::size_t size) { return _read(fd, data, unsigned(size)); }
int CloseFd(int fd) { return _close(fd); }
int StdinFd() {
  _setmode(_fileno(stdin), _O_BINARY);
  return _fileno(stdin);
}
bool IsDir(const Stat& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
bool IsReg(const Stat& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }

// The volume and index that name a file, every link followed.
struct FileId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileId&) const = default;
};
bool IdOf(HANDLE h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
  *id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}
bool IdOf(const std::string& path, FileId* id) {
  HANDLE h = CreateFileW(ToPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool ok = IdOf(h, id);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
}
#else
using Stat = struct stat;
int OpenRead(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
int StatPath(const std::string& path, Stat* st) { return stat(path.c_str(), st); }
int StatFd(int fd, Stat* st) { return fstat(fd, st); }
ssize_t ReadFd(int fd, char* data, std::size_t size) { return read(fd, data, size); }
int CloseFd(int fd) { return close(fd); }
int StdinFd() { return STDIN_FILENO; }
bool IsDir(const Stat& st) { return S_ISDIR(st.st_mode); }
bool IsReg(const Stat& st) { return S_ISREG(st.st_mode); }
#endif

// ---- The temporaries of written files ----
//
// The temporary of an output NAME is ".NAME.tessokit-XXXXXX.tmp" beside
// it, XXXXXX six characters of 0-9a-z, created exclusively (another name is
// tried after a clash). A NAME too long for that is cut at a character's
// boundary and followed by the hash of the whole name:
// ".NA~HHHHHHHH.tessokit-XXXXXX.tmp". Bytes on POSIX systems, UTF-16 units
// on Windows.
template <typename Char>
std::basic_string<Char> TemporaryPrefix(const std::basic_string<Char>& base, std::size_t limit) {
  static constexpr char kTag[] = ".tessokit-";
  constexpr std::size_t kFixed = 1 + (sizeof kTag - 1) + 6 + 4, kHash = 8;  // ".", the tag, XXXXXX, ".tmp"
  std::basic_string<Char> prefix(1, Char('.'));
  if (kFixed + base.size() <= limit) {
    prefix += base;
  } else {
    if (limit < kFixed + 1 + kHash) return {};
    std::size_t keep = std::min(base.size(), limit - kFixed - 1 - kHash);
    // Not inside a character: a UTF-8 continuation byte, or the low half of
    // a UTF-16 surrogate pair.
    const auto inside = [&](std::size_t at) {
      const auto u = std::uint32_t(std::make_unsigned_t<Char>(base[at]));
      return sizeof(Char) == 1 ? (u & 0xC0) == 0x80 : (u >= 0xDC00 && u <= 0xDFFF);
    };
    while (keep > 0 && keep < base.size() && inside(keep)) --keep;
    prefix.append(base, 0, keep);
    prefix += Char('~');
    std::uint32_t hash = 2166136261u;  // FNV-1a of the whole name
    for (Char c : base) {
      hash ^= std::uint32_t(std::make_unsigned_t<Char>(c));
      hash *= 16777619u;
    }
    for (int shift = 28; shift >= 0; shift -= 4) prefix += Char("0123456789abcdef"[(hash >> shift) & 15]);
  }
  for (const char* c = kTag; *c; ++c) prefix += Char(*c);
  return prefix;
}

// A temporary's name after its prefix: six characters that differ between
// calls and processes, and the ending.
template <typename Char>
std::basic_string<Char> TemporaryName(const std::basic_string<Char>& prefix, std::uint64_t process) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                    (process << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;  // splitmix64's mixing
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::basic_string<Char> name = prefix;
  for (int i = 0; i < 6; ++i, x /= 36) name += Char("0123456789abcdefghijklmnopqrstuvwxyz"[x % 36]);
  for (const char* c = ".tmp"; *c; ++c) name += Char(*c);
  return name;
}

// Standard output carries the bytes; false with errno set.
bool WriteStdout(std::string_view bytes) {
  BinaryStdout();
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

}  // namespace

std::string OutputName(const std::string& path) {
  return path.empty() ? "(empty path)" : IsStdStream(path) ? "(standard output)" : path;
}

std::string OutputRefusal(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return "names no file to write";
  if (IsStdStream(path)) return "";
  const fs::path target = ToPath(path), folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec)) return "no folder " + FromPath(folder);
  if (fs::is_directory(target, ec)) return "is a folder";
  const OutputFile out = LookAtOutput(path);
  if (out.exists && !out.writable) return "is read-only; not replaced";
  return "";
}

bool ReadInput(const std::string& path, std::size_t limit, std::string& bytes, std::string& why) {
  const bool stdIn = IsStdStream(path);
  const int fd = stdIn ? StdinFd() : OpenRead(path);
  if (fd < 0) {
    why = "cannot open the file: " + SystemReason(errno);
    return false;
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) CloseFd(fd);
    }
  } closer{fd, !stdIn};
  Stat st;
  if (StatFd(fd, &st) == 0) {
    if (IsDir(st)) {
      why = "is a folder, not a file";
      return false;
    }
    if (IsReg(st) && st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > limit) {
      why = "larger than the " + std::to_string(limit >> 20) + " MiB an input may hold";
      return false;
    }
  }
  // Read to the end, not by the size a file claims: pipes, FIFOs and
  // devices have none, and a file may grow or shrink while it is read.
  bytes.clear();
  std::vector<char> chunk(std::size_t(64) << 10);
  for (;;) {
    const auto n = ReadFd(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read the file: " + SystemReason(errno);
      return false;
    }
    if (n == 0) return true;
    if (std::size_t(n) > limit - bytes.size()) {
      why = "holds more than the " + std::to_string(limit >> 20) + " MiB an input may hold";
      return false;
    }
    bytes.append(chunk.data(), std::size_t(n));
  }
}

bool IsRegularFile(const std::string& path, unsigned long long* size) {
  Stat st;
  if (StatPath(path, &st) != 0 || !IsReg(st)) return false;
  if (size) *size = static_cast<unsigned long long>(st.st_size);
  return true;
}

bool CanRead(const std::string& path, std::string& why) {
  const int fd = OpenRead(path);
  if (fd < 0) {
    why = "cannot open the file: " + SystemReason(errno);
    return false;
  }
  CloseFd(fd);
  return true;
}

#ifdef _WIN32

// The id of the file a name leads to ("-": the stream's), and whether it
// is a file on disk.
bool IdOfName(const std::string& path, FILE* stream, FileId* id, bool* disk) {
  const bool named = !IsStdStream(path);
  const HANDLE h = !named ? HANDLE(_get_osfhandle(_fileno(stream)))
                          : CreateFileW(ToPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  *disk = h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
  const bool ok = IdOf(h, id);
  if (named && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
}

bool WritesOver(const std::string& output, const std::string& input) {
  FileId out, in;
  bool outDisk = false, inDisk = false;
  return IdOfName(output, stdout, &out, &outDisk) && outDisk && IdOfName(input, stdin, &in, &inDisk) && out == in;
}

OutputFile LookAtOutput(const std::string& path) {
  OutputFile o;
  const std::wstring w = ToPath(path).wstring();
  // Devices (NUL) have no attributes: what the name opens tells.
  HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return o;
  o.exists = true;
  o.regular = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  const DWORD attributes = GetFileAttributesW(w.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    o.regular = false;
  o.writable = attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY);
  return o;
}

bool IsStdout(const std::string& path) {
  FileId out, named;
  return IdOf(HANDLE(_get_osfhandle(_fileno(stdout))), &out) && IdOf(path, &named) && out == named;
}

bool WriteTemporaryCopy(const std::string& bytes, std::string& name, std::string& why) {
  wchar_t folder[MAX_PATH + 1], file[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"tk", 0, file)) {
    why = "cannot make a temporary copy";
    return false;
  }
  name = FromPath(file);
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  bool ok = h != INVALID_HANDLE_VALUE;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, std::size_t(1) << 30));
    ok = WriteFile(h, bytes.data() + done, chunk, &n, nullptr) && n > 0;
    done += n;
  }
  if (h != INVALID_HANDLE_VALUE && !CloseHandle(h)) ok = false;
  if (!ok) {
    DeleteFileW(file);
    name.clear();
    why = "cannot make a temporary copy";
  }
  return ok;
}

namespace {

bool WriteHandle(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, std::size_t(1) << 30));
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

// Closes h; ok as it was, false when the close fails.
bool CloseKeeping(HANDLE h, bool ok) { return CloseHandle(h) && ok; }

std::string Cannot(DWORD error) { return "cannot write the file (system error " + std::to_string(error) + ")"; }

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view bytes, bool* direct, std::string& why) {
  *direct = false;
  if (IsStdStream(path)) {
    *direct = true;
    if (WriteStdout(bytes)) return true;
    why = "cannot write the file: " + SystemReason(errno);
    return false;
  }
  if (std::string refusal = OutputRefusal(path); !refusal.empty()) {
    why = refusal;
    return false;
  }
  const std::wstring named = ToPath(path).wstring();
  const OutputFile out = LookAtOutput(path);
  if (out.exists && !out.regular) {
    *direct = true;
    HANDLE h = CreateFileW(named.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || !CloseKeeping(h, WriteHandle(h, bytes))) {
      why = Cannot(GetLastError());
      return false;
    }
    return true;
  }
  // A link is replaced at the file it names.
  std::wstring target = named;
  if (out.exists) {
    HANDLE h = CreateFileW(named.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::vector<wchar_t> final(32768);
      const DWORD n = GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
      if (n > 0 && n < final.size()) target.assign(final.data(), n);
      CloseHandle(h);
    }
  }
  // Split on the separators in UTF-16, where a trail byte of a double-byte
  // character can no longer pass for a backslash.
  const std::size_t sep = target.find_last_of(L"\\/:");
  const std::wstring dir = sep == std::wstring::npos ? L"" : target.substr(0, sep + 1);
  const std::wstring base = sep == std::wstring::npos ? target : target.substr(sep + 1);
  const std::wstring prefix = TemporaryPrefix(base, 255);
  if (prefix.empty()) {
    why = Cannot(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring temp;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir + TemporaryName(prefix, GetCurrentProcessId());
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!(out.exists && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT))) {
      why = Cannot(error);
      return false;
    }
    // The folder takes no new file: the file is rewritten in place.
    h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || !CloseKeeping(h, WriteHandle(h, bytes) && FlushFileBuffers(h))) {
      why = Cannot(GetLastError());
      return false;
    }
    return true;
  }
  bool ok = CloseKeeping(h, WriteHandle(h, bytes) && FlushFileBuffers(h));
  if (ok) ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    why = Cannot(GetLastError());
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

void BinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

#else

// The file a name leads to ("-": the stream's).
bool StatName(const std::string& path, int stream, struct stat* st) {
  return IsStdStream(path) ? fstat(stream, st) == 0 : stat(path.c_str(), st) == 0;
}

bool WritesOver(const std::string& output, const std::string& input) {
  struct stat out, in;
  return StatName(output, STDOUT_FILENO, &out) && S_ISREG(out.st_mode) && StatName(input, STDIN_FILENO, &in) &&
         out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

OutputFile LookAtOutput(const std::string& path) {
  OutputFile o;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return o;
  o.exists = true;
  o.regular = S_ISREG(st.st_mode);
  o.writable = access(path.c_str(), W_OK) == 0 && (st.st_mode & 0222) != 0;
  return o;
}

bool IsStdout(const std::string& path) {
  struct stat out, st;
  return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &st) == 0 && out.st_dev == st.st_dev &&
         out.st_ino == st.st_ino;
}

bool WriteTemporaryCopy(const std::string& bytes, std::string& name, std::string& why) {
  name = (std::filesystem::temp_directory_path() / "tessokit-show-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    why = "cannot make a temporary copy: " + SystemReason(errno);
    name.clear();
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  if (close(fd) != 0 || done != bytes.size()) {
    why = "cannot make a temporary copy: " + SystemReason(errno);
    std::remove(name.c_str());
    name.clear();
    return false;
  }
  return true;
}

namespace {

bool WriteFd(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Closes fd; ok as it was, false with errno set when the close fails (an
// interrupted close has closed it).
bool CloseKeeping(int fd, bool ok) {
  const int saved = errno;
  if (close(fd) != 0 && errno != EINTR) return false;
  errno = saved;
  return ok;
}

std::string Cannot(int error) { return "cannot write the file: " + SystemReason(error); }

// While one lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the tool.
class QuietPipe {
 public:
  QuietPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    set_ = sigaction(SIGPIPE, &ignore, &old_) == 0;
  }
  ~QuietPipe() {
    if (set_) sigaction(SIGPIPE, &old_, nullptr);
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  struct sigaction old_ {};
  bool set_ = false;
};

// Follows the symbolic links from a name that does not exist to the name
// its file is to be created at (as a plain open would create it). False
// with errno set when the chain is too long or the name exists after all.
bool NameToCreate(const std::string& path, std::string& out) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      out = current;
      return errno == ENOENT;
    }
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      return false;
    }
    std::string link(std::size_t(PATH_MAX), '\0');
    const ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || std::size_t(n) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    link.resize(std::size_t(n));
    if (link[0] != '/') {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) link = current.substr(0, slash + 1) + link;
    }
    current = link;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view bytes, bool* direct, std::string& why) {
  *direct = false;
  const QuietPipe quiet;
  if (IsStdStream(path)) {
    *direct = true;
    if (WriteStdout(bytes)) return true;
    why = Cannot(errno);
    return false;
  }
  if (std::string refusal = OutputRefusal(path); !refusal.empty()) {
    why = refusal;
    return false;
  }
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  std::string target = path;
  if (!exists) {
    if (errno != ENOENT || !NameToCreate(path, target)) {
      why = Cannot(errno);
      return false;
    }
  } else if (!S_ISREG(st.st_mode)) {
    *direct = true;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || !CloseKeeping(fd, WriteFd(fd, bytes))) {
      why = Cannot(errno);
      return false;
    }
    return true;
  } else if (char* real = realpath(path.c_str(), nullptr)) {  // a link is replaced at the file it names
    target = real;
    std::free(real);
  }

  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const long limit = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  const std::string prefix = TemporaryPrefix(target.substr(dir.size()), limit > 0 ? std::size_t(limit) : 255);
  if (prefix.empty()) {
    why = Cannot(ENAMETOOLONG);
    return false;
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + TemporaryName(prefix, std::uint64_t(getpid()));
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // the umask applies to a new file
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    if (!(exists && (error == EACCES || error == EROFS))) {
      why = Cannot(error);
      return false;
    }
    // The folder takes no new file: the file is rewritten in place.
    fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || !CloseKeeping(fd, WriteFd(fd, bytes) && fsync(fd) == 0)) {
      why = Cannot(errno);
      return false;
    }
    return true;
  }
  // An existing file keeps its permission bits.
  bool ok = (!exists || fchmod(fd, st.st_mode & 07777) == 0) && WriteFd(fd, bytes) && fsync(fd) == 0;
  ok = CloseKeeping(fd, ok) && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    why = Cannot(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

void BinaryStdout() {}

#endif

InputFile::~InputFile() {
  std::error_code ec;
  if (!temp_.empty()) std::filesystem::remove(ToPath(temp_), ec);
}

bool InputFile::Open(const std::string& path, std::string& why) {
  unsigned long long size = 0;
  if (!IsStdStream(path) && IsRegularFile(path, &size)) {
    if (!CanRead(path, why)) return false;
    path_ = path;
    size_ = size;
    return true;
  }
  std::string bytes;
  if (!ReadInput(path, kMaxInputBytes, bytes, why)) return false;
  if (!WriteTemporaryCopy(bytes, temp_, why)) return false;
  path_ = temp_;
  size_ = bytes.size();
  return true;
}

}  // namespace tool
