// Header fields of an open profile, read and written in place; the exports
// of the raw 32-bit fields are expanded from the list frame/header_fields.def.
#include "frame/header.h"

#include <cstring>

#include "IccProfile.h"
#include "IccUtil.h"
#include "frame/family.h"
#include "frame/registry.h"
#include "platform/platform.h"
#include "tessokit.h"

using tesso::FindProfile;
using tesso::ProfileRef;

namespace {

// The versions a caller may set, compared exactly.
struct VersionCode {
  double value;
  // The major version is in the top byte and the minor in the next four bits: 4.2 is 0x04200000.
  icUInt32Number field;
};
constexpr VersionCode kVersions[] = {
    {2.0, 0x02000000}, {2.1, 0x02100000}, {2.2, 0x02200000}, {4.0, 0x04000000}, {4.2, 0x04200000},
};

constexpr icUInt32Number kFlagEmbedded = 1u << 0;
constexpr icUInt32Number kFlagNotIndependent = 1u << 1;

// Bits of the least significant half of the device attributes.
constexpr icUInt64Number kAttrTransparency = 1u << 0;
constexpr icUInt64Number kAttrMatte = 1u << 1;
constexpr icUInt64Number kAttrNegative = 1u << 2;
constexpr icUInt64Number kAttrBlackAndWhite = 1u << 3;
// The upper 32 bits, which TessoSetAttributes carries over unchanged.
constexpr icUInt64Number kAttrVendorHalf = 0xFFFFFFFF00000000ull;

// Gives exactly 0 or 1 whatever the bit's position. A 32-bit field such as the flags is widened on
// the way in, which leaves its bits as they are.
int Bit(icUInt64Number field, icUInt64Number bit) { return (field & bit) ? 1 : 0; }

void Put(int* out, int v) {
  if (out) *out = v;
}

void PutFixed(double* out, icS15Fixed16Number n) {
  if (out) *out = double(icFtoD(n));
}

}  // namespace

namespace tesso {

// The field is a pointer to a member of the header, so this one function serves every raw 32-bit
// field.
TessoError GetHeaderField(ProfileTarget& target, HeaderField field, uint32_t* value) {
  if (!value) return TessoErrorFailed;
  const CIccProfile* p = target.Get();
  if (!p) return TessoErrorNoProfile;
  *value = p->m_Header.*field;
  return TessoErrorNone;
}

TessoError SetHeaderField(ProfileTarget& target, HeaderField field, uint32_t value) {
  CIccProfile* p = target.Get();
  if (!p) return TessoErrorNoProfile;
  p->m_Header.*field = value;
  return TessoErrorNone;
}

TessoError SetVersion(ProfileTarget& target, double version) {
  CIccProfile* p = target.Get();
  if (!p) return TessoErrorNoProfile;
  for (const VersionCode& code : kVersions) {
    // Exact equality works because a caller's literal 2.1 is the same double as the one in the
    // table. 2.1f widened to double is a different number and ends in TessoErrorBadValue, with the
    // header unchanged.
    if (version == code.value) {
      p->m_Header.version = code.field;
      return TessoErrorNone;
    }
  }
  return TessoErrorBadValue;
}

// The six values are stored as given, with no calendar check here. They are matched by position,
// so their order must stay that of icDateTimeNumber.
TessoError SetDateTime(ProfileTarget& target, const TessoDateTime& dateTime) {
  CIccProfile* p = target.Get();
  if (!p) return TessoErrorNoProfile;
  p->m_Header.date =
      icDateTimeNumber{dateTime.year, dateTime.month, dateTime.day, dateTime.hours, dateTime.minutes, dateTime.seconds};
  return TessoErrorNone;
}

TessoError SetCurrentDateTime(ProfileTarget& target) {
  // Asked for first, so an unknown handle is reported before the clock is read. The target keeps
  // the profile, and SetDateTime below gets the same one without a second lookup.
  if (!target.Get()) return TessoErrorNoProfile;
  icDateTimeNumber now;
  // The clock cannot be outside the calendar the conversion covers; should
  // it ever be, the header is left alone.
  if (!icUtcNow(now)) return TessoErrorFailed;
  return SetDateTime(target, TessoDateTime{now.year, now.month, now.day, now.hours, now.minutes, now.seconds});
}

}  // namespace tesso

