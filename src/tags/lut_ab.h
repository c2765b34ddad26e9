// lutAtoBType ('mAB ') and lutBtoAType ('mBA ') tags under the seven LUT
// signatures: the builder of a new tag, the 3×4 matrix and the curves of
// the A, M and B positions, read and written as doubles. The curves follow
// the conventions of src/tags/trc.h.
//
// Channel counts of the curve positions (what a channel index is checked
// against):
//   'mAB '  A: nIn   M: nOut  B: nOut   (A curves, CLUT, M, matrix, B)
//   'mBA '  A: nOut  M: nIn   B: nIn    (B curves, matrix, M, CLUT, A)
//
// Every operation takes the profile (the target its export made from the
// handle: frame/registry.h) and the tag signature. An
// unknown handle gives TessoErrorNoProfile and a missing tag
// TessoErrorNoTag. A tag of another type answers TessoErrorNoTag to the
// readers and TessoErrorFailed to the setters. The setters edit the tag in
// place (it keeps its place in the tag table), except that a tag object
// another signature shares is first copied and the copy takes this
// signature's entry, at the end of the table: the other signature keeps
// what it had. A setter that fails changes nothing.
#pragma once

#include <cstdint>

#include "IccDefs.h"
#include "IccProfile.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// The three curve positions of a lutAtoB/lutBtoA tag.
enum class LutCurvePosition { A, M, B };

// Most CLUT values (grid points × output channels) a new tag may have.
inline constexpr uint64_t kMaxLutABClutValues = uint64_t(1) << 24;

// Builds a new lutAtoB tag under 'A2B0' ... 'A2B2' or lutBtoA tag under
// 'B2A0' ... 'B2A2' (the signature decides, not tagType, which must be
// 'mAB ' or 'mBA ': otherwise TessoErrorFailed) and attaches it in place of
// any tag under sig. The tag has nIn and nOut channels, no curves and no
// matrix, and, when gridPoints is not null, a CLUT with gridPoints[0 ...
// nIn-1] points (the low 8 bits of each) in its dimensions, values of precision bytes in the file,
// all values 0. gridPoints may be null (no CLUT).
// TessoErrorBadValue: precision not 1 or 2, nIn outside 1 ... 16, nOut
// outside 1 ... 255, a grid count (low 8 bits) below 2, more than
// kMaxLutABClutValues values, or a signature outside the six. Under 'gamt'
// the same checks are made and then nothing is built: TessoErrorNone.
// TessoErrorFailed: memory for the table ran out, or the tag could not be
// attached. Any old tag under sig is the caller's to remove first (a
// successful build replaces it in any case).
TessoError BuildLutABTag(CIccProfile& profile, icTagSignature sig, int nIn, const uint32_t* gridPoints, int nOut,
                         uint32_t tagType, uint32_t precision);

// ---- Matrix ----

// matrix[0 ... 8] := e00 ... e22 (row-major), matrix[9 ... 11] := the
// offsets e03, e13, e23, widened. matrix: non-null (tested first), 12
// doubles. TessoErrorTagType when the tag has no matrix.
TessoError GetLutABMatrix(ProfileTarget& target, icTagSignature sig, double* matrix);
// Replaces all twelve values (in the getter's order), making the matrix
// when the tag has none; the offsets are in use. matrix: non-null (tested
// first), 12 doubles; a NaN among them gives TessoErrorBadValue (before
// the handle). Values are clamped to -32768 ... 32767, the range the file
// holds, and narrowed to single precision.
TessoError SetLutABMatrix(ProfileTarget& target, icTagSignature sig, const double* matrix);

// ---- Curve readers ----
// After the pointer test: handle, tag, tag type; a channel outside the
// position's channel count gives TessoErrorIndex; an absent position or an
// empty slot TessoErrorTagType.

// curveType := the slot's curve type ('curv' or 'para'); curveType:
// non-null, tested first. count (may be null) := the entry count of a
// 'curv' or the parameter count of a 'para'.
TessoError GetLutABCurveInfo(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                             uint32_t* count, uint32_t* curveType);
// The gamma of a one-entry 'curv', or the parameter of a 'para' of
// function type 0; TessoErrorNoTag for any other curve. gamma: non-null,
// tested first.
TessoError GetLutABCurveGamma(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              double* gamma);
// Entry index of a 'curv' (the gamma for a one-entry curve);
// TessoErrorNoTag for a 'para'; index outside the entries TessoErrorIndex.
// value: non-null, tested first.
TessoError GetLutABCurveEntry(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              int32_t index, double* value);
// All entries of a 'curv' (nothing for the identity, the gamma alone for a
// one-entry curve); TessoErrorNoTag for a 'para'. values: non-null, tested
// first, as many doubles as the count.
TessoError GetLutABCurveEntries(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                                double* values);
// Parameter index of a 'para' and its function type (either out may be
// null); TessoErrorNoTag for a 'curv'; index outside the parameters
// TessoErrorIndex.
TessoError GetLutABCurveParam(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              int32_t index, uint16_t* functionType, double* value);
// All parameters of a 'para' (as many as the count) and its function type
// (either out may be null); TessoErrorNoTag for a 'curv'.
TessoError GetLutABCurveParams(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                               uint16_t* functionType, double* params);

// ---- Curve setters ----
// Each puts a new curve into the slot, destroying the slot's old curve,
// and makes the position (all slots empty) when it is absent. The value
// checks of trc.h (CheckCurveGamma, CheckCurveEntries, CheckCurveParams)
// come before the handle; then handle, tag, tag type (TessoErrorFailed)
// and channel (TessoErrorIndex).

// A 'curv' of no entries.
TessoError SetLutABCurveIdentity(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel);
// A one-entry 'curv' holding the gamma.
TessoError SetLutABCurveGamma(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              double gamma);
// A 'curv' of count entries (0: identity; 1: values[0] is the gamma).
TessoError SetLutABCurveEntries(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                                int32_t count, const double* values);
// A 'para' of the function type (0 ... 4) with its 1, 3, 4, 5 or 7
// parameters from params.
TessoError SetLutABCurveParam(ProfileTarget& target, icTagSignature sig, LutCurvePosition position, int32_t channel,
                              uint16_t functionType, const double* params);

}  // namespace tesso
