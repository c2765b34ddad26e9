// The identity of a display profile made by this library: its ICC version
// with the description and copyright texts in that version's form, and the
// header of an RGB display profile of the maker, dated now.
#include "display/desc.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "IccDefs.h"
#include "IccProfile.h"
#include "IccUtil.h"
#include "display/ext.h"
#include "frame/header.h"
#include "frame/registry.h"
#include "platform/platform.h"
#include "tags/text.h"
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
  if (now == std::time_t(-1) || !tesso::platform::BreakDownLocal(now, &local))
    throw tesso::ExtFailure{TessoErrorFailed};
  char text[80];
  std::snprintf(text, sizeof text, "Copyright (C) %d TAVI Corporation. All rights reserved.", local.tm_year + 1900);
  return text;
}

// The current time of the system clock in UTC, to the second.
TessoDateTime NowUtc() {
  icDateTimeNumber now;
  if (!icUtcNow(now)) throw tesso::ExtFailure{TessoErrorFailed};
  return TessoDateTime{now.year, now.month, now.day, now.hours, now.minutes, now.seconds};
}

}  // namespace

namespace tesso {

void SetExtDesc(ProfileTarget& target, uint32_t version, const char* description, const char* copyright) {
  // The version is the first check, even before the handle.
  if (version != kVersion22 && version != kVersion42) throw ExtFailure{TessoErrorBadValue};
  const std::string text = copyright ? std::string(copyright) : DefaultCopyright();
  if (version == kVersion22) {
    ExtCheck(SetVersion(target, 2.2));
    ExtCheck(SetV2Text(target, icSig("desc"), description));
    ExtCheck(SetV2Text(target, icSig("cprt"), text.c_str()));
  } else {
    ExtCheck(SetVersion(target, 4.2));
    ExtCheck(SetLocalized(target, icSig("desc"), kEnglish, kUnitedStates, description));
    ExtCheck(SetLocalized(target, icSig("desc"), kJapanese, kJapan, description));
    ExtCheck(SetLocalized(target, icSig("cprt"), kEnglish, kUnitedStates, text.c_str()));
  }
}

void SetExtHeader(ProfileTarget& target) {
  CIccProfile* p = target.Get();
  if (!p) throw ExtFailure{TessoErrorNoProfile};
  icHeader& header = p->m_Header;
  header.cmmId = icSig("MSFT");
  header.platform = icSig("MSFT");
  header.deviceClass = icSig("mntr");
  header.colorSpace = icSig("RGB ");
  header.pcs = icSig("XYZ ");
  ExtCheck(SetDateTime(target, NowUtc()));
  header.flags = 0;
  header.manufacturer = icSig("Tavi");
  header.model = 0;
  header.attributes &= 0xFFFFFFFF00000000ull;  // the vendor's half is kept
  header.renderingIntent = 0;
  header.creator = icSig("Tavi");
}

}  // namespace tesso

extern "C" {

TESSO_API TessoError TessoExtSetDesc(int32_t profile, uint32_t version, const char* description,
                                     const char* copyright) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::SetExtDesc(target, version, description, copyright); });
}

TESSO_API TessoError TessoExtSetHeader(int32_t profile) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::SetExtHeader(target); });
}

}  // extern "C"
