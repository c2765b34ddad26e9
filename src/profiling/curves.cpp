// Figures of a tone-curve record, as `tessokit show` and `plot` give them:
// its output at an input (a table interpolated linearly between its
// entries, a parametric curve by the library's one ICC evaluation) and its
// effective gamma.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "display/trc.h"
#include "profiling/messages.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

// Shared by both record types. The table length comes from the record's own array, so table must
// stay an array member, not a pointer.
template <typename Trc>
double Output(const Trc& t, double x) {
  constexpr std::size_t n = sizeof(t.table) / sizeof(t.table[0]);
  switch (t.type) {
    case TessoExtTRCGamma: return std::pow(x, t.gamma);
    case TessoExtTRCTable: {
      const double pos = x * double(n - 1);
      // Stopping at n - 2 keeps i + 1 inside the table: with 256 entries, x = 1 gives pos 255 and
      // i 254, and the fraction of 1 yields the last entry exactly.
      const std::size_t i = std::min(std::size_t(pos), n - 2);
      return t.table[i] + (pos - double(i)) * (t.table[i + 1] - t.table[i]);
    }
    case TessoExtTRCParametric:
      if (t.functionType < 0 || t.functionType > 4)
        throw Failure(TessoErrorBadValue,
                      "parametric function type " + std::to_string(t.functionType) + ", not 0 ... 4");
      return EvaluateParametric(t.functionType, t.params, x);
  }
  throw Failure(TessoErrorBadValue, "record type " + std::to_string(t.type) + ": neither gamma, table nor parametric");
}

// Both results are written only after every evaluation has succeeded, so a failure leaves the
// caller's values untouched. Either pointer may be null.
template <typename Trc>
TessoError Evaluate(const Trc* trc, double x, double* output, double* effectiveGamma) {
  return MessageCall([&] {
    if (!trc) return SetFailure(TessoErrorFailed, "trc must not be null");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(x >= 0.0 && x <= 1.0)) return SetFailure(TessoErrorBadValue, "x not in 0 ... 1");
    const double out = Output(*trc, x);
    double gamma = NAN;
    if (effectiveGamma) {
      const double mid = Output(*trc, 0.5);
      // Solves 0.5^gamma = mid: an output of 0.25 at half input gives 2. At 0 or below the
      // logarithm has no finite value, and from 1 up the exponent would not be positive, so NaN
      // stays.
      if (mid > 0.0 && mid < 1.0) gamma = std::log(mid) / std::log(0.5);
    }
    if (output) *output = out;
    if (effectiveGamma) *effectiveGamma = gamma;
    return TessoErrorNone;
  });
}

}  // namespace
}  // namespace tesso::profiling

TESSO_API TessoError TessoExtEvaluateTRC(const TessoExtTRC* trc, double x, double* output, double* effectiveGamma) {
  return tesso::profiling::Evaluate(trc, x, output, effectiveGamma);
}

TESSO_API TessoError TessoExtEvaluateTRC10bit(const TessoExtTRC10bit* trc, double x, double* output,
                                              double* effectiveGamma) {
  return tesso::profiling::Evaluate(trc, x, output, effectiveGamma);
}
