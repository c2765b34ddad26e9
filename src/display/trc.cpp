// Tone curves of the display-profile builder: the TRC records written into
// 'rTRC', 'gTRC', 'bTRC' (with the black lift), read back (with the table
// resampling) and evaluated. One implementation per operation serves both
// record forms; they differ only in their table length.
#include "display/trc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "IccDefs.h"
#include "IccProfile.h"
#include "display/ext.h"
#include "frame/directory.h"
#include "tags/trc.h"

namespace tesso {

namespace {

// The TRC tags in channel order.
#define TESSO_TRC_SIG(prefix, Channel, sig) sig,
constexpr icTagSignature kTRCTags[3] = {TESSO_TRC_CHANNELS(TESSO_TRC_SIG)};
#undef TESSO_TRC_SIG

// The entries of the 'curv' table that stands for a parametric curve in a
// version 2 profile, which has no 'para' type.
constexpr int32_t kV2ParametricTableLength = 1024;

// Shortest table the reader accepts (and every accepted length is a power
// of two).
constexpr uint32_t kMinTableLength = 64;

template <typename TRC>
void WriteOne(ProfileTarget& target, icTagSignature sig, const TRC& trc, double black) {
  constexpr size_t N = kExtTableLength<TRC>;
  switch (trc.type) {
    case TessoExtTRCGamma:
      // A gamma cannot carry an output offset: written as it is.
      ExtCheck(SetTRCtagGamma(target, sig, trc.gamma));
      return;
    case TessoExtTRCTable: {
      std::array<double, N> lifted;
      for (size_t i = 0; i < N; ++i) lifted[i] = trc.table[i] * (1.0 - black) + black;
      ExtCheck(SetTRCtagEntries(target, sig, int32_t(N), lifted.data()));
      return;
    }
    case TessoExtTRCParametric: {
      const ExtParametricCurve curve = LiftParametric(trc.functionType, trc.params, black);
      const CIccProfile* profile = target.Get();
      if (!profile) ExtCheck(TessoErrorNoProfile);
      // The major version is the header's first byte (BCD).
      if ((profile->m_Header.version >> 24) >= 0x04) {
        ExtCheck(SetTRCtagParam(target, sig, curve.functionType, curve.params));
        return;
      }
      // Version 2 knows no 'para': the curve sampled into a table, held to
      // 0 ... 1 (a NaN output to 0).
      std::vector<double> table(kV2ParametricTableLength);
      for (int32_t i = 0; i < kV2ParametricTableLength; ++i) {
        const double y =
            EvaluateParametric(curve.functionType, curve.params, double(i) / double(kV2ParametricTableLength - 1));
        table[size_t(i)] = y > 0.0 ? std::min(y, 1.0) : 0.0;
      }
      ExtCheck(SetTRCtagEntries(target, sig, kV2ParametricTableLength, table.data()));
      return;
    }
    default: throw ExtFailure{TessoErrorBadValue};
  }
}

template <typename TRC>
void Write(ProfileTarget& target, const TRC* const (&curves)[3], const double (&black)[3]) {
  for (size_t c = 0; c < 3; ++c) WriteOne(target, kTRCTags[c], *curves[c], black[c]);
}

// The form a TRC tag is read into, decided before any record is written.
enum class Form { Gamma, Table, Parametric };

struct TagForm {
  Form form;
  uint32_t count;  // the entry count of a 'curv'
};

TagForm CheckTag(ProfileTarget& target, icTagSignature sig) {
  uint32_t type = 0, count = 0;
  ExtCheck(GetTagType(target, sig, &type));
  if (type == icSigParametricCurveType) return {Form::Parametric, 0};
  if (type != icSigCurveType) throw ExtFailure{TessoErrorFailed};
  ExtCheck(GetTRCtagInfo(target, sig, &count, &type));
  return {count > 1 ? Form::Table : Form::Gamma, count};
}

template <typename TRC>
void ReadGamma(ProfileTarget& target, icTagSignature sig, TRC& trc) {
  double gamma = 0.0;
  ExtCheck(GetTRCtagGamma(target, sig, &gamma));  // the identity curve: TessoErrorNoTag
  trc.gamma = gamma;
  trc.type = TessoExtTRCGamma;
}

template <typename TRC>
void ReadParametric(ProfileTarget& target, icTagSignature sig, TRC& trc) {
  double params[7] = {};
  uint32_t count = 0;
  uint16_t functionType = 0;
  ExtCheck(GetTRCtagNumParams(target, sig, &count));
  // A function type unknown to the ICC format keeps every word of its tag:
  // more than a record holds.
  if (count > 7) throw ExtFailure{TessoErrorFailed};
  ExtCheck(GetTRCtagParams(target, sig, params, &functionType));
  trc.functionType = functionType;
  std::copy(std::begin(params), std::end(params), trc.params);
  trc.type = TessoExtTRCParametric;
}

template <typename TRC>
void ReadTable(ProfileTarget& target, icTagSignature sig, uint32_t n, TRC& trc) {
  constexpr size_t N = kExtTableLength<TRC>;
  if (n < kMinTableLength || (n & (n - 1)) != 0) throw ExtFailure{TessoErrorFailed};
  std::vector<double> v(n);
  ExtCheck(GetTRCtagEntries(target, sig, v.data()));
  const auto [min, max] = std::minmax_element(v.begin(), v.end());
  if (*max == 0.0 || v.back() != *max || v.front() != *min) throw ExtFailure{TessoErrorFailed};
  std::array<double, N> table;
  ResampleExtTable(v.data(), n, table.data(), N);
  std::copy(table.begin(), table.end(), trc.table);
  trc.type = TessoExtTRCTable;
}

template <typename TRC>
void Read(ProfileTarget& target, TRC* const (&curves)[3]) {
  TagForm forms[3];
  for (size_t c = 0; c < 3; ++c) forms[c] = CheckTag(target, kTRCTags[c]);
  for (size_t c = 0; c < 3; ++c) {
    switch (forms[c].form) {
      case Form::Parametric: ReadParametric(target, kTRCTags[c], *curves[c]); break;
      case Form::Table: ReadTable(target, kTRCTags[c], forms[c].count, *curves[c]); break;
      case Form::Gamma: ReadGamma(target, kTRCTags[c], *curves[c]); break;
    }
  }
}

template <typename TRC>
double Evaluate(const TRC& trc, double x) {
  constexpr double M = double(kExtTableLength<TRC> - 1);
  switch (trc.type) {
    case TessoExtTRCGamma: return std::pow(x, trc.gamma);
    case TessoExtTRCTable: {
      // Held to the table (a NaN to its start).
      const double at = x > 0.0 ? std::min(x, 1.0) : 0.0;
      return trc.table[size_t(std::trunc(at * M + 0.5))];
    }
    case TessoExtTRCParametric: return EvaluateParametric(trc.functionType, trc.params, x);
    default: return 0.0;
  }
}

}  // namespace

double EvaluateParametric(int32_t functionType, const double* p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (functionType) {
    case 0: return std::pow(x, g);
    case 1: return x >= -b / a ? std::pow(a * x + b, g) : 0.0;
    case 2: return x >= -b / a ? std::pow(a * x + b, g) + c : c;
    case 3: return x >= d ? std::pow(a * x + b, g) : c * x;
    case 4: return x >= d ? std::pow(a * x + b, g) + e : c * x + f;
    default: return 0.0;
  }
}

ExtParametricCurve LiftParametric(int32_t functionType, const double* in, double L) {
  if (uint32_t(functionType) > 4) throw ExtFailure{TessoErrorBadValue};
  ExtParametricCurve out{uint16_t(functionType), {}};
  double* p = out.params;
  if (L == 0.0) {
    std::copy(in, in + CIccTagParametricCurve::ParamCountOf(uint16_t(functionType)), p);
    return out;
  }
  const double g = in[0], a = in[1], b = in[2], c = in[3], d = in[4], e = in[5], f = in[6];
  // The power part scaled by 1 − L, the constant offsets raised by L.
  const double k = std::pow(1.0 - L, 1.0 / g);
  switch (functionType) {
    case 0: out = {2, {g, 1.0 - L, 0.0, L}}; break;
    case 1: out = {2, {g, a * k, b * k, L}}; break;
    case 2: out = {2, {g, a * k, b * k, c + L}}; break;
    case 3: out = {4, {g, a * k, b * k, c, d, L, L}}; break;
    case 4: out = {4, {g, a * k, b * k, c, d, e + L, f + L}}; break;
  }
  return out;
}

void ResampleExtTable(const double* v, size_t n, double* table, size_t length) {
  const size_t last = length - 1;
  const double M = double(last);
  if (n >= length) {
    for (size_t i = 0; i < length; ++i) {
      const size_t at = size_t(std::trunc(double(i) / M * double(n - 1) + 0.5));
      table[i] = v[std::min(at, n - 1)];
    }
    return;
  }
  // Each source interval covers the indices from its start up to the next
  // interval's start; the last index takes the last entry.
  const double span = double(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t s = size_t(std::trunc(double(i) / span * M + 0.5));
    const size_t e = std::min(size_t(std::trunc(double(i + 1) / span * M + 0.5)), last);
    const double step = (v[i + 1] - v[i]) / double(e - s);
    for (size_t j = s; j < e; ++j) table[j] = v[i] + double(j - s) * step;
  }
  table[last] = v[n - 1];
}

void WriteExtTRC(ProfileTarget& target, const TessoExtTRC& red, const TessoExtTRC& green, const TessoExtTRC& blue,
                 double redBlack, double greenBlack, double blueBlack) {
  Write(target, {&red, &green, &blue}, {redBlack, greenBlack, blueBlack});
}

void WriteExtTRC(ProfileTarget& target, const TessoExtTRC10bit& red, const TessoExtTRC10bit& green,
                 const TessoExtTRC10bit& blue, double redBlack, double greenBlack, double blueBlack) {
  Write(target, {&red, &green, &blue}, {redBlack, greenBlack, blueBlack});
}

void ReadExtTRC(ProfileTarget& target, TessoExtTRC* red, TessoExtTRC* green, TessoExtTRC* blue) {
  Read(target, {red, green, blue});
}

void ReadExtTRC(ProfileTarget& target, TessoExtTRC10bit* red, TessoExtTRC10bit* green, TessoExtTRC10bit* blue) {
  Read(target, {red, green, blue});
}

double EvaluateExtTRC(const TessoExtTRC& trc, double x) { return Evaluate(trc, x); }
double EvaluateExtTRC(const TessoExtTRC10bit& trc, double x) { return Evaluate(trc, x); }

}  // namespace tesso

