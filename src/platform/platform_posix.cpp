// The platform interface on POSIX systems: libmd for MD5, stdio with 64-bit
// offsets, and the save through mkstemp, fsync and rename.
#include <fcntl.h>
#include <md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "platform.h"

namespace tesso::platform {

bool MultibyteIsUtf8() { return true; }

bool BreakDownUtc(std::time_t t, std::tm* out) { return gmtime_r(&t, out) != nullptr; }

bool BreakDownLocal(std::time_t t, std::tm* out) { return localtime_r(&t, out) != nullptr; }

static_assert(sizeof(MD5_CTX) <= sizeof(unsigned char[256]) && alignof(MD5_CTX) <= 16);

Md5::Md5() { MD5Init(new (state_) MD5_CTX); }

Md5::~Md5() { std::launder(reinterpret_cast<MD5_CTX*>(state_))->~MD5_CTX(); }

void Md5::Update(const void* data, size_t size) {
  MD5Update(std::launder(reinterpret_cast<MD5_CTX*>(state_)), static_cast<const uint8_t*>(data), size);
}

void Md5::Final(uint8_t digest[16]) { MD5Final(digest, std::launder(reinterpret_cast<MD5_CTX*>(state_))); }

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

bool Seek(std::FILE* f, int64_t offset, int origin) { return fseeko(f, off_t(offset), origin) == 0; }

int64_t Tell(std::FILE* f) { return int64_t(ftello(f)); }

namespace {

// The permission bits a newly created file gets: 0666 less the umask, read
// without changing it (where /proc is missing, the usual umask 022).
mode_t NewFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

}  // namespace

// A target that is a symbolic link is replaced at the file it points to.
bool PrepareReplacement(const char* path, Replacement* r) {
  r->target = path;
  if (char* real = realpath(path, nullptr)) {
    r->target = real;
    std::free(real);
  }
  struct stat st;
  r->existed = stat(r->target.c_str(), &st) == 0;
  if (r->existed) {
    if (!S_ISREG(st.st_mode)) return false;
    r->mode = st.st_mode & 07777;
  } else {
    r->mode = NewFileMode();
  }
  return true;
}

std::FILE* CreateTemporary(Replacement* r) {
  const std::string& target = r->target;
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  r->temp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
  int fd = mkstemp(r->temp.data());
  if (fd < 0) return nullptr;
  std::FILE* f = fchmod(fd, mode_t(r->mode)) == 0 ? fdopen(fd, "w+b") : nullptr;
  if (!f) {
    close(fd);
    unlink(r->temp.c_str());
  }
  return f;
}

bool FlushToDisk(std::FILE* f) { return std::fflush(f) == 0 && fsync(fileno(f)) == 0; }

bool CommitReplacement(const Replacement& r) { return std::rename(r.temp.c_str(), r.target.c_str()) == 0; }

void DiscardTemporary(const Replacement& r) { unlink(r.temp.c_str()); }

}  // namespace tesso::platform
