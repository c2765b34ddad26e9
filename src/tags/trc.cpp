// Tone reproduction curve tags: the curve conventions, the operations on a
// TRC tag by signature, and the per-channel exports expanded from the list
// tags/trc.def.
#include "tags/trc.h"

#include <cmath>
#include <new>

#include "IccProfile.h"
#include "IccUtil.h"
#include "frame/directory.h"
#include "frame/family.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/replace_tag.h"

namespace tesso {

// ---- Curve conventions ----

// The product is rounded to single precision, the precision the curve holds:
// a gamma read from a file is then exactly its u8Fixed8 value (563 / 256), and
// a gamma set is the single-precision number it was set to.
double CurveGamma(const CIccTagCurve& curve) {
  // GetValue returns the raw number divided by 65535 and 0.00390625 is 1/256, so a raw 563 gives
  // 563 × 0.00390625 = 2.19921875. Entry 0 must exist, so the curve may not be empty.
  return double(icFloatNumber(double(curve.GetValue(0)) * 65535.0)) * 0.00390625;
}

// The sole value of a one-entry curve is a scaled gamma and has to be decoded; in longer curves an
// entry is returned as held. The index is not checked here, so the caller keeps it below
// GetSize().
double CurveEntry(const CIccTagCurve& curve, icUInt32Number i) {
  if (curve.GetSize() == 1 && i == 0) return CurveGamma(curve);
  return double(curve.GetValue(i));
}

// Writes GetSize() values, so the caller provides that much room. An empty curve writes nothing,
// and a one-entry curve yields its gamma.
void CopyCurveEntries(const CIccTagCurve& curve, double* values) {
  const icUInt32Number n = curve.GetSize();
  for (icUInt32Number i = 0; i < n; ++i) values[i] = CurveEntry(curve, i);
}

// A NaN fails both comparisons and is therefore rejected too.
TessoError CheckCurveGamma(double gamma) {
  // A gamma beyond the u8Fixed8 range would be clipped when saved, and so
  // read back as another curve.
  return gamma >= 0.0 && gamma <= kMaxCurveGamma ? TessoErrorNone : TessoErrorBadValue;
}

TessoError CheckCurveEntries(int32_t count, const double* values) {
  if (count < 0) return TessoErrorBadValue;
  // A count of 0 stands for the identity curve and needs no values, so null is an error only for a
  // positive count.
  if (count > 0 && !values) return TessoErrorFailed;
  if (count == 1) return CheckCurveGamma(values[0]);  // a gamma, not an entry
  // Two or more values are curve entries in 0 ... 1. The negated test also catches NaN, which a
  // plain "below 0 or above 1" test would let through.
  for (int32_t i = 0; i < count; ++i)
    if (!(values[i] >= 0.0 && values[i] <= 1.0)) return TessoErrorBadValue;
  return TessoErrorNone;
}

std::unique_ptr<CIccTagCurve> NewGammaCurve(double gamma) {
  auto curve = std::make_unique<CIccTagCurve>();
  if (!curve->SetSize(1)) throw std::bad_alloc();
  // The inverse of CurveGamma: 2.2 is held as 2.2 × 256 / 65535, about 0.008594, and reads back as
  // 2.2 in single precision. The scaling is done in double so that only the two narrowings round.
  curve->EditValues()[0] = icFloatNumber(double(icFloatNumber(gamma)) * 256.0 / 65535.0);
  return curve;
}

// Expects arguments that passed CheckCurveEntries. A count of 1 is taken as a gamma, so a
// one-entry table cannot be made this way.
std::unique_ptr<CIccTagCurve> NewCurve(int32_t count, const double* values) {
  if (count == 1) return NewGammaCurve(values[0]);
  auto curve = std::make_unique<CIccTagCurve>();
  if (count <= 0) return curve;  // the identity
  if (!curve->SetSize(icUInt32Number(count))) throw std::bad_alloc();
  icFloatNumber* held = curve->EditValues();
  for (int32_t i = 0; i < count; ++i) held[i] = icFloatNumber(values[i]);
  return curve;
}

double DecodeCurveParam(icS15Fixed16Number raw) { return double(icFtoD(raw)); }

// The value must not be NaN: it would pass both clamps unchanged and reach the integer conversion,
// which is undefined for it.
icS15Fixed16Number EncodeCurveParam(double x) {
  // Clamped before narrowing (the same result, and no out-of-range
  // conversion to single precision).
  if (x < -32768.0) x = -32768.0;
  if (x > 32767.0) x = 32767.0;
  const double v = icFloatNumber(x);
  // Rounds to nearest with ties away from zero, working on the magnitude because trunc cuts toward
  // zero: 0.45 × 65536 = 29491.2, plus 0.5, gives 29491. The clamp keeps the result within 32
  // bits, since -32768 × 65536 is exactly the lowest value.
  const double magnitude = std::trunc(std::fabs(v) * 65536.0 + 0.5);
  return icS15Fixed16Number(v < 0.0 ? -magnitude : magnitude);
}

void CopyCurveParams(const CIccTagParametricCurve& curve, double* params) {
  const icUInt32Number n = curve.GetNumParam();
  for (icUInt32Number i = 0; i < n; ++i) params[i] = DecodeCurveParam(curve.GetParam(i));
}

// The type is tested first, so that ParamCountOf sees only 0 ... 4. Infinities pass, because
// EncodeCurveParam clamps them; NaN has to be stopped here.
TessoError CheckCurveParams(icUInt16Number functionType, const double* params) {
  if (functionType > 4) return TessoErrorBadValue;
  if (!params) return TessoErrorFailed;
  const icUInt32Number n = CIccTagParametricCurve::ParamCountOf(functionType);
  for (icUInt32Number i = 0; i < n; ++i)
    if (std::isnan(params[i])) return TessoErrorBadValue;
  return TessoErrorNone;
}

std::unique_ptr<CIccTagParametricCurve> NewParametricCurve(icUInt16Number functionType, const double* params) {
  auto curve = std::make_unique<CIccTagParametricCurve>();
  // The type comes first because it determines GetNumParam, and with it how many values are read
  // from params.
  curve->SetFunctionType(functionType);
  const icUInt32Number n = curve->GetNumParam();
  for (icUInt32Number i = 0; i < n; ++i) curve->SetParam(i, EncodeCurveParam(params[i]));
  return curve;
}

// ---- TRC tag operations ----

namespace {

// Builds a curve (after the value checks) and replaces the tag with it.
template <typename Build>
TessoError ReplaceWith(ProfileTarget& target, icTagSignature sig, Build&& build) {
  // build() runs inside Guard because it may throw std::bad_alloc, and only once the profile is
  // known. The new curve is complete before ReplaceTag starts, so a failed allocation leaves the
  // old tag in place.
  return Guard([&] {
    CIccProfile* profile = target.Get();
    if (!profile) return TessoErrorNoProfile;
    return ReplaceTag(*profile, sig, build());
  });
}

}  // namespace

TessoError GetTRCtagSize(ProfileTarget& target, icTagSignature sig, uint32_t* count) {
  if (!count) return TessoErrorFailed;
  const CIccTagCurve* curve = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, curve)) return e;
  *count = curve->GetSize();
  return TessoErrorNone;
}

