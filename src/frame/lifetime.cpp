// Bringing profiles into the registry and out of it.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "IccProfile.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "platform/platform.h"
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

// ---- Saving ----
// The profile's image is made whole in memory first, under the profile's
// lock; the file is written after the lock is released, so neither a close
// of the profile nor the library's unload at exit ever waits on the
// caller's I/O (a FIFO no one reads, a slow disk). The image goes to the
// file by one of three roads: a regular file through a temporary file
// beside it and a rename (so a failed save leaves the old file whole);
// when the folder takes no new file, an existing writable file rewritten
// in place from the complete image; anything else that is writable (a
// pipe, a FIFO, a device) written directly. The system calls of each road
// are behind the platform interface.

namespace platform = tesso::platform;

// Looks at the path a save writes to; false, with errno set, when no save
// may write there.
bool FindTarget(const char* path, platform::SaveTarget* target) {
  if (!*path) {
    errno = ENOENT;
    return false;
  }
  if (!platform::FindSaveTarget(path, target)) return false;
  if (target->exists && !target->writable) {
    errno = EACCES;  // a read-only file is never replaced
    return false;
  }
  return true;
}

bool WriteImage(const platform::SaveTarget& target, const std::vector<uint8_t>& image) {
  if (target.exists && !target.regular) return platform::WriteDirect(target, image);
  bool noTemp = false;
  if (platform::WriteReplacing(target, image, &noTemp)) return true;
  if (noTemp && target.exists) return platform::WriteInPlace(target, image);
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
    if (!FindProfile(profile)) return TessoErrorNoProfile;  // the handle before the path
    platform::SaveTarget target;
    if (!FindTarget(path, &target)) return TessoErrorFailed;
    std::vector<uint8_t> image;
    {
      ProfileRef p = FindProfile(profile);
      if (!p) return TessoErrorNoProfile;  // closed meanwhile
      CIccVectorIO io(image);
      if (!p->Write(&io)) return TessoErrorFailed;
    }
    return WriteImage(target, image) ? TessoErrorNone : TessoErrorFailed;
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
