// Bringing profiles into the registry and out of it.
#include <cstdio>
#include <memory>
#include <string>

#include "IccProfile.h"
#include "frame/registry.h"
#include "platform/platform.h"
#include "tessokit.h"

using tesso::FindProfile;
using tesso::Guard;

namespace {

// A fresh profile with the default header, registered; 0 if no handle is left.
int32_t RegisterNewProfile() {
  auto profile = std::make_unique<CIccProfile>();
  profile->InitHeader();
  return tesso::RegisterProfile(std::move(profile));
}

// Writes the whole profile to a temporary file beside the target and puts
// it in the target's place only when every byte was written, so a failed
// save never destroys the file it was to replace. A target that is a
// symbolic link is replaced at the file it points to.
bool SaveReplacing(CIccProfile& profile, const char* path) {
  namespace platform = tesso::platform;
  platform::Replacement r;
  if (!platform::PrepareReplacement(path, &r)) return false;
  std::FILE* f = platform::CreateTemporary(&r);
  if (!f) return false;
  CIccFileIO io;
  io.Attach(f);
  bool ok = profile.Write(&io) && platform::FlushToDisk(f);
  ok = io.Close() && ok;
  if (ok) ok = platform::CommitReplacement(r);
  if (!ok) platform::DiscardTemporary(r);
  return ok;
}

}  // namespace

extern "C" {

TESSO_API uint32_t TessoLibVersion(void) { return 0x01030001u; }

TESSO_API TessoError TessoCreate(int32_t* profile) {
  if (!profile) return TessoErrorFailed;
  return Guard([&] {
    int32_t h = RegisterNewProfile();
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
    int32_t h = RegisterNewProfile();
    if (!h) return TessoErrorFailed;
    *profile = h;
    if (!bytes) return TessoErrorFailed;
    CIccMemIO io;
    io.Attach(bytes, length);
    return FindProfile(h)->Read(&io) ? TessoErrorNone : TessoErrorFailed;
  });
}

TESSO_API TessoError TessoSave(int32_t profile, const char* path) {
  if (!path) return TessoErrorFailed;
  return Guard([&] {
    CIccProfile* p = FindProfile(profile);
    if (!p) return TessoErrorNoProfile;
    return SaveReplacing(*p, path) ? TessoErrorNone : TessoErrorFailed;
  });
}

TESSO_API TessoError TessoGetBytes(int32_t profile, uint8_t* buffer, uint32_t length) {
  return Guard([&] {
    CIccProfile* p = FindProfile(profile);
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
  CIccProfile* p = FindProfile(profile);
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
