// lutAtoBType and lutBtoAType tags: the builder of a new tag, the matrix
// and the A, M, B curves; their exports for the seven LUT tags are expanded
// from the list tags/lut_ab_ops.def.
#include "tags/lut_ab.h"

#include <cmath>
#include <memory>

#include "IccTagCurve.h"
#include "IccTagLut.h"
#include "frame/family.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/replace_tag.h"
#include "tags/lut_mft.h"
#include "tags/lut_tags.h"
#include "tags/trc.h"
#include "tessokit.h"

namespace tesso {

namespace {

// BuildLutABTag lets this signature through all its argument checks and then stops, so it is kept
// apart from the six signatures that lead to a new tag.
constexpr icTagSignature kGamut = icSig("gamt");
constexpr size_t kMatrixValues = 12;

bool IsAToBSig(icTagSignature sig) { return sig == icSig("A2B0") || sig == icSig("A2B1") || sig == icSig("A2B2"); }

bool IsBToASig(icTagSignature sig) { return sig == icSig("B2A0") || sig == icSig("B2A1") || sig == icSig("B2A2"); }

// The checks of a setter: the profile, and the tag under sig (looked at,
// not yet changed). A tag of another type: TessoErrorFailed.
TessoError FindLutABToEdit(ProfileTarget& target, icTagSignature sig, CIccProfile*& profile, const CIccTagLutAB*& out) {
  if (TessoError e = FindTagAs(target, sig, TessoErrorFailed, out)) return e;
  profile = target.Get();
  return TessoErrorNone;
}

// The tag under sig, ready to be changed in place (copied first when
// another signature shares it; see EditLutTag).
TessoError Own(CIccProfile& profile, icTagSignature sig, CIccTagLutAB*& tag) {
  // EditLutTag may hand back a fresh copy, so a pointer found earlier under the same signature
  // must not be used for the write. Making that copy already changes the tag table, which is why
  // the setters call this only after their checks on the found tag have passed.
  tag = TagAs<CIccTagLutAB>(EditLutTag(profile, sig));
  return tag ? TessoErrorNone : TessoErrorFailed;
}

// ---- Curve positions ----

icUInt32Number SlotsAt(const CIccTagLutAB& tag, LutCurvePosition position) {
  switch (position) {
    case LutCurvePosition::A: return tag.SlotsA();
    case LutCurvePosition::M: return tag.SlotsM();
    case LutCurvePosition::B: return tag.SlotsB();
  }
  // Reached only by a value outside the three enumerators. Zero slots make ChannelIn refuse every
  // channel for it.
  return 0;
}

const CIccCurveSet* CurvesAt(const CIccTagLutAB& tag, LutCurvePosition position) {
  switch (position) {
    case LutCurvePosition::A: return tag.GetCurvesA();
    case LutCurvePosition::M: return tag.GetCurvesM();
    case LutCurvePosition::B: return tag.GetCurvesB();
  }
  return nullptr;
}

// The position's set for editing, made (all slots empty) when absent.
CIccCurveSet* NewCurvesAt(CIccTagLutAB& tag, LutCurvePosition position) {
  switch (position) {
    case LutCurvePosition::A: return tag.NewCurvesA();
    case LutCurvePosition::M: return tag.NewCurvesM();
    case LutCurvePosition::B: return tag.NewCurvesB();
  }
  return nullptr;
}

bool ChannelIn(const CIccTagLutAB& tag, LutCurvePosition position, int32_t channel) {
  // The sign is tested before the cast, so -1 is refused as negative and not compared as
  // 4294967295. With nIn 4 and nOut 3, a lutAtoB tag takes channels 0 to 3 at A but only 0 to 2 at
  // M and B.
  return channel >= 0 && icUInt32Number(channel) < SlotsAt(tag, position);
}

// The curve in the slot: what every curve reader looks up first.
TessoError FindCurve(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                     const CIccCurve*& out) {
  const CIccTagLutAB* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, tag)) return e;
  // Tested before the curve set is looked at, so a bad channel gives TessoErrorIndex even when the
  // position has no curves at all.
  if (!ChannelIn(*tag, position, channel)) return TessoErrorIndex;
  const CIccCurveSet* set = CurvesAt(*tag, position);
  out = set ? set->GetCurve(icUInt32Number(channel)) : nullptr;
  return out ? TessoErrorNone : TessoErrorTagType;
}

