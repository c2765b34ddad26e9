// Bringing profiles into the registry and out of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "IccProfile.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "tessokit.h"

using tesso::FindProfile;
using tesso::Guard;
using tesso::ProfileRef;

namespace {

// A fresh profile with the default header.
std::unique_ptr<CIccProfile> NewProfile() {
  auto profile = std::make_unique<CIccProfile>();
  profile->InitHeader();
  return profile;
}

// The permission bits a newly created file gets: 0666 less the umask, read
// without changing it.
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

// ---- Saving ----
// The profile's image is made whole in memory first, then goes to the file
// by one of three roads: a regular file through a temporary file beside it
// and a rename (so a failed save leaves the old file whole); when the
// folder takes no new file, an existing writable file rewritten in place
// from the complete image; anything else that is writable (a pipe, a
// device) written directly. The POSIX calls are kept in the small
// functions below.

// The most symbolic links followed to a file that does not exist yet.
constexpr int kMaxLinks = 40;

// What a save finds at the path (every symbolic link followed).
struct Target {
  std::string path;       // where the bytes go
  bool exists = false;
  bool regular = false;
  bool writable = false;  // may be opened for writing; a file with no write bit never counts
  mode_t mode = 0;        // of an existing file: its permission bits
};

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

bool FindTarget(const char* path, Target& t) {
  struct stat st;
  if (stat(path, &st) != 0) {
    if (errno != ENOENT) return false;
    return FollowDanglingLinks(path, t.path);
  }
  t.exists = true;
  t.regular = S_ISREG(st.st_mode);
  t.mode = st.st_mode & 07777;
  t.writable = access(path, W_OK) == 0 && (st.st_mode & 0222) != 0;
  t.path = path;
  if (t.regular) {
    if (char* real = realpath(path, nullptr)) {  // a link is replaced at the file it names
      t.path = real;
      std::free(real);
    }
  }
  return true;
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

// The image into a new temporary file beside target, renamed over it once
// every byte is on disk. noTemp: the folder took no temporary file.
bool WriteReplacing(const Target& target, const std::vector<uint8_t>& image, bool& noTemp) {
  const size_t slash = target.path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  noTemp = fd < 0;
  if (fd < 0) return false;
  const mode_t mode = target.exists ? target.mode : NewFileMode();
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

// The image over an existing file, in place: only an I/O error while
// writing can leave it partial.
bool WriteInPlace(const Target& target, const std::vector<uint8_t>& image) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, image) || fsync(fd) != 0) {
    Discard(fd, nullptr);
    return false;
  }
  return close(fd) == 0;
}

// The image into what is not a regular file (a pipe, a terminal, a device).
bool WriteDirect(const Target& target, const std::vector<uint8_t>& image) {
  const int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!WriteAll(fd, image)) {
    Discard(fd, nullptr);
    return false;
  }
  return close(fd) == 0 || errno == EINTR;
}

bool SaveProfile(CIccProfile& profile, const char* path) {
  if (!*path) {
    errno = ENOENT;
    return false;
  }
  Target target;
  if (!FindTarget(path, target)) return false;
  if (target.exists && !target.writable) {
    errno = EACCES;  // a read-only file is never replaced
    return false;
  }
  std::vector<uint8_t> image;
  CIccVectorIO io(image);
  if (!profile.Write(&io)) return false;
  if (target.exists && !target.regular) return WriteDirect(target, image);
  bool noTemp = false;
  if (WriteReplacing(target, image, noTemp)) return true;
  if (noTemp && target.exists) return WriteInPlace(target, image);
  return false;
}

}  // namespace

extern "C" {

TESSO_API uint32_t TessoLibVersion(void) { return 0x01030001u; }

TESSO_API TessoError TessoCreate(int32_t* profile) {
  if (!profile) return TessoErrorFailed;
  return Guard([&] {
    int32_t h = tesso::RegisterProfile(NewProfile());
    if (!h) return TessoErrorFailed;
    *profile = h;
    return TessoErrorNone;
  });
}

TESSO_API TessoError TessoOpen(const char* path, int32_t* profile) {
  if (!path || !profile) return TessoErrorFailed;
  return Guard([&] {
    CIccFileIO io;
    if (!io.Open(path, "rb")) return TessoErrorFailed;
    auto p = std::make_unique<CIccProfile>();
    if (!p->Read(&io)) return TessoErrorFailed;
    int32_t h = tesso::RegisterProfile(std::move(p));
    if (!h) return TessoErrorFailed;
    *profile = h;
    return TessoErrorNone;
  });
}

TESSO_API TessoError TessoCreateWithBytes(const uint8_t* bytes, uint32_t length, int32_t* profile) {
  if (!profile) return TessoErrorFailed;
  return Guard([&] {
    // The profile is read before it is registered, so no other thread can
    // reach it half read; it is registered whether or not the read succeeds.
    auto p = NewProfile();
    bool read = false;
    if (bytes) {
      CIccMemIO io;
      io.Attach(bytes, length);
      read = p->Read(&io);
    }
    int32_t h = tesso::RegisterProfile(std::move(p));
    if (!h) return TessoErrorFailed;
    *profile = h;
    return read ? TessoErrorNone : TessoErrorFailed;
  });
}

TESSO_API TessoError TessoSave(int32_t profile, const char* path) {
  if (!path) return TessoErrorFailed;
  return Guard([&] {
    ProfileRef p = FindProfile(profile);
    if (!p) return TessoErrorNoProfile;
    return SaveProfile(*p, path) ? TessoErrorNone : TessoErrorFailed;
  });
}

TESSO_API TessoError TessoGetBytes(int32_t profile, uint8_t* buffer, uint32_t length) {
  return Guard([&] {
    ProfileRef p = FindProfile(profile);
    if (!p) return TessoErrorNoProfile;
    if (!buffer) return TessoErrorFailed;
    CIccMemIO io;
    io.AttachForWriting(buffer, length);
    if (p->Write(&io)) return TessoErrorNone;
    return io.Overflowed() ? TessoErrorBufferSize : TessoErrorFailed;
  });
}

TESSO_API TessoError TessoGetSize(int32_t profile, uint32_t* size) {
  if (!size) return TessoErrorFailed;
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  *size = p->m_Header.size;
  return TessoErrorNone;
}

TESSO_API TessoError TessoClose(int32_t profile) {
  return tesso::CloseProfile(profile) ? TessoErrorNone : TessoErrorNoProfile;
}

TESSO_API TessoError TessoAllClose(void) {
  tesso::CloseAllProfiles();
  return TessoErrorNone;
}

}  // extern "C"
