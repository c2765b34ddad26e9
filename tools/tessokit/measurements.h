// The measurement file of `tessokit create`: a JSON document with the white,
// black and primaries of a display and one tone curve per channel (the
// format is described in docs/measurements.md).
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tool {

// Bad input. The message names the JSON path and what is wrong with it,
// e.g. "trc.green.table: 255 entries, expected 256 or 1024".
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// CIE 1931 tristimulus values, all in one scale (absolute cd/m² or relative).
struct Xyz {
  double X = 0.0, Y = 0.0, Z = 0.0;
};

// One channel's tone curve, in one of three forms.
struct Curve {
  enum class Kind { Gamma, Table, Parametric };
  Kind kind = Kind::Gamma;
  double gamma = 1.0;
  std::vector<double> table;  // 256 or 1024 outputs over evenly spaced inputs
  int functionType = 0;       // ICC parametricCurveType function 0 ... 4
  std::array<double, 7> params{};  // g, a, b, c, d, e, f; unused ones 0.0
};

struct Measurements {
  double whiteLuminance = 0.0;  // cd/m²; 0.0 when the file gives none
  Xyz white, black, red, green, blue;
  std::array<Curve, 3> curves;  // red, green, blue

  // The length of the tables among the curves: 0 when no curve is a table,
  // else 256 or 1024 (all tables of a file have one length).
  std::size_t TableLength() const;
};

// Parses and checks a measurement document. Throws InputError.
Measurements ParseMeasurements(const std::string& text);

}  // namespace tool
