// Tone-curve arithmetic the tool's readers share: the ICC parametric curve
// functions, evaluated as a colour-managed reader evaluates them.
#pragma once

#include <cmath>

namespace tool {

// The ICC parametricCurveType function of the type (0 to 4) at x; p holds
// g, a, b, c, d, e, f as far as the type uses them. The threshold belongs to
// the power branch. NaN for another type.
inline double ParametricCurve(int type, const double* p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (type) {
    case 0: return std::pow(x, g);
    case 1: return x >= -b / a ? std::pow(a * x + b, g) : 0.0;
    case 2: return x >= -b / a ? std::pow(a * x + b, g) + c : c;
    case 3: return x >= d ? std::pow(a * x + b, g) : c * x;
    case 4: return x >= d ? std::pow(a * x + b, g) + e : c * x + f;
  }
  return NAN;
}

}  // namespace tool