TessoError GetTRCtagEntry(ProfileTarget& target, icTagSignature sig, int32_t index, double* value) {
  if (!value) return TessoErrorFailed;
  const CIccTagCurve* curve = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, curve)) return e;
  // An index outside the curve reports TessoErrorNoTag here, unlike GetTRCtagParam, which reports
  // TessoErrorIndex. The sign is tested before the cast to unsigned.
  if (index < 0 || uint32_t(index) >= curve->GetSize()) return TessoErrorNoTag;
  *value = CurveEntry(*curve, uint32_t(index));
  return TessoErrorNone;
}

// There is no length argument: the caller sizes the buffer from GetTRCtagSize.
TessoError GetTRCtagEntries(ProfileTarget& target, icTagSignature sig, double* values) {
  if (!values) return TessoErrorFailed;
  const CIccTagCurve* curve = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, curve)) return e;
  CopyCurveEntries(*curve, values);
  return TessoErrorNone;
}

// Values are checked before the profile is looked up, so a bad value is reported even for an
// unknown handle.
TessoError SetTRCtagEntries(ProfileTarget& target, icTagSignature sig, int32_t count, const double* values) {
  if (TessoError e = CheckCurveEntries(count, values)) return e;
  return ReplaceWith(target, sig, [&] { return NewCurve(count, values); });
}

