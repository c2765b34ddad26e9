// The measurement document: a JSON document with the white,
// black and primaries of a display and one tone curve per channel (the
// format is described in docs/measurements.md).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "profiling/messages.h"
#include "profiling/objects.h"

namespace tesso::profiling {

// Bad input (TessoErrorBadValue). The message names the JSON path and what
// is wrong with it, e.g. "trc.green.table: 255 entries, expected 256 or
// 1024".
class InputError : public Failure {
 public:
  explicit InputError(const std::string& message) : Failure(TessoErrorBadValue, message) {}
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
  std::vector<double> table;       // 256 or 1024 outputs over evenly spaced inputs
  int functionType = 0;            // ICC parametricCurveType function 0 ... 4
  std::array<double, 7> params{};  // g, a, b, c, d, e, f; unused ones 0.0
};

// Where a file gives each value, for messages: a JSON path, or the lines
// of a .ti3.
struct Places {
  std::string whiteLuminance = "whiteLuminance", white = "white", black = "black";
  std::array<std::string, 3> primaries{"red", "green", "blue"};
};

struct Measurements {
  double whiteLuminance = 0.0;  // cd/m²; 0.0 when the file gives none
  Xyz white, black, red, green, blue;
  std::array<Curve, 3> curves;  // red, green, blue
  Places places;
  // What the reader noticed but accepted, one line each (printed as
  // warnings).
  std::vector<std::string> warnings;

  // The length of the tables among the curves: 0 when no curve is a table,
  // else 256 or 1024 (all tables of a file have one length).
  std::size_t TableLength() const;
};

// The deepest nesting of arrays and objects a measurement document may
// have (the format itself needs 4).
constexpr int kMaxJsonDepth = 64;

// Parses the text of a JSON measurement document, of `create` or of
// `verify`, by the rules both share: no member given twice in one object
// and no nesting deeper than kMaxJsonDepth (both refused while parsing,
// before they cost memory, naming the place), and a syntax error told in
// the parser's words without its codes. Throws InputError.
nlohmann::json ReadJsonDocument(const std::string& text);

// Checks a measurement document (from ReadJsonDocument) and gives its
// measurements, CheckColours included. Throws InputError.
Measurements MeasurementsFromJson(const nlohmann::json& doc);
// ReadJsonDocument, then MeasurementsFromJson.
Measurements ParseMeasurements(const std::string& text);

// The readings of a JSON patch list, the other chart form:
// {"patches": [{"rgb": [r, g, b], "xyz": [X, Y, Z]}, ...]} with drive values
// in 0 ... 1; the places are the indices. Throws InputError.
std::shared_ptr<Readings> JsonChartReadings(const std::string& text);

// The checks on the white, black and primaries that every input form
// shares, each failure naming its place: what the profile's XYZ numbers
// and 'lumi' can hold, the white inside the spectral locus, the white
// inside the triangle of the primaries. Throws InputError.
void CheckColours(const Measurements& m);

// The largest value of an s15Fixed16Number (XYZ numbers, 'lumi', 'para'
// parameters).
constexpr double kMaxFixedNumber = 32767.0 + 65535.0 / 65536.0;

}  // namespace tesso::profiling