extern "C" {

#define TESSO_OP TESSO_OP_EXPORTS
#include "frame/header_fields.def"
#undef TESSO_OP

TESSO_API TessoError TessoGetVersion(int32_t profile, double* version) {
  if (!version) return TessoErrorFailed;
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  const icUInt32Number v = p->m_Header.version;
  // Each four-bit group is one decimal digit, and the major version has two of them. For
  // 0x04210000 the major is 4, the minor 2 and the fix 1, which makes 4.21. The low 16 bits play
  // no part. The sum is rounded to float before it is returned, so 0x02100000 reads as the float
  // nearest 2.1, about 2.0999999, and not as the double 2.1.
  const double major = 10.0 * double(v >> 28) + double((v >> 24) & 0xF);
  const double minor = double((v >> 20) & 0xF);
  const double fix = double((v >> 16) & 0xF);
  *version = double(float(major + minor / 10.0 + fix / 100.0));
  return TessoErrorNone;
}

TESSO_API TessoError TessoSetVersion(int32_t profile, double version) {
  tesso::ProfileTarget target(profile);
  return tesso::SetVersion(target, version);
}

TESSO_API TessoError TessoGetDateTime(int32_t profile, TessoDateTime* dateTime) {
  // Tested before the lookup, so a null pointer gives TessoErrorFailed even for an unknown handle.
  if (!dateTime) return TessoErrorFailed;
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  const icDateTimeNumber& d = p->m_Header.date;
  *dateTime = TessoDateTime{d.year, d.month, d.day, d.hours, d.minutes, d.seconds};
  return TessoErrorNone;
}

// The structure comes by value, so there is no pointer to test and the handle is the only thing
// that can fail.
TESSO_API TessoError TessoSetDateTime(int32_t profile, TessoDateTime dateTime) {
  tesso::ProfileTarget target(profile);
  return tesso::SetDateTime(target, dateTime);
}

TESSO_API TessoError TessoSetCurrentDateTime(int32_t profile) {
  tesso::ProfileTarget target(profile);
  return tesso::SetCurrentDateTime(target);
}

// Either output may be null, and neither is written when the handle is unknown.
TESSO_API TessoError TessoGetFlags(int32_t profile, int* embedded, int* notIndependent) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  const icUInt32Number flags = p->m_Header.flags;
  Put(embedded, Bit(flags, kFlagEmbedded));
  Put(notIndependent, Bit(flags, kFlagNotIndependent));
  return TessoErrorNone;
}

TESSO_API TessoError TessoSetFlags(int32_t profile, int embedded, int notIndependent) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  // Assigns the whole word: any nonzero argument sets its bit, and every bit other than these two
  // becomes zero.
  p->m_Header.flags = (embedded ? kFlagEmbedded : 0) | (notIndependent ? kFlagNotIndependent : 0);
  return TessoErrorNone;
}

TESSO_API TessoError TessoGetAttributes(int32_t profile, int* transparency, int* matte, int* negative,
                                        int* blackAndWhite) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  const icUInt64Number attr = p->m_Header.attributes;
  Put(transparency, Bit(attr, kAttrTransparency));
  Put(matte, Bit(attr, kAttrMatte));
  Put(negative, Bit(attr, kAttrNegative));
  Put(blackAndWhite, Bit(attr, kAttrBlackAndWhite));
  return TessoErrorNone;
}

TESSO_API TessoError TessoSetAttributes(int32_t profile, int transparency, int matte, int negative, int blackAndWhite) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  // A reference, so the assignment below changes the header itself.
  icUInt64Number& attr = p->m_Header.attributes;
  // Only the upper half survives from the old value; the lower half is rebuilt from the arguments,
  // so its bits above the fourth become zero. With 0x0000000500000003 stored and only matte and
  // negative set, the result is 0x0000000500000006.
  attr = (attr & kAttrVendorHalf) | (transparency ? kAttrTransparency : 0) | (matte ? kAttrMatte : 0) |
         (negative ? kAttrNegative : 0) | (blackAndWhite ? kAttrBlackAndWhite : 0);
  return TessoErrorNone;
}

TESSO_API TessoError TessoGetIlluminantXYZ(int32_t profile, double* x, double* y, double* z) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  // The reference stays valid because p holds the profile until the function returns. Each
  // coordinate is a signed fixed-point number with 16 fraction bits, so a stored 0x00010000 reads
  // as 1.0.
  const icXYZNumber& white = p->m_Header.illuminant;
  PutFixed(x, white.X);
  PutFixed(y, white.Y);
  PutFixed(z, white.Z);
  return TessoErrorNone;
}

TESSO_API TessoError TessoGetProfileID(int32_t profile, uint8_t* id) {
  if (!id) return TessoErrorFailed;
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  // Copies the identifier as the header holds it, without computing it anew. The caller's buffer
  // must have room for the whole field, since no length is passed.
  std::memcpy(id, p->m_Header.profileID, sizeof(p->m_Header.profileID));
  return TessoErrorNone;
}

}  // extern "C"
