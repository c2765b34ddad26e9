// The platform interface on Windows: CNG for MD5, the CRT's 64-bit stdio,
// wide-character file calls for paths in the active ANSI code page, and the
// save through CreateFileW, FlushFileBuffers and MoveFileExW.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <cwctype>
#include <new>

#include "platform.h"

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

bool PrepareReplacement(const char* path, Replacement* r) {
  r->target = path;
  std::wstring w;
  if (!Wide(r->target, &w) || w.empty() || NamesDevice(w)) return false;
  const DWORD attributes = GetFileAttributesW(w.c_str());
  r->existed = attributes != INVALID_FILE_ATTRIBUTES;
  if (r->existed && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) return false;
  return true;
}

std::FILE* CreateTemporary(Replacement* r) {
  std::wstring target;
  if (!Wide(r->target, &target)) return nullptr;
  // Split on the separators in UTF-16, where a trail byte of a double-byte
  // character can no longer pass for a backslash.
  const size_t sep = target.find_last_of(L"\\/:");
  const std::wstring dir = sep == std::wstring::npos ? L"" : target.substr(0, sep + 1);
  const std::wstring base = sep == std::wstring::npos ? target : target.substr(sep + 1);
  const unsigned long stamp = GetCurrentProcessId() ^ GetTickCount();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[32];
    swprintf(suffix, 32, L".%08lx%02u.tmp", stamp, attempt);
    const std::wstring temp = dir + L"." + base + suffix;
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    r->temp = Narrow(temp);
    const int fd = _open_osfhandle(intptr_t(h), _O_BINARY | _O_RDWR);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
    if (!f) {
      if (fd >= 0) _close(fd);
      else CloseHandle(h);
      DeleteFileW(temp.c_str());
    }
    return f;
  }
  return nullptr;
}

bool FlushToDisk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
  const intptr_t h = _get_osfhandle(_fileno(f));
  return h != -1 && FlushFileBuffers(HANDLE(h));
}

// The temporary file takes the target's attributes (hidden, archive, ...)
// and is moved over it in one step. A read-only target, or one another
// program holds open without sharing, is not replaced: the save fails and
// the target stays as it was. (ReplaceFileW would also carry the target's
// security descriptor over, but may leave a backup file of its own behind
// when it fails.)
bool CommitReplacement(const Replacement& r) {
  std::wstring target, temp;
  if (!Wide(r.target, &target) || !Wide(r.temp, &temp)) return false;
  if (r.existed) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(temp.c_str(), attributes);
  }
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void DiscardTemporary(const Replacement& r) {
  std::wstring temp;
  if (Wide(r.temp, &temp)) DeleteFileW(temp.c_str());
}

bool MultibyteIsUtf8() { return GetACP() == CP_UTF8; }

}  // namespace tesso::platform
