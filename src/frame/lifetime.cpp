// Bringing profiles into the registry and out of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "IccProfile.h"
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

// Writes the whole profile to a temporary file beside the target and renames
// it over the target only when every byte was written, so a failed save
// never destroys the file it was to replace. A target that is a symbolic
// link is replaced at the file it points to.
bool SaveReplacing(CIccProfile& profile, const char* path) {
  std::string target = path;
  if (char* real = realpath(path, nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st;
  mode_t mode;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    mode = st.st_mode & 07777;
  } else {
    mode = NewFileMode();
  }
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  FILE* f = ok ? fdopen(fd, "w+b") : nullptr;
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  CIccFileIO io;
  io.Attach(f);
  ok = profile.Write(&io) && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = io.Close() && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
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
    return SaveReplacing(*p, path) ? TessoErrorNone : TessoErrorFailed;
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