// Narrows FindCurve's result to a sampled curve. A parametric curve in the slot gives
// TessoErrorNoTag, the same code as a missing tag, so a caller that must tell the two apart asks
// GetLutABCurveInfo for the type first.
TessoError FindCurv(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                    const CIccTagCurve*& out) {
  const CIccCurve* curve = nullptr;
  if (TessoError e = FindCurve(target, sig, position, channel, curve)) return e;
  out = TagAs<CIccTagCurve>(curve);
  return out ? TessoErrorNone : TessoErrorNoTag;
}

TessoError FindPara(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                    const CIccTagParametricCurve*& out) {
  const CIccCurve* curve = nullptr;
  if (TessoError e = FindCurve(target, sig, position, channel, curve)) return e;
  out = TagAs<CIccTagParametricCurve>(curve);
  return out ? TessoErrorNone : TessoErrorNoTag;
}

// Builds a curve (after the value checks) and puts it into the slot,
// destroying the slot's old curve.
template <typename Build>
TessoError PutCurve(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                    Build&& build) {
  // The steps run from harmless to lasting: look up and check the tag without changing it, build
  // the curve, take the tag for editing, then fill the slot. Building before Own means that a
  // curve that cannot be made leaves a shared tag shared and the old curve in its slot.
  return Guard([&] {
    CIccProfile* profile = nullptr;
    const CIccTagLutAB* found = nullptr;
    if (TessoError e = FindLutABToEdit(target, sig, profile, found)) return e;
    if (!ChannelIn(*found, position, channel)) return TessoErrorIndex;
    std::unique_ptr<CIccCurve> curve = build();
    CIccTagLutAB* tag = nullptr;
    if (TessoError e = Own(*profile, sig, tag)) return e;
    CIccCurveSet* set = NewCurvesAt(*tag, position);
    // The set gets the bare pointer while the unique_ptr still owns the curve, so a refused curve
    // is freed on return. Releasing before the call would leak it on failure, and not releasing
    // after success would destroy a curve the set still holds.
    if (!set || !set->SetCurve(icUInt32Number(channel), curve.get())) return TessoErrorFailed;
    curve.release();  // the set owns it now
    return TessoErrorNone;
  });
}

}  // namespace

// ---- New tag ----

TessoError BuildLutABTag(CIccProfile& profile, icTagSignature sig, int nIn, const uint32_t* gridPoints, int nOut,
                         uint32_t tagType, uint32_t precision) {
  if (tagType != icSigLutAtoBType && tagType != icSigLutBtoAType) return TessoErrorFailed;
  if (precision != 1 && precision != 2) return TessoErrorBadValue;
  // These bounds keep the grid array from being overrun and make the later casts of nIn and nOut
  // to one byte lossless.
  if (nIn < 1 || nIn > int(icMaxCLUTDimensions) || nOut < 1 || nOut > 255) return TessoErrorBadValue;
  icUInt8Number grid[icMaxCLUTDimensions] = {};
  if (gridPoints) {
    // A grid count is one byte in the file: the low 8 bits are taken.
    for (int i = 0; i < nIn; ++i) {
      // A count of 273 (0x111) is taken as 17, while 256 becomes 0 and 257 becomes 1, and both of
      // these are refused. Two points are the least that give a dimension an interval to
      // interpolate over.
      grid[i] = icUInt8Number(gridPoints[i] & 0xFF);
      if (grid[i] < 2) return TessoErrorBadValue;
    }
    // The table size is checked before anything is allocated. Four inputs of 33 points with 3
    // outputs need 33^4 × 3 = 3557763 values and fit under the limit of 16777216; 64 points each
    // would need 50331648 and are refused.
    icUInt64Number points = 0, values = 0;
    if (!CIccCLUT::Count(grid, icUInt8Number(nIn), icUInt8Number(nOut), kMaxLutABClutValues, points, values))
      return TessoErrorBadValue;
  }
  // Placed after the argument checks, so bad arguments are still reported for this signature. On
  // success the profile is left as it was, including a tag already there.
  if (sig == kGamut) return TessoErrorNone;  // a gamut tag of these types is not built
  if (!IsAToBSig(sig) && !IsBToASig(sig)) return TessoErrorBadValue;

  return Guard([&] {
    std::unique_ptr<CIccTagLutAB> tag;
    if (IsAToBSig(sig)) {
      tag = std::make_unique<CIccTagLutAtoB>();
    } else {
      tag = std::make_unique<CIccTagLutBtoA>();
    }
    // Init comes first because NewCLUT is given only the grid and the precision and takes no
    // channel counts of its own.
    tag->Init(icUInt8Number(nIn), icUInt8Number(nOut));
    if (gridPoints && !tag->NewCLUT(grid, icUInt8Number(precision))) return TessoErrorFailed;
    // The first step that touches the profile. Until here the new tag belongs to the unique_ptr,
    // so a failed CLUT discards it and leaves the old tag attached.
    return ReplaceTag(profile, sig, std::move(tag));
  });
}

