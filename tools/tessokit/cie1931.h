// The CIE 1931 2° colour-matching functions (cie1931.cpp names the source).
#pragma once

namespace tool {

struct Cmf {
  int nm;          // wavelength
  double x, y, z;  // x̄, ȳ, z̄
};

constexpr int kCie1931Count = 95;  // 360, 365, ..., 830 nm
extern const Cmf kCie1931[kCie1931Count];

}  // namespace tool
