// The platform interface on POSIX systems: libmd for MD5, stdio with 64-bit
// offsets, and the roads of a save through mkstemp, fsync and rename, or
// open and write.
#include <fcntl.h>
#include <md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// The most symbolic links followed to a file that does not exist yet.
constexpr int kMaxLinks = 40;

// Follows a chain of symbolic links that ends at a name that does not
// exist, so that saving through a dangling link creates the file it names
// (as a plain open would). False when the chain is too long or broken.
bool FollowDanglingLinks(const std::string& path, std::string& out) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      out = current;
      return errno == ENOENT;
    }
    if (!S_ISLNK(st.st_mode)) return false;  // exists after all: not ours to create
    std::string link(size_t(PATH_MAX), '\0');
    const ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || size_t(n) >= link.size()) return false;
    link.resize(size_t(n));
    if (link[0] != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) link = current.substr(0, slash + 1) + link;
    }
    current = link;
  }
  errno = ELOOP;
  return false;
}

bool WriteAll(int fd, const std::vector<uint8_t>& image) {
  size_t done = 0;
  while (done < image.size()) {
    const ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Closes fd and removes the file at path (when given), keeping errno.
void Discard(int fd, const std::string* path) {
  const int saved = errno;
  if (fd >= 0) close(fd);
  if (path) unlink(path->c_str());
  errno = saved;
}

}  // namespace

bool FindSaveTarget(const char* path, SaveTarget* t) {
  struct stat st;
  if (stat(path, &st) != 0) {
    if (errno != ENOENT) return false;
    return FollowDanglingLinks(path, t->path);
  }
  t->exists = true;
  t->regular = S_ISREG(st.st_mode);
  t->mode = st.st_mode & 07777;
  t->writable = access(path, W_OK) == 0 && (st.st_mode & 0222) != 0;
  t->path = path;
  if (t->regular) {
    if (char* real = realpath(path, nullptr)) {  // a link is replaced at the file it names
      t->path = real;
      std::free(real);
    }
  }
  return true;
}

bool WriteReplacing(const SaveTarget& target, const std::vector<uint8_t>& image, bool* noTemp) {
  const size_t slash = target.path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  *noTemp = fd < 0;
  if (fd < 0) return false;
  const mode_t mode = target.exists ? mode_t(target.mode) : NewFileMode();
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, image) || fsync(fd) != 0) {
    Discard(fd, &temp);
    return false;
  }
  if (close(fd) != 0 || std::rename(temp.c_str(), target.path.c_str()) != 0) {
    Discard(-1, &temp);
    return false;
  }
  return true;
}

bool WriteInPlace(const SaveTarget& target, const std::vector<uint8_t>& image) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, image) || fsync(fd) != 0) {
    Discard(fd, nullptr);
    return false;
  }
  return close(fd) == 0;
}

bool WriteDirect(const SaveTarget& target, const std::vector<uint8_t>& image) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, image)) {
    Discard(fd, nullptr);
    return false;
  }
  return close(fd) == 0 || errno == EINTR;
}

}  // namespace tesso::platform
