// The platform interface on Windows: CNG for MD5, the CRT's 64-bit stdio,
// wide-character file calls for paths in the active ANSI code page, and the
// roads of a save through a held temporary, FlushFileBuffers and
// MoveFileExW.
// <windows.h> first: the other Windows headers build on it.
#include <windows.h>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwctype>
#include <new>

#include "platform.h"
#include "save_names.h"

namespace tesso::platform {

bool BreakDownUtc(std::time_t t, std::tm* out) { return gmtime_s(out, &t) == 0; }

bool BreakDownLocal(std::time_t t, std::tm* out) { return localtime_s(out, &t) == 0; }

namespace {

struct Md5State {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Md5State& StateOf(unsigned char* storage) { return *std::launder(reinterpret_cast<Md5State*>(storage)); }

void Release(Md5State& s) {
  if (s.hash) BCryptDestroyHash(s.hash);
  if (s.alg) BCryptCloseAlgorithmProvider(s.alg, 0);
  s.hash = nullptr;
  s.alg = nullptr;
}

}  // namespace

static_assert(sizeof(Md5State) <= sizeof(unsigned char[256]));

// CNG fails only when the system is out of resources; that is reported as
// exhausted memory, which the exported functions turn into a failure.
Md5::Md5() {
  Md5State& s = *new (state_) Md5State;
  if (BCryptOpenAlgorithmProvider(&s.alg, BCRYPT_MD5_ALGORITHM, nullptr, 0) < 0 ||
      BCryptCreateHash(s.alg, &s.hash, nullptr, 0, nullptr, 0, 0) < 0) {
    Release(s);
    throw std::bad_alloc();
  }
}

Md5::~Md5() {
  Release(StateOf(state_));
  StateOf(state_).~Md5State();
}

void Md5::Update(const void* data, size_t size) {
  Md5State& s = StateOf(state_);
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
  while (size > 0) {
    const ULONG n = size > 0x40000000u ? 0x40000000u : ULONG(size);
    if (BCryptHashData(s.hash, bytes, n, 0) < 0) throw std::bad_alloc();
    bytes += n;
    size -= n;
  }
}

void Md5::Final(uint8_t digest[16]) {
  if (BCryptFinishHash(StateOf(state_).hash, digest, 16, 0) < 0) throw std::bad_alloc();
}

namespace {

// The UTF-16 form of a multibyte string; false when it is not valid in the
// code page.
bool Wide(const std::string& s, std::wstring* out) {
  out->clear();
  if (s.empty()) return true;
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
  if (n <= 0) return false;
  out->resize(size_t(n));
  return MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), out->data(), n) == n;
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Whether the last component of a path is a reserved device name (NUL,
// CON, COM1, ...), with or without an extension, or the path is in the
// device namespace.
bool NamesDevice(const std::wstring& path) {
  if (path.rfind(L"\\\\.\\", 0) == 0) return true;
  const size_t sep = path.find_last_of(L"\\/:");
  std::wstring base = path.substr(sep == std::wstring::npos ? 0 : sep + 1);
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && (base.back() == L' ')) base.pop_back();
  for (wchar_t& c : base) c = wchar_t(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* d : kDevices)
    if (base == d) return true;
  if (base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0) && base[3] >= L'1' &&
      base[3] <= L'9')
    return true;
  return false;
}

}  // namespace

std::FILE* OpenFile(const char* path, const char* mode) {
  std::wstring wpath, wmode;
  if (!Wide(path, &wpath) || wpath.empty() || !Wide(mode, &wmode)) return nullptr;
  return _wfopen(wpath.c_str(), wmode.c_str());
}

bool Seek(std::FILE* f, int64_t offset, int origin) { return _fseeki64(f, offset, origin) == 0; }

int64_t Tell(std::FILE* f) { return _ftelli64(f); }

namespace {

// errno for the system's last error, for the callers that name the reason.
void SetErrno() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: errno = EACCES; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EBUSY; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO;
  }
}

