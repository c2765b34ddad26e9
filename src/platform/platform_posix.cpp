// The platform interface on POSIX systems: libmd for MD5, stdio with 64-bit
// offsets, and the roads of a save through a locked temporary, fsync and
// rename, or open and write.
#include <dirent.h>
#include <fcntl.h>
#include <md5.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

#include "platform.h"
#include "save_names.h"

namespace tesso::platform {

bool MultibyteIsUtf8() { return true; }

bool ProcessIsEnding() { return false; }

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

// Closes fd, keeping errno.
void Discard(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// ---- The temporaries of the replacing road ----
//
// A temporary is named for its target (save_names.h) and is locked (flock)
// by its save from its creation until it has been renamed over the target.
// A save first removes the leftovers of earlier saves to the same target:
// the temporaries of its naming that no one holds locked, whose save was
// killed or died. flock's locks belong to an open file, not to a process,
// so a save still writing in another thread of this process keeps its
// temporary as surely as one in another process; a process's end releases
// them. On a file system without such locks nothing is removed.

using Names = SaveNames<char>;

// The folder of a save, opened for the *at calls only: no read permission
// is needed, as none is for creating a file in it.
#if defined(O_PATH)
constexpr int kFolderOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kFolderOpen = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Bits that differ between calls, threads and processes, for a
// temporary's name.
uint64_t NameSeed() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec)) ^ (uint64_t(getpid()) << 40) ^
         (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
}

// Removes the leftovers of earlier saves to the target whose temporaries
// begin with prefix: plain files of this user, of that naming, that no
// save holds locked. Whatever fails leaves a leftover where it is; errno is
// kept.
void RemoveLeftovers(int folder, const std::string& prefix) {
  const int saved = errno;
  std::vector<std::string> found;
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    if (DIR* d = fdopendir(listing)) {
      std::unique_ptr<DIR, int (*)(DIR*)> closing(d, closedir);
      while (const dirent* e = readdir(d))
        if (Names::IsTemporary(e->d_name, prefix)) found.emplace_back(e->d_name);
    } else {
      close(listing);
    }
  }
  for (const std::string& name : found) {
    struct stat seen;
    if (fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != geteuid())
      continue;
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Removed only while locked, and only if the name still names the file
    // that was locked.
    struct stat held, now;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && SameFile(held, seen) &&
        fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now))
      unlinkat(folder, name.c_str(), 0);
    close(fd);
  }
  errno = saved;
}

// A new temporary for the target in the folder, locked, its name in *name;
// -1 with errno set when none can be made.
int CreateTemporary(int folder, const std::string& prefix, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = Names::Name(prefix, NameSeed());
    const int fd = openat(folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the creation and the lock, another save may have taken it
    // for a leftover (it holds the lock, or has removed it): it is left to
    // that save, and another name tried.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      continue;
    }
    struct stat held, now;
    if (fstat(fd, &held) == 0 && fstatat(folder, name->c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now))
      return fd;
    close(fd);
  }
  errno = EEXIST;
  return -1;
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
  *noTemp = false;
  const size_t slash = target.path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  const int folder = open(dir.c_str(), kFolderOpen);
  if (folder < 0) return false;
  const long limit = fpathconf(folder, _PC_NAME_MAX);
  const std::string prefix = Names::Prefix(base, limit > 0 ? size_t(limit) : 255);
  if (prefix.empty()) {
    close(folder);
    errno = ENAMETOOLONG;
    return false;
  }
  RemoveLeftovers(folder, prefix);
  std::string temp;
  const int fd = CreateTemporary(folder, prefix, &temp);
  if (fd < 0) {
    *noTemp = errno == EACCES || errno == EROFS;  // the folder takes no new file
    Discard(folder);
    return false;
  }
  // Renamed before it is closed, so the lock is held until the temporary is
  // the target.
  const mode_t mode = target.exists ? mode_t(target.mode) : NewFileMode();
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, image) || fsync(fd) != 0 ||
      renameat(folder, temp.c_str(), folder, base.c_str()) != 0) {
    const int saved = errno;
    unlinkat(folder, temp.c_str(), 0);
    close(fd);
    close(folder);
    errno = saved;
    return false;
  }
  close(fd);  // the bytes are on the disk and in place
  close(folder);
  return true;
}

bool WriteInPlace(const SaveTarget& target, const std::vector<uint8_t>& image) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, image) || fsync(fd) != 0) {
    Discard(fd);
    return false;
  }
  return close(fd) == 0;
}

namespace {

// A write to a pipe whose reader has gone raises SIGPIPE, which ends a host
// that does not ignore it. While one lives, SIGPIPE is blocked on this
// thread, and one that the writes raised is taken back before it is
// unblocked: the save fails with EPIPE instead. One that was pending
// before is the host's and is left alone.
class QuietPipe {
 public:
  QuietPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    pendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  ~QuietPipe() {
    if (!blocked_) return;
    const int saved = errno;
    sigset_t pending;
    if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      int taken = 0;
      sigwait(&pipe_, &taken);  // pending, so it returns at once
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = saved;
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  sigset_t pipe_{}, old_{};
  bool pendingBefore_ = false, blocked_ = false;
};

}  // namespace

bool WriteDirect(const SaveTarget& target, const std::vector<uint8_t>& image) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const QuietPipe quiet;
  if (!WriteAll(fd, image)) {
    Discard(fd);
    return false;
  }
  return close(fd) == 0 || errno == EINTR;
}

}  // namespace tesso::platform