// ---- Matrix ----

TessoError GetLutABMatrix(ProfileTarget& target, icTagSignature sig, double* matrix) {
  if (!matrix) return TessoErrorFailed;
  const CIccTagLutAB* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, tag)) return e;
  const CIccMatrix* m = tag->GetMatrix();
  if (!m) return TessoErrorTagType;
  for (size_t i = 0; i < kMatrixValues; ++i) matrix[i] = double(m->m_e[i]);
  return TessoErrorNone;
}

TessoError SetLutABMatrix(ProfileTarget& target, icTagSignature sig, const double* matrix) {
  if (!matrix) return TessoErrorFailed;
  // NaN has to be caught before the clamp: fmax(NaN, -32768.0) returns -32768.0, so it would be
  // stored as an ordinary number. Infinities pass this test and are clamped to the nearer limit.
  for (size_t i = 0; i < kMatrixValues; ++i)
    if (std::isnan(matrix[i])) return TessoErrorBadValue;
  return Guard([&] {
    CIccProfile* profile = nullptr;
    const CIccTagLutAB* found = nullptr;
    if (TessoError e = FindLutABToEdit(target, sig, profile, found)) return e;
    CIccTagLutAB* tag = nullptr;
    if (TessoError e = Own(*profile, sig, tag)) return e;
    CIccMatrix* m = tag->NewMatrix();
    // The file holds s15Fixed16 numbers: a value beyond their range would
    // be clipped when saved, so it is clipped here (which also keeps the
    // narrowing to single precision in range).
    for (size_t i = 0; i < kMatrixValues; ++i)
      m->m_e[i] = icFloatNumber(std::fmin(std::fmax(matrix[i], -32768.0), 32767.0));
    // Set even when all three offsets are 0, so the flag does not depend on the values passed.
    m->m_bUseConstants = true;
    return TessoErrorNone;
  });
}

// ---- Curve readers ----

TessoError GetLutABCurveInfo(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                             uint32_t* count, uint32_t* curveType) {
  if (!curveType) return TessoErrorFailed;
  const CIccCurve* curve = nullptr;
  if (TessoError e = FindCurve(target, sig, position, channel, curve)) return e;
  *curveType = curve->GetType();
  // The type is already written here. A caller passing a null count gets it for any curve class,
  // whereas with a count a curve of neither known class ends in TessoErrorNoTag with curveType
  // still set.
  if (!count) return TessoErrorNone;
  if (const CIccTagCurve* curv = TagAs<CIccTagCurve>(curve)) {
    *count = curv->GetSize();
  } else if (const CIccTagParametricCurve* para = TagAs<CIccTagParametricCurve>(curve)) {
    *count = para->GetNumParam();
  } else {
    return TessoErrorNoTag;
  }
  return TessoErrorNone;
}

TessoError GetLutABCurveGamma(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              double* gamma) {
  if (!gamma) return TessoErrorFailed;
  const CIccCurve* curve = nullptr;
  if (TessoError e = FindCurve(target, sig, position, channel, curve)) return e;
  // Only a size of exactly 1 holds a gamma. An identity curve has no entries and ends in
  // TessoErrorNoTag, not in a gamma of 1.
  if (const CIccTagCurve* curv = TagAs<CIccTagCurve>(curve); curv && curv->GetSize() == 1) {
    *gamma = CurveGamma(*curv);
    return TessoErrorNone;
  }
  if (const CIccTagParametricCurve* para = TagAs<CIccTagParametricCurve>(curve);
      para && para->GetFunctionType() == 0 && para->GetNumParam() >= 1) {
    *gamma = DecodeCurveParam(para->GetParam(0));
    return TessoErrorNone;
  }
  return TessoErrorNoTag;
}