TessoError GetTRCtagNumParams(ProfileTarget& target, icTagSignature sig, uint32_t* count) {
  if (!count) return TessoErrorFailed;
  const CIccTagParametricCurve* curve = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, curve)) return e;
  *count = curve->GetNumParam();
  return TessoErrorNone;
}

TessoError GetTRCtagParam(ProfileTarget& target, icTagSignature sig, int32_t index, double* value,
                          uint16_t* functionType) {
  const CIccTagParametricCurve* curve = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, curve)) return e;
  // The index is checked even when both outputs are null.
  if (index < 0 || uint32_t(index) >= curve->GetNumParam()) return TessoErrorIndex;
  if (value) *value = DecodeCurveParam(curve->GetParam(uint32_t(index)));
  if (functionType) *functionType = curve->GetFunctionType();
  return TessoErrorNone;
}

TessoError GetTRCtagParams(ProfileTarget& target, icTagSignature sig, double* params, uint16_t* functionType) {
  const CIccTagParametricCurve* curve = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, curve)) return e;
  if (params) CopyCurveParams(*curve, params);
  if (functionType) *functionType = curve->GetFunctionType();
  return TessoErrorNone;
}

TessoError SetTRCtagParam(ProfileTarget& target, icTagSignature sig, uint16_t functionType, const double* params) {
  if (TessoError e = CheckCurveParams(functionType, params)) return e;
  return ReplaceWith(target, sig, [&] { return NewParametricCurve(functionType, params); });
}

// The type is written before count is tested, so it stays set when a later check fails. A null
// count is an error for a sampled curve but accepted for a parametric one.
TessoError GetTRCtagInfo(ProfileTarget& target, icTagSignature sig, uint32_t* count, uint32_t* tagType) {
  if (TessoError e = GetTagType(target, sig, tagType)) return e;
  if (*tagType == icSigCurveType) {
    if (!count) return TessoErrorFailed;
    return GetTRCtagSize(target, sig, count);
  }
  if (*tagType == icSigParametricCurveType) return count ? GetTRCtagNumParams(target, sig, count) : TessoErrorNone;
  return TessoErrorFailed;
}

TessoError GetTRCtagGamma(ProfileTarget& target, icTagSignature sig, double* gamma) {
  uint32_t type = 0, n = 0;
  if (TessoError e = GetTagType(target, sig, &type)) return e;
  if (type != icSigCurveType) return TessoErrorNoTag;
  if (TessoError e = GetTRCtagSize(target, sig, &n)) return e;
  // Only a one-entry curve has a gamma; the identity, with no entries, and longer tables give
  // TessoErrorNoTag. A null gamma is tested after this, so the tag's own errors take precedence.
  if (n != 1) return TessoErrorNoTag;
  if (!gamma) return TessoErrorFailed;
  return GetTRCtagEntry(target, sig, 0, gamma);
}

// A curve without entries is the identity, the same result as SetTRCtagEntries with a count of 0.
TessoError SetTRCtagIdentity(ProfileTarget& target, icTagSignature sig) {
  return ReplaceWith(target, sig, [] { return std::make_unique<CIccTagCurve>(); });
}

TessoError SetTRCtagGamma(ProfileTarget& target, icTagSignature sig, double gamma) {
  if (TessoError e = CheckCurveGamma(gamma)) return e;
  return ReplaceWith(target, sig, [&] { return NewGammaCurve(gamma); });
}

}  // namespace tesso

// ---- Exports: ten per channel, from the list ----

extern "C" {
#define TESSO_OP TESSO_OP_EXPORTS
#include "tags/trc.def"
#undef TESSO_OP
}  // extern "C"
