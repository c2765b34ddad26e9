// Tone curves of the display-profile builder: the TRC records (TessoExtTRC
// with 256-entry tables, TessoExtTRC10bit with 1024-entry tables) written
// into the profile's 'rTRC', 'gTRC', 'bTRC' tags, read back from them, and
// evaluated. Every tag access goes through the TRC tag operations of
// tags/trc.h. The operations that take a target raise an ExtFailure
// (display/ext.h) at the first failing step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// The table length of a TRC record's form: 256 or 1024.
template <typename TRC>
inline constexpr size_t kExtTableLength = std::extent_v<decltype(TRC::table)>;

// Writes red, green, blue, in that order, into 'rTRC', 'gTRC', 'bTRC', each
// curve lifted by its own black level L (a fraction of full output):
//  - gamma (type 1): a one-entry 'curv' of the exponent, never lifted;
//  - table (type 2): an N-entry 'curv' of table[i] × (1 − L) + L;
//  - parametric (type 3): converted by LiftParametric, then a 'para' in a
//    profile of version 4 or later; in an older one, which has no 'para',
//    a 1024-entry 'curv' sampling it evenly over 0 ... 1 (each output held
//    to 0 ... 1, a NaN to 0);
//  - any other type: TessoErrorBadValue.
// A channel that fails stops the operation: the channels before it are
// written, it and those after it are left as they were.
void WriteExtTRC(ProfileTarget& target, const TessoExtTRC& red, const TessoExtTRC& green, const TessoExtTRC& blue,
                 double redBlack, double greenBlack, double blueBlack);
void WriteExtTRC(ProfileTarget& target, const TessoExtTRC10bit& red, const TessoExtTRC10bit& green,
                 const TessoExtTRC10bit& blue, double redBlack, double greenBlack, double blueBlack);

// Reads 'rTRC', 'gTRC', 'bTRC' into the three records (all non-null). First
// every tag's type is checked (unknown handle TessoErrorNoProfile, missing
// tag TessoErrorNoTag, neither 'curv' nor 'para' TessoErrorFailed); then
// each record is filled in turn, written only after its own checks passed:
//  - 'para' → type 3, functionType and params (unused ones 0.0); a tag with
//    more than seven parameters (an unknown function type read from a file)
//    is rejected with TessoErrorFailed;
//  - 'curv' of more than one entry → type 2, the table resampled to N
//    entries (ResampleExtTable); the tag must have a power-of-two length
//    of at least 64, a non-zero maximum as its last entry and its minimum as
//    its first, else TessoErrorFailed;
//  - 'curv' of one entry → type 1 and its gamma; of no entries
//    TessoErrorNoTag.
// Only the fields of the form read are written; the rest of a record's
// storage is left as it was.
void ReadExtTRC(ProfileTarget& target, TessoExtTRC* red, TessoExtTRC* green, TessoExtTRC* blue);
void ReadExtTRC(ProfileTarget& target, TessoExtTRC10bit* red, TessoExtTRC10bit* green, TessoExtTRC10bit* blue);

// The output of the curve a record describes at input x (0.0 ... 1.0): x to
// the gamma; the table entry nearest to x × (N − 1), halves up (x is held to
// 0.0 ... 1.0 for the lookup); the ICC parametric function (EvaluateParametric);
// 0.0 for any other type.
double EvaluateExtTRC(const TessoExtTRC& trc, double x);
double EvaluateExtTRC(const TessoExtTRC10bit& trc, double x);

// The ICC parametric function of the type with params g, a, b, c, d, e, f
// (the ones the type uses), at x: type 0 x^g; 1 (ax + b)^g from x = −b/a
// on, else 0; 2 (ax + b)^g + c from x = −b/a on, else c; 3 (ax + b)^g from
// x = d on, else cx; 4 (ax + b)^g + e from x = d on, else cx + f; any other
// type 0.0.
double EvaluateParametric(int32_t functionType, const double* params, double x);

// A parametric curve as written to a 'para' tag.
struct ExtParametricCurve {
  uint16_t functionType;
  double params[7];  // the ones the type does not use are 0.0
};

// The curve (functionType, params) lifted by the black level L. With L
// exactly 0.0 it is the curve unchanged; otherwise, with
// k = (1 − L)^(1 / g): type 0 → 2 (g, 1 − L, 0, L); 1 → 2 (g, ak, bk, L);
// 2 → 2 (g, ak, bk, c + L); 3 → 4 (g, ak, bk, c, d, L, L);
// 4 → 4 (g, ak, bk, c, d, e + L, f + L). A type above 4 (as unsigned, so
// negative ones too) raises TessoErrorBadValue.
ExtParametricCurve LiftParametric(int32_t functionType, const double* params, double black);

// Resamples the table source[0 ... n − 1] (n ≥ 2) into table[0 ... length − 1],
// M = length − 1: an equal or longer source by the nearest index,
// table[i] = source[trunc(i / M × (n − 1) + 0.5)]; a shorter one piecewise
// linearly, source interval i spanning the indices trunc(i / (n − 1) × M + 0.5)
// up to (not including) the next interval's start, and table[M] = source[n − 1].
void ResampleExtTable(const double* source, size_t n, double* table, size_t length);

}  // namespace tesso
