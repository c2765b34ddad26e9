// Bringing profiles into the registry and out of it.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "IccProfile.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/save.h"
#include "platform/platform.h"
#include "profiling/messages.h"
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

}  // namespace

namespace tesso {

bool FindWriteTarget(const char* path, platform::SaveTarget* target) {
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

bool WriteToTarget(const platform::SaveTarget& target, const std::vector<uint8_t>& image) {
  if (target.exists && !target.regular) return platform::WriteDirect(target, image);
  bool noTemp = false;
  if (platform::WriteReplacing(target, image, &noTemp)) return true;
  if (noTemp && target.exists) return platform::WriteInPlace(target, image);
  return false;
}

std::string SystemReason(int error, const char* otherwise) {
  if (!error) return otherwise;
  std::string s = std::generic_category().message(error);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && (s.size() < 2 || !(s[1] >= 'A' && s[1] <= 'Z')))
    s[0] = char(s[0] - 'A' + 'a');
  return s;
}

}  // namespace tesso

namespace {

using tesso::FindWriteTarget;
using tesso::SystemReason;
using tesso::WriteToTarget;
using tesso::profiling::ClearMessages;
using tesso::profiling::SetFailure;

// Why bytes that should hold a profile do not read as one, as far as the
// header tells.
std::string NotAProfile(CIccIO& io) {
  const uint64_t length = io.GetLength();
  uint8_t header[40] = {};
  if (length < 128) return "not an ICC profile: " + std::to_string(length) + " bytes, shorter than the 128-byte header";
  if (!io.Seek(0, icSeekSet) || io.Read8(header, sizeof header) != sizeof header)
    return "not an ICC profile: its header cannot be read";
  if (header[36] != 'a' || header[37] != 'c' || header[38] != 's' || header[39] != 'p')
    return "not an ICC profile: no 'acsp' signature at byte 36";
  return "not an ICC profile: a damaged header, tag table or tag";
}

// A failure of a call that sets the thread's message: code and reason.
TessoError Failed(TessoError code, std::string reason) { return SetFailure(code, std::move(reason)); }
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
  ClearMessages();
  if (!path || !profile) return Failed(TessoErrorFailed, "path and profile must not be null");
  return Guard([&] {
    CIccFileIO io;
    errno = 0;
    if (!io.Open(path, "rb")) return Failed(TessoErrorFailed, SystemReason(errno, "cannot open the file"));
    auto p = std::make_unique<CIccProfile>();
    if (!p->Read(&io)) return Failed(TessoErrorFailed, NotAProfile(io));
    int32_t h = tesso::RegisterProfile(std::move(p));
    if (!h) return Failed(TessoErrorFailed, "every handle has been issued");
    *profile = h;
    return TessoErrorNone;
  });
}

TESSO_API TessoError TessoCreateWithBytes(const uint8_t* bytes, uint32_t length, int32_t* profile) {
  ClearMessages();
  if (!profile) return Failed(TessoErrorFailed, "profile must not be null");
  return Guard([&] {
    // The profile is read before it is registered, so no other thread can
    // reach it half read; it is registered whether or not the read succeeds.
    auto p = NewProfile();
    bool read = false;
    std::string why = "not an ICC profile: no bytes";
    if (bytes) {
      CIccMemIO io;
      io.Attach(bytes, length);
      read = p->Read(&io);
      if (!read) why = NotAProfile(io);
    }
    int32_t h = tesso::RegisterProfile(std::move(p));
    if (!h) return Failed(TessoErrorFailed, "every handle has been issued");
    *profile = h;
    return read ? TessoErrorNone : Failed(TessoErrorFailed, why);
  });
}

TESSO_API TessoError TessoSave(int32_t profile, const char* path) {
  ClearMessages();
  if (!path) return Failed(TessoErrorFailed, "path must not be null");
  return Guard([&] {
    const auto noProfile = [&] {
      return Failed(TessoErrorNoProfile, "handle " + std::to_string(profile) + " names no profile");
    };
    if (!FindProfile(profile)) return noProfile();  // the handle before the path
    platform::SaveTarget target;
    if (!FindWriteTarget(path, &target)) return Failed(TessoErrorFailed, SystemReason(errno, "cannot write the file"));
    std::vector<uint8_t> image;
    {
      ProfileRef p = FindProfile(profile);
      if (!p) return noProfile();  // closed meanwhile
      CIccVectorIO io(image);
      if (!p->Write(&io)) return Failed(TessoErrorFailed, "the profile cannot be written");
    }
    return WriteToTarget(target, image) ? TessoErrorNone
                                        : Failed(TessoErrorFailed, SystemReason(errno, "cannot write the file"));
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
