// XYZ-valued tags and the chromatic adaptation tag of an open profile; the
// exports of the XYZ tags are expanded from the list tags/xyz.def.
#include "tags/xyz.h"

#include <memory>

#include "IccProfile.h"
#include "IccTagBasic.h"
#include "IccUtil.h"
#include "frame/family.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/replace_tag.h"

namespace tesso {

namespace {

constexpr icTagSignature kLumi = icSig("lumi");

// A stored s15Fixed16 value as the caller sees it: the number in single
// precision over 65536, widened.
double Decode(icS15Fixed16Number n) { return double(icFtoD(n)); }

// A caller's double as s15Fixed16. Clamped in double precision first so the
// narrowing to single precision never overflows; the result is the same as
// narrowing first and clamping after.
icS15Fixed16Number Encode(double v) {
  if (v < -32768.0) v = -32768.0;
  if (v > 32767.0) v = 32767.0;
  return icDtoF(icFloatNumber(v));
}

bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

void Put(double* out, icS15Fixed16Number n) {
  if (out) *out = Decode(n);
}

}  // namespace

TessoError ReadXYZTag(ProfileTarget& target, icTagSignature sig, double* x, double* y, double* z) {
  const CIccTagXYZ* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorTagType, tag)) return e;
  // Only a tag made in memory can be empty; it holds no value to read.
  if (tag->GetSize() == 0) return TessoErrorTagType;
  const icXYZNumber& v = (*tag)[0];
  Put(x, v.X);
  Put(y, v.Y);
  Put(z, v.Z);
  return TessoErrorNone;
}

TessoError WriteXYZTag(ProfileTarget& target, icTagSignature sig, double x, double y, double z) {
  if (sig != kLumi && !(InRange(x, -1.0, 2.0) && InRange(y, 0.0, 1.0) && InRange(z, -1.0, 2.0)))
    return TessoErrorBadValue;
  return Guard([&] {
    CIccProfile* p = target.Get();
    if (!p) return TessoErrorNoProfile;
    auto tag = std::make_unique<CIccTagXYZ>(1);
    tag->Set(0, icXYZNumber{Encode(x), Encode(y), Encode(z)});
    return ReplaceTag(*p, sig, std::move(tag));
  });
}

TessoError ReadFixedArrayTag(ProfileTarget& target, icTagSignature sig, double* values, size_t count) {
  if (!values) return TessoErrorFailed;
  const CIccTagFixedNum* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorTagType, tag)) return e;
  for (size_t i = 0; i < count; ++i) {
    if (i >= tag->GetSize()) return TessoErrorIndex;
    values[i] = Decode((*tag)[i]);
  }
  return TessoErrorNone;
}

TessoError WriteFixedArrayTag(ProfileTarget& target, icTagSignature sig, const double* values, size_t count) {
  if (!values) return TessoErrorFailed;
  return Guard([&] {
    CIccProfile* p = target.Get();
    if (!p) return TessoErrorNoProfile;
    auto tag = std::make_unique<CIccTagFixedNum>(count);
    for (size_t i = 0; i < count; ++i) tag->Set(i, Encode(values[i]));
    return ReplaceTag(*p, sig, std::move(tag));
  });
}

}  // namespace tesso

extern "C" {

#define TESSO_OP TESSO_OP_EXPORTS
#include "tags/xyz.def"
#undef TESSO_OP

TESSO_API TessoError TessoSetWTPTtagD50(int32_t profile) {
  const tesso::FloatXYZ& d50 = tesso::kD50;
  tesso::ProfileTarget target(profile);
  return tesso::WriteXYZTag(target, icSig("wtpt"), double(d50.X), double(d50.Y), double(d50.Z));
}

TESSO_API TessoError TessoGetCHADtag(int32_t profile, double* matrix) {
  tesso::ProfileTarget target(profile);
  return tesso::ReadFixedArrayTag(target, tesso::kChad, matrix, tesso::kChadElements);
}

TESSO_API TessoError TessoSetCHADtag(int32_t profile, const double* matrix) {
  tesso::ProfileTarget target(profile);
  return tesso::WriteFixedArrayTag(target, tesso::kChad, matrix, tesso::kChadElements);
}

}  // extern "C"
