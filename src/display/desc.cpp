// The identity of a display profile made by this library: its ICC version
// with the description and copyright texts in that version's form, and the
// header of an RGB display profile of the maker, dated now.
#include <cstdio>
#include <ctime>
#include <string>

#include "IccDefs.h"
#include "IccProfile.h"
#include "display/ext.h"
#include "frame/registry.h"
#include "platform/platform.h"
#include "tessokit.h"

namespace {

// The version codes a caller passes (major number in the top byte, minor in
// the next; not the header's own encoding).
constexpr uint32_t kVersion22 = 0x02020000;
constexpr uint32_t kVersion42 = 0x04020000;

// Language and country codes, first letter in the high byte.
constexpr int kEnglish = 0x656E, kUnitedStates = 0x5553;
constexpr int kJapanese = 0x6A61, kJapan = 0x4A50;

// "Copyright (C) <local calendar year> TAVI Corporation. All rights reserved."
std::string DefaultCopyright() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (now == std::time_t(-1) || !tesso::platform::BreakDownLocal(now, &local)) throw tesso::ExtFailure{TessoErrorFailed};
  char text[80];
  std::snprintf(text, sizeof text, "Copyright (C) %d TAVI Corporation. All rights reserved.", local.tm_year + 1900);
  return text;
}

// The current time of the system clock in UTC, to the second.
TessoDateTime NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc;
  if (now == std::time_t(-1) || !tesso::platform::BreakDownUtc(now, &utc)) throw tesso::ExtFailure{TessoErrorFailed};
  return TessoDateTime{uint16_t(utc.tm_year + 1900), uint16_t(utc.tm_mon + 1), uint16_t(utc.tm_mday),
                       uint16_t(utc.tm_hour),        uint16_t(utc.tm_min),      uint16_t(utc.tm_sec)};
}

}  // namespace

extern "C" {

TESSO_API TessoError TessoExtSetDesc(int32_t profile, uint32_t version, const char* description,
                                     const char* copyright) {
  return tesso::ExtBoundary([&] {
    using tesso::ExtCheck;
    // The version is the first check, even before the handle.
    if (version != kVersion22 && version != kVersion42) throw tesso::ExtFailure{TessoErrorBadValue};
    const std::string text = copyright ? std::string(copyright) : DefaultCopyright();
    if (version == kVersion22) {
      ExtCheck(TessoSetVersion(profile, 2.2));
      ExtCheck(TessoV2SetDESCtag(profile, description));
      ExtCheck(TessoV2SetCPRTtag(profile, text.c_str()));
    } else {
      ExtCheck(TessoSetVersion(profile, 4.2));
      ExtCheck(TessoV4SetDESCtag(profile, kEnglish, kUnitedStates, description));
      ExtCheck(TessoV4SetDESCtag(profile, kJapanese, kJapan, description));
      ExtCheck(TessoV4SetCPRTtag(profile, kEnglish, kUnitedStates, text.c_str()));
    }
  });
}

TESSO_API TessoError TessoExtSetHeader(int32_t profile) {
  return tesso::ExtBoundary([&] {
    CIccProfile* p = tesso::FindProfile(profile);
    if (!p) throw tesso::ExtFailure{TessoErrorNoProfile};
    icHeader& header = p->m_Header;
    header.cmmId = icSig("MSFT");
    header.platform = icSig("MSFT");
    header.deviceClass = icSig("mntr");
    header.colorSpace = icSig("RGB ");
    header.pcs = icSig("XYZ ");
    tesso::ExtCheck(TessoSetDateTime(profile, NowUtc()));
    header.flags = 0;
    header.manufacturer = icSig("Tavi");
    header.model = 0;
    header.attributes &= 0xFFFFFFFF00000000ull;  // the vendor's half is kept
    header.renderingIntent = 0;
    header.creator = icSig("Tavi");
  });
}

}  // extern "C"
