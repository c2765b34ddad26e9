// Complete placeholder display profiles of the library's maker, version 2
// and version 4: the host overwrites the placeholder values with measured
// ones and saves.
#include <cstdio>
#include <memory>

#include "IccProfile.h"
#include "IccUtil.h"
#include "frame/guard.h"
#include "frame/header.h"
#include "frame/registry.h"
#include "tags/text.h"
#include "tags/trc.h"
#include "tags/xyz.h"
#include "tessokit.h"

namespace {

constexpr uint16_t kEnglish = 0x656E, kUnitedStates = 0x5553;

enum class Form { V2, V4 };

// The steps of both constructors, in order. On the fresh profile their
// checks all pass; a tag step can still fail when memory runs out (its
// Guard reports that as TessoErrorFailed), and then no profile is made. A
// clock outside the calendar leaves the header's date as InitHeader set it.
// The profile is built before it is registered: no other thread sees it
// half made.
TessoError CreateTaviProfile(int32_t* out, Form form) {
  auto profile = std::make_unique<CIccProfile>();
  profile->InitHeader();
  tesso::ProfileTarget target(*profile);
  icHeader& header = profile->m_Header;
  bool failed = false;

  header.cmmId = icSig("MSFT");
  tesso::SetVersion(target, form == Form::V2 ? 2.2 : 4.2);
  header.deviceClass = icSig("mntr");
  header.colorSpace = icSig("RGB ");
  header.pcs = icSig("XYZ ");
  tesso::SetCurrentDateTime(target);
  header.platform = icSig("MSFT");
  header.flags = 0;
  header.manufacturer = icGetSigVal("Tavi");
  header.model = 0;
  header.attributes &= 0xFFFFFFFF00000000ull;
  header.renderingIntent = 0;
  header.creator = icGetSigVal("Tavi");

  if (form == Form::V2)
    failed |= tesso::SetV2Text(target, icSig("desc"), "V2 Tavi ICC Profile") != TessoErrorNone;
  else
    failed |=
        tesso::SetLocalized(target, icSig("desc"), kEnglish, kUnitedStates, "V4 Tavi ICC Profile") != TessoErrorNone;

  failed |= tesso::WriteXYZTag(target, icSig("rXYZ"), 0.1, 0.1, 0.1) != TessoErrorNone;
  failed |= tesso::WriteXYZTag(target, icSig("gXYZ"), 0.2, 0.2, 0.2) != TessoErrorNone;
  failed |= tesso::WriteXYZTag(target, icSig("bXYZ"), 0.3, 0.3, 0.3) != TessoErrorNone;
  for (icTagSignature trc : {icSig("rTRC"), icSig("gTRC"), icSig("bTRC")})
    failed |= tesso::SetTRCtagGamma(target, trc, 2.2) != TessoErrorNone;
  failed |= tesso::WriteXYZTag(target, icSig("wtpt"), 1.0, 1.0, 1.0) != TessoErrorNone;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  failed |= tesso::WriteFixedArrayTag(target, tesso::kChad, identity, tesso::kChadElements) != TessoErrorNone;

  char copyright[96];
  std::snprintf(copyright, sizeof(copyright), "Copyright (C) %d-%d TAVI ULMEN CORPORATION, All rights reserved.", 2008,
                2011);
  if (form == Form::V2)
    failed |= tesso::SetV2Text(target, icSig("cprt"), copyright) != TessoErrorNone;
  else
    failed |= tesso::SetLocalized(target, icSig("cprt"), kEnglish, kUnitedStates, copyright) != TessoErrorNone;

  failed |= tesso::WriteXYZTag(target, icSig("lumi"), 0.0, 0.95, 0.0) != TessoErrorNone;

  if (failed) return TessoErrorFailed;
  const int32_t handle = tesso::RegisterProfile(std::move(profile));
  if (!handle) return TessoErrorFailed;
  *out = handle;
  return TessoErrorNone;
}

}  // namespace

extern "C" {

TESSO_API TessoError TessoV2CreateTaviProfile(int32_t* profile) {
  if (!profile) return TessoErrorFailed;
  return tesso::Guard([&] { return CreateTaviProfile(profile, Form::V2); });
}

TESSO_API TessoError TessoV4CreateTaviProfile(int32_t* profile) {
  if (!profile) return TessoErrorFailed;
  return tesso::Guard([&] { return CreateTaviProfile(profile, Form::V4); });
}

}  // extern "C"
