// Tone reproduction curve tags ('rTRC', 'gTRC', 'bTRC'): a 'curv' (identity,
// one-entry gamma or sampled table) or a 'para' (ICC parametric function),
// read and written as doubles. The profile builders call these operations
// directly, and the curves inside LUT tags follow the same conventions
// through the curve helpers below.
#pragma once

#include <cstdint>
#include <memory>

#include "IccDefs.h"
#include "IccTagCurve.h"
#include "frame/registry.h"
#include "tessokit.h"

// The three channels and their tags (TESSO_TRC_CHANNELS).
#include "tags/trc.def"

namespace tesso {

// ---- Curve conventions ----
// A 'curv' entry crosses the interface as its single-precision value
// (normalised to 0 ... 1) widened to double. A one-entry curve is a gamma,
// held as gamma × 256 / 65535 and written to the file as a u8Fixed8Number,
// so it is stored to the nearest 1/256 (2.2 reads back as 563/256 after a
// save). A 'para' parameter crosses as its s15Fixed16 number / 65536 in
// single precision, widened.

// The largest gamma a u8Fixed8Number holds: 65535 / 256.
inline constexpr double kMaxCurveGamma = 65535.0 / 256.0;

// The gamma of a one-entry curve: held value × 65535 (rounded to single
// precision) × 1/256.
double CurveGamma(const CIccTagCurve& curve);
// Entry i (i below GetSize()): the gamma for the only entry of a one-entry
// curve, else the held value widened.
double CurveEntry(const CIccTagCurve& curve, icUInt32Number i);
// Writes all GetSize() entries by CurveEntry: nothing for the identity, the
// gamma alone for a one-entry curve.
void CopyCurveEntries(const CIccTagCurve& curve, double* values);

// TessoErrorBadValue unless the gamma can be saved as it is held:
// 0 ... kMaxCurveGamma (NaN never).
TessoError CheckCurveGamma(double gamma);
// The checks on (count, values) for a new 'curv', in this order: count < 0
// gives TessoErrorBadValue; null values with count > 0 TessoErrorFailed
// (with count 0 values is not read); count 1: CheckCurveGamma(values[0]);
// count >= 2: a value outside 0.0 ... 1.0 (or NaN) TessoErrorBadValue.
TessoError CheckCurveEntries(int32_t count, const double* values);
// A new one-entry 'curv' holding the gamma narrowed to single precision,
// × 256 / 65535. Give it only a gamma CheckCurveGamma accepts. The builders throw
// std::bad_alloc when memory runs out.
std::unique_ptr<CIccTagCurve> NewGammaCurve(double gamma);
// A new 'curv' from (count, values) that passed CheckCurveEntries: count 0
// is the identity, count 1 the gamma values[0], else the values narrowed to
// single precision.
std::unique_ptr<CIccTagCurve> NewCurve(int32_t count, const double* values);

// s15Fixed16 parameter to double: raw / 65536 rounded to single, widened.
double DecodeCurveParam(icS15Fixed16Number raw);
// Double parameter to s15Fixed16: narrowed to single precision, clamped to
// -32768 ... 32767, the nearest s15Fixed16Number with halves away from zero.
icS15Fixed16Number EncodeCurveParam(double x);
// Writes all GetNumParam() parameters, decoded.
void CopyCurveParams(const CIccTagParametricCurve& curve, double* params);
// The checks on (functionType, params) for a new 'para', in this order:
// functionType above 4 gives TessoErrorBadValue; null params
// TessoErrorFailed; a NaN among its parameters TessoErrorBadValue.
TessoError CheckCurveParams(icUInt16Number functionType, const double* params);
// A new 'para' of the function type with its 1, 3, 4, 5 or 7 parameters
// encoded from params (after CheckCurveParams).
std::unique_ptr<CIccTagParametricCurve> NewParametricCurve(icUInt16Number functionType, const double* params);

// ---- TRC tag operations ----
// Each takes the profile (the target its export made from the handle:
// frame/registry.h) and the tag signature. An unknown handle
// gives TessoErrorNoProfile, a missing tag TessoErrorNoTag. A reader of a
// 'curv' given a tag of another type (or a reader of a 'para' given one of
// another type) answers TessoErrorNoTag too. Setters replace the tag: the
// old one is removed and a new one appended at the end of the tag table;
// one that fails changes nothing.

// count := n of the 'curv'. count: non-null.
TessoError GetTRCtagSize(ProfileTarget& target, icTagSignature sig, uint32_t* count);
// Entry index of the 'curv' (the gamma for a one-entry curve). value:
// non-null, tested first; index outside 0 ... n-1: TessoErrorNoTag.
TessoError GetTRCtagEntry(ProfileTarget& target, icTagSignature sig, int32_t index, double* value);
// All n entries of the 'curv' (nothing for the identity, the gamma alone
// for a one-entry curve). values: non-null, tested first, n doubles.
TessoError GetTRCtagEntries(ProfileTarget& target, icTagSignature sig, double* values);
// Replaces the tag by a 'curv' of count entries; the value checks of
// CheckCurveEntries come before the handle.
TessoError SetTRCtagEntries(ProfileTarget& target, icTagSignature sig, int32_t count, const double* values);
// count := the number of parameters of the 'para'. count: non-null.
TessoError GetTRCtagNumParams(ProfileTarget& target, icTagSignature sig, uint32_t* count);
// Parameter index of the 'para' and its function type; either out may be
// null. index outside the parameters: TessoErrorIndex.
TessoError GetTRCtagParam(ProfileTarget& target, icTagSignature sig, int32_t index, double* value,
                          uint16_t* functionType);
// All parameters of the 'para' (as many as GetTRCtagNumParams reports: at
// most 7 for function types 0 ... 4, which the library writes; a tag read
// from a file with another function type keeps every word it holds) and
// its function type; either out may be null.
TessoError GetTRCtagParams(ProfileTarget& target, icTagSignature sig, double* params, uint16_t* functionType);
// Replaces the tag by a 'para'; the checks of CheckCurveParams come before
// the handle.
TessoError SetTRCtagParam(ProfileTarget& target, icTagSignature sig, uint16_t functionType, const double* params);

// The exported Info, Gamma, Identity and Gamma-setter operations, built on
// the ones above.
// tagType := the tag's type (tagType non-null, tested first). A 'curv'
// needs count and gets n; a 'para' writes its parameter count when count is
// not null; any other type gives TessoErrorFailed after tagType is written.
TessoError GetTRCtagInfo(ProfileTarget& target, icTagSignature sig, uint32_t* count, uint32_t* tagType);
// The gamma of a one-entry 'curv'; TessoErrorNoTag for any other tag, and
// only then a null gamma gives TessoErrorFailed.
TessoError GetTRCtagGamma(ProfileTarget& target, icTagSignature sig, double* gamma);
// Replaces the tag by the identity 'curv' (no entries).
TessoError SetTRCtagIdentity(ProfileTarget& target, icTagSignature sig);
// Replaces the tag by a one-entry 'curv'; CheckCurveGamma comes before the
// handle.
TessoError SetTRCtagGamma(ProfileTarget& target, icTagSignature sig, double gamma);

}  // namespace tesso
