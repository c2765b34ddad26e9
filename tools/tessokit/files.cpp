/*
 * Turns paths into descriptors or handles, bytes and message tails, with one set of helpers per
 * system and shared code over them. Reading goes through one bounded loop, ReadInput;
 * InputFile::Open uses it only when the path names no regular file, and keeps the bytes in a
 * temporary copy until the object goes. Checks on outputs look at what a name leads to and compare
 * files by identity, not by spelling. Failures come back as false or as text, and errno is turned
 * into words before another call can change it.
 */
#include "files.h"

#ifdef _WIN32
// <windows.h> first: the other Windows headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "paths.h"

namespace tool {

std::string InputName(const std::string& path) { return IsStdStream(path) ? "(standard input)" : path; }

// Lowers the first letter so the reason can follow a colon: "Permission denied" becomes
// "permission denied". A text that starts with two capitals is taken for an acronym and kept.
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
// In text mode the C runtime would turn CR LF into LF and take a Ctrl-Z byte for the end, which
// would damage binary input, so the mode is set before the first read.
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
// Also takes a failed open's INVALID_HANDLE_VALUE, so callers need not test first; on false, id is
// left as it was. The handle stays the caller's to close.
bool IdOf(HANDLE h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
  *id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}
bool IdOf(const std::string& path, FileId* id) {
  // Access 0 asks for metadata only, and full sharing keeps this open from clashing with another
  // program's. FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all.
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

}  // namespace

// The flush belongs to the result: fwrite may only have filled the buffer, and a full disk would
// otherwise show up after success was reported.
bool WriteStdout(std::string_view bytes) {
  BinaryStdout();
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

std::string OutputName(const std::string& path) {
  return path.empty() ? "(empty path)" : IsStdStream(path) ? "(standard output)" : path;
}

// The order of the tests decides which reason is told: a missing folder comes before anything
// about the file itself. A file that does not exist yet passes, since only an existing one can be
// read-only.
std::string OutputRefusal(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return "names no file to write";
  if (IsStdStream(path)) return "";
  const fs::path target = ToPath(path), folder = target.parent_path();
  std::error_code ec;
  // A bare name such as "out.icc" has no parent part and means the current folder, so there is
  // nothing to test. The error_code overload makes a failed lookup count as "no folder" instead of
  // throwing.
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
  // Closes the descriptor on every return below, but leaves standard input open, as it was not
  // opened here. The reasons are built from errno before this runs.
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) CloseFd(fd);
    }
  } closer{fd, !stdIn};
  Stat st;
  // An early refusal that saves reading a file already known to be too large. If the metadata
  // cannot be had, reading goes on and the loop keeps the limit by itself.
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
    // bytes never exceeds limit, so the subtraction cannot wrap. With 16 MiB and full 64 KiB
    // chunks, 256 chunks fit exactly; the next read must return 0, or the input is refused. On
    // false, bytes keeps what was read so far.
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
  // A stream's handle belongs to the C runtime, so only one opened here by name is closed.
  const bool ok = IdOf(h, id);
  if (named && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
}

bool WritesOver(const std::string& output, const std::string& input) {
  FileId out, in;
  bool outDisk = false, inDisk = false;
  // Only the output is tested for being on disk: an input with the same id is that same file.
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
  // GetFileType reports a folder as a disk file too, so the attributes correct the answer.
  // INVALID_FILE_ATTRIBUTES has all bits set and must be ruled out before a flag is tested;
  // without attributes the name counts as writable.
  const DWORD attributes = GetFileAttributesW(w.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    o.regular = false;
  o.writable = attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY);
  return o;
}

// Unlike WritesOver, this does not ask for a regular file.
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
  // GetTempFileNameW, given 0, has already created the file to reserve its name, hence
  // TRUNCATE_EXISTING. Share mode 0 keeps others out while it is written.
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  bool ok = h != INVALID_HANDLE_VALUE;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD n = 0;
    // WriteFile counts in a DWORD, so larger data goes out in pieces of at most 1 GiB.
    const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, std::size_t(1) << 30));
    ok = WriteFile(h, bytes.data() + done, chunk, &n, nullptr) && n > 0;
    done += n;
  }
  // Closed before the delete below, which would fail on a file still open without delete sharing.
  if (h != INVALID_HANDLE_VALUE && !CloseHandle(h)) ok = false;
  if (!ok) {
    DeleteFileW(file);
    name.clear();
    why = "cannot make a temporary copy";
  }
  return ok;
}

void BinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

#else

// The file a name leads to ("-": the stream's).
bool StatName(const std::string& path, int stream, struct stat* st) {
  return IsStdStream(path) ? fstat(stream, st) == 0 : stat(path.c_str(), st) == 0;
}

bool WritesOver(const std::string& output, const std::string& input) {
  struct stat out, in;
  // An output that does not exist fails the first stat, so the answer is false: there is nothing
  // to write over.
  return StatName(output, STDOUT_FILENO, &out) && S_ISREG(out.st_mode) && StatName(input, STDIN_FILENO, &in) &&
         out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

OutputFile LookAtOutput(const std::string& path) {
  OutputFile o;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return o;
  o.exists = true;
  o.regular = S_ISREG(st.st_mode);
  // access alone would say yes to root even for a file with mode 0444, so at least one write bit
  // must be set as well.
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
  // mkstemp replaces the X's in name itself and creates the file in the same step, so no other
  // process can take the name in between.
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    why = "cannot make a temporary copy: " + SystemReason(errno);
    name.clear();
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes or be interrupted by a signal; done marks where the
    // next call goes on.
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

void BinaryStdout() {}

#endif

InputFile::~InputFile() {
  std::error_code ec;
  // temp_ is set only for a copy made by Open, so a file the user named is never removed. The
  // error_code keeps a failed removal from throwing out of the destructor.
  if (!temp_.empty()) std::filesystem::remove(ToPath(temp_), ec);
}

bool InputFile::Open(const std::string& path, std::string& why) {
  unsigned long long size = 0;
  // A missing path or a folder is no regular file either, so it falls through to ReadInput, which
  // gives the reason.
  if (!IsStdStream(path) && IsRegularFile(path, &size)) {
    // Tried here so that a file without read permission fails with the system's reason, before a
    // reader is handed its path.
    if (!CanRead(path, why)) return false;
    path_ = path;
    size_ = size;
    return true;
  }
  std::string bytes;
  if (!ReadInput(path, kMaxInputBytes, bytes, why)) return false;
  // On failure temp_ comes back empty, which leaves the destructor nothing to remove.
  if (!WriteTemporaryCopy(bytes, temp_, why)) return false;
  path_ = temp_;
  size_ = bytes.size();
  return true;
}

}  // namespace tool
