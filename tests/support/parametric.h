// The ICC parametricCurveType functions (ICC.1, parametricCurveType), written
// independently of the library as the reference its curves are checked
// against (header-only).
#pragma once

#include <cmath>

inline double IccParametric(int type, const double* p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (type) {
    case 0: return std::pow(x, g);
    case 1: return x >= -b / a ? std::pow(a * x + b, g) : 0.0;
    case 2: return x >= -b / a ? std::pow(a * x + b, g) + c : c;
    case 3: return x >= d ? std::pow(a * x + b, g) : c * x;
    case 4: return x >= d ? std::pow(a * x + b, g) + e : c * x + f;
  }
  return 0.0;
}