// A device a save may write directly: the null device and named pipes.
// Every other device name (the console, printers, serial ports, volumes
// and disks in the device namespace) is refused.
bool WritableDevice(const std::wstring& path) {
  if (path.rfind(L"\\\\.\\pipe\\", 0) == 0) return true;
  if (path.rfind(L"\\\\.\\", 0) == 0) {
    std::wstring rest = path.substr(4);
    for (wchar_t& c : rest) c = wchar_t(std::towupper(c));
    return rest == L"NUL";
  }
  const size_t sep = path.find_last_of(L"\\/:");
  std::wstring base = path.substr(sep == std::wstring::npos ? 0 : sep + 1);
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = wchar_t(std::towupper(c));
  return base == L"NUL";
}

bool WriteAll(HANDLE h, const std::vector<uint8_t>& image) {
  size_t done = 0;
  while (done < image.size()) {
    const DWORD chunk = DWORD(std::min<size_t>(image.size() - done, size_t(1) << 30));
    DWORD n = 0;
    if (!WriteFile(h, image.data() + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

// Closes the handle, keeping the reason of a failure before it.
bool CloseKeepingError(HANDLE h, bool ok) {
  const DWORD error = GetLastError();
  const bool closed = CloseHandle(h) != 0;
  if (!ok) SetLastError(error);
  return ok && closed;
}

// The file a symbolic link (or other reparse point) leads to, in the
// multibyte encoding; false when it leads nowhere or its name does not
// survive the code page.
bool FinalPath(const std::wstring& path, std::string* out) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= final.size()) return false;
  final.resize(n);
  std::wstring back;
  const std::string narrow = Narrow(final);
  if (narrow.empty() || !Wide(narrow, &back) || back != final) return false;
  *out = narrow;
  return true;
}

}  // namespace

bool FindSaveTarget(const char* path, SaveTarget* t) {
  t->path = path;
  std::wstring w;
  if (!Wide(t->path, &w) || w.empty()) {
    errno = ENOENT;
    return false;
  }
  if (WritableDevice(w)) {
    t->exists = true;
    t->writable = true;
    return true;
  }
  if (NamesDevice(w)) {
    errno = EACCES;
    return false;
  }
  const DWORD attributes = GetFileAttributesW(w.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // a new file
    SetErrno();
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    errno = EISDIR;
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link is replaced at the file it names; a dangling one is replaced
    // by the new file.
    std::string final;
    if (!FinalPath(w, &final)) return true;
    t->path = final;
    if (!Wide(final, &w)) return true;
    const DWORD named = GetFileAttributesW(w.c_str());
    if (named == INVALID_FILE_ATTRIBUTES || (named & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = EISDIR;
      return false;
    }
    t->exists = true;
    t->regular = !(named & FILE_ATTRIBUTE_DEVICE);
    t->writable = !(named & FILE_ATTRIBUTE_READONLY);
    return true;
  }
  t->exists = true;
  t->regular = !(attributes & FILE_ATTRIBUTE_DEVICE);
  t->writable = !(attributes & FILE_ATTRIBUTE_READONLY);
  return true;
}

namespace {

// ---- The temporaries of the replacing road ----
//
// A temporary is named for its target (save_names.h) and held open by its
// save, shared for deletion only (which the move over the target needs),
// from its creation until it has been moved over the target. A save first
// removes the leftovers of earlier saves to the same target: the
// temporaries of its naming that it can open sharing nothing, which no
// handle holds any more, as when their save was killed or died. A save
// still writing, in this process or another, keeps its temporary.

using Names = SaveNames<wchar_t>;

// The longest name a folder takes, in UTF-16 units (NTFS, exFAT, the long
// names of FAT and ReFS alike).
constexpr size_t kMaxName = 255;

// The most units a temporary's name may have beside the target: what the
// folder takes and, when the target's whole path fits in MAX_PATH, what
// keeps the temporary's path within it too.
size_t NameLimit(const std::wstring& path, size_t baseLength) {
  size_t limit = kMaxName;
  const DWORD full = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);  // with its terminator
  if (full > baseLength && full <= MAX_PATH) limit = std::min(limit, size_t(MAX_PATH) - (full - baseLength));
  return limit;
}

// Bits that differ between calls, threads and processes, for a
// temporary's name.
uint64_t NameSeed() {
  static std::atomic<uint64_t> counter{0};
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  return uint64_t(ticks.QuadPart) ^ (uint64_t(GetCurrentProcessId()) << 40) ^ (uint64_t(GetCurrentThreadId()) << 20) ^
         (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
}

// Removes the leftovers of earlier saves to the target whose temporaries
// begin with prefix, in dir: plain files of that naming that no handle
// holds. Whatever fails leaves a leftover where it is; errno and the
// system's last error are kept.
void RemoveLeftovers(const std::wstring& dir, const std::wstring& prefix) {
  const int saved = errno;
  const DWORD error = GetLastError();
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW entry;
  HANDLE find =
      FindFirstFileExW((dir + prefix + L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(entry.dwFileAttributes & kNotPlain) && Names::IsTemporary(entry.cFileName, prefix))
        found.emplace_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  for (const std::wstring& name : found) {
    // Sharing nothing: the open fails while a save (or anyone) has it open.
    HANDLE h = CreateFileW((dir + name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_DISPOSITION_INFO dispose = {TRUE};
    if (GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & kNotPlain))
      SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(h);
  }
  SetLastError(error);
  errno = saved;
}

}  // namespace

// The temporary file takes the target's attributes (hidden, archive, ...)
// and is moved over it in one step. A target another program holds open
// without sharing is not replaced: the save fails and the target stays as
// it was. (ReplaceFileW would also carry the target's security descriptor
// over, but may leave a backup file of its own behind when it fails.)
bool WriteReplacing(const SaveTarget& target, const std::vector<uint8_t>& image, bool* noTemp) {
  *noTemp = false;
  std::wstring path;
  if (!Wide(target.path, &path)) {
    errno = ENOENT;
    return false;
  }
  // Split on the separators in UTF-16, where a trail byte of a double-byte
  // character can no longer pass for a backslash.
  const size_t sep = path.find_last_of(L"\\/:");
  const std::wstring dir = sep == std::wstring::npos ? L"" : path.substr(0, sep + 1);
  const std::wstring base = sep == std::wstring::npos ? path : path.substr(sep + 1);
  const std::wstring prefix = Names::Prefix(base, NameLimit(path, base.size()));
  if (prefix.empty()) {
    errno = ENAMETOOLONG;
    return false;
  }
  RemoveLeftovers(dir, prefix);
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring temp;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir + Names::Name(prefix, NameSeed());
    h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *noTemp = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;  // the folder takes no new file
    SetErrno();
    return false;
  }
  bool ok = WriteAll(h, image) && FlushFileBuffers(h);
  if (ok && target.exists) {
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKept;
    if (basic.FileAttributes) SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  // Moved while still held, so no other save can take it for a leftover.
  if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    SetErrno();
    const int saved = errno;
    CloseHandle(h);
    DeleteFileW(temp.c_str());
    errno = saved;
    return false;
  }
  CloseHandle(h);
  return true;
}

bool WriteInPlace(const SaveTarget& target, const std::vector<uint8_t>& image) {
  std::wstring path;
  if (!Wide(target.path, &path)) {
    errno = ENOENT;
    return false;
  }
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno();
    return false;
  }
  bool ok = WriteAll(h, image) && FlushFileBuffers(h);
  ok = CloseKeepingError(h, ok);
  if (!ok) SetErrno();
  return ok;
}

bool WriteDirect(const SaveTarget& target, const std::vector<uint8_t>& image) {
  std::wstring path;
  if (!Wide(target.path, &path)) {
    errno = ENOENT;
    return false;
  }
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno();
    return false;
  }
  bool ok = WriteAll(h, image);
  ok = CloseKeepingError(h, ok);
  if (!ok) SetErrno();
  return ok;
}

bool MultibyteIsUtf8() { return GetACP() == CP_UTF8; }

namespace {

std::atomic<bool> processEnding{false};

}  // namespace

bool ProcessIsEnding() { return processEnding.load(); }

}  // namespace tesso::platform

// The DLL's entry, which the MinGW-w64 runtime calls on a detach before it
// runs the DLL's destructors. A detach with a non-null lpReserved comes from
// the process's end (ExitProcess, or the return from main), a null one from
// FreeLibrary. In a program linked with this file it is never called.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved) tesso::platform::processEnding = true;
  return TRUE;
}