// ---- Exports ----

extern "C" {

TESSO_API TessoError TessoExtSetTRC(int32_t profile, TessoExtTRC red, TessoExtTRC green, TessoExtTRC blue,
                                    double redBlack, double greenBlack, double blueBlack) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::WriteExtTRC(target, red, green, blue, redBlack, greenBlack, blueBlack); });
}

}  // extern "C"

// C++ linkage: exported under their mangled names.

TESSO_API TessoError TessoExtSetTRC10bit(int32_t profile, TessoExtTRC10bit red, TessoExtTRC10bit green,
                                         TessoExtTRC10bit blue, double redBlack, double greenBlack, double blueBlack) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::WriteExtTRC(target, red, green, blue, redBlack, greenBlack, blueBlack); });
}

TESSO_API TessoError TessoExtGetTRC(int32_t profile, TessoExtTRC* red, TessoExtTRC* green, TessoExtTRC* blue) {
  if (!red || !green || !blue) return TessoErrorFailed;
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::ReadExtTRC(target, red, green, blue); });
}

TESSO_API TessoError TessoExtGetTRC10bit(int32_t profile, TessoExtTRC10bit* red, TessoExtTRC10bit* green,
                                         TessoExtTRC10bit* blue) {
  if (!red || !green || !blue) return TessoErrorFailed;
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::ReadExtTRC(target, red, green, blue); });
}