TessoError GetLutABCurveEntry(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              int32_t index, double* value) {
  if (!value) return TessoErrorFailed;
  const CIccTagCurve* curve = nullptr;
  if (TessoError e = FindCurv(target, sig, position, channel, curve)) return e;
  // An identity curve has size 0, so every index is refused for it; a one-entry curve accepts only
  // index 0.
  if (index < 0 || icUInt32Number(index) >= curve->GetSize()) return TessoErrorIndex;
  *value = CurveEntry(*curve, icUInt32Number(index));
  return TessoErrorNone;
}

TessoError GetLutABCurveEntries(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                                double* values) {
  if (!values) return TessoErrorFailed;
  const CIccTagCurve* curve = nullptr;
  if (TessoError e = FindCurv(target, sig, position, channel, curve)) return e;
  // No length is passed along, so the caller must size the array beforehand from the count
  // GetLutABCurveInfo reports.
  CopyCurveEntries(*curve, values);
  return TessoErrorNone;
}

TessoError GetLutABCurveParam(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              int32_t index, uint16_t* functionType, double* value) {
  const CIccTagParametricCurve* curve = nullptr;
  if (TessoError e = FindPara(target, sig, position, channel, curve)) return e;
  // The index is checked even when value is null, so functionType is written only for a valid
  // index.
  if (index < 0 || icUInt32Number(index) >= curve->GetNumParam()) return TessoErrorIndex;
  if (value) *value = DecodeCurveParam(curve->GetParam(icUInt32Number(index)));
  if (functionType) *functionType = curve->GetFunctionType();
  return TessoErrorNone;
}

TessoError GetLutABCurveParams(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                               uint16_t* functionType, double* params) {
  const CIccTagParametricCurve* curve = nullptr;
  if (TessoError e = FindPara(target, sig, position, channel, curve)) return e;
  if (params) CopyCurveParams(*curve, params);
  if (functionType) *functionType = curve->GetFunctionType();
  return TessoErrorNone;
}

// ---- Curve setters ----

TessoError SetLutABCurveIdentity(ProfileTarget& target, icTagSignature sig, LutCurvePosition position,
                                 int32_t channel) {
  // A default-constructed curve has no entries, which is the identity. There is no value to check,
  // so the lookup in PutCurve is the first thing that can fail.
  return PutCurve(target, sig, position, channel, [] { return std::make_unique<CIccTagCurve>(); });
}

TessoError SetLutABCurveGamma(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              double gamma) {
  if (TessoError e = CheckCurveGamma(gamma)) return e;
  // Capturing by reference is sound because PutCurve runs the builder before it returns and does
  // not keep it.
  return PutCurve(target, sig, position, channel, [&] { return NewGammaCurve(gamma); });
}

TessoError SetLutABCurveEntries(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                                int32_t count, const double* values) {
  if (TessoError e = CheckCurveEntries(count, values)) return e;
  return PutCurve(target, sig, position, channel, [&] { return NewCurve(count, values); });
}

TessoError SetLutABCurveParam(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              uint16_t functionType, const double* params) {
  // The function type decides how many parameters are read from params, so it is checked before
  // the builder uses it.
  if (TessoError e = CheckCurveParams(functionType, params)) return e;
  return PutCurve(target, sig, position, channel, [&] { return NewParametricCurve(functionType, params); });
}

}  // namespace tesso

// ---- Exports: every operation for the seven LUT tags ----

extern "C" {
// Each TESSO_OP entry in the list expands to its exported functions. The name is undefined
// afterwards so that another list can be expanded with its own meaning; a new operation needs an
// entry in the list as well as its function above.
#define TESSO_OP TESSO_OP_EXPORTS
#include "tags/lut_ab_ops.def"
#undef TESSO_OP
}  // extern "C"
