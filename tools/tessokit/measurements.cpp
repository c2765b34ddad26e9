/*
 * Turns the text of a JSON measurement file into a Measurements value, or throws an InputError
 * that names the offending place. ParseMeasurements parses the text, wraps the result in a Node
 * and descends member by member; every Node carries its path, so a check at any depth can report
 * where it failed. ParseColour and ParseCurve convert the single parts and check each by itself.
 * Checks that compare parts, such as black against white or one table length against another,
 * follow once the parts involved are known to be valid. The first fault ends the parse, so a
 * caller never gets a half-filled result.
 */
#include "measurements.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <nlohmann/json.hpp>

namespace tool {
namespace {

using nlohmann::json;

// What a profile can hold: a one-entry 'curv' stores its gamma as u8Fixed8,
// a 'para' its parameters as s15Fixed16.
constexpr double kMaxGamma = 65535.0 / 256.0;
// An s15Fixed16 has a signed 16-bit whole part and 16 bits of fraction, so its range runs from
// -32768 to one step of 1/65536 below 32768.
constexpr double kMinFixed = -32768.0;
constexpr double kMaxFixed = 32767.0 + 65535.0 / 65536.0;

// Ten significant digits without trailing zeros, so that 0.5 reads "0.5" in a message and not
// "0.500000".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// A JSON value and the path that leads to it, for the error messages.
struct Node {
  // Refers into the parsed document and owns nothing, so a Node must not outlive it. A temporary
  // Node is fine: Member and At refer to the document's values, not to the Node they were called
  // on.
  const json& value;
  std::string path;

  [[noreturn]] void Fail(const std::string& what) const {
    throw InputError((path.empty() ? std::string("(top level)") : path) + ": " + what);
  }
  // Builds paths such as "trc.red"; At adds an index, as in "trc.red.table[3]". At the top level
  // there is no leading dot.
  std::string Child(const std::string& name) const { return path.empty() ? name : path + "." + name; }
  bool Has(const char* name) const { return value.contains(name); }
  // A missing member is reported under its own path, not its parent's. Callers run ExpectObject
  // first, so that a value of the wrong type is not described as a missing member.
  Node Member(const char* name) const {
    auto it = value.find(name);
    if (it == value.end()) throw InputError(Child(name) + ": missing");
    return {*it, Child(name)};
  }
  // Does not check the index; callers take it from a size they have already tested.
  Node At(std::size_t i) const { return {value[i], path + "[" + std::to_string(i) + "]"}; }

  // An object whose members are among the names given; members whose names
  // start with '_' are comments and ignored.
  void ExpectObject(std::initializer_list<const char*> names) const {
    // Tested before the loop because items() also walks arrays, with the indexes as keys, and the
    // message would then complain of an unknown member "0".
    if (!value.is_object()) Fail("must be an object, not " + Kind());
    for (const auto& [key, v] : value.items()) {
      if (!key.empty() && key[0] == '_') continue;
      bool known = false;
      for (const char* n : names) known = known || key == n;
      if (known) continue;
      std::string list;
      for (const char* n : names) list += std::string(list.empty() ? "" : ", ") + n;
      throw InputError(Child(key) + ": unknown member (expected " + list + ")");
    }
  }
  void ExpectArray() const {
    if (!value.is_array()) Fail("must be an array, not " + Kind());
  }
  double Number() const {
    // Integers count as numbers too, so 1 and 1.0 are read alike; a number inside quotes is a
    // string and fails.
    if (!value.is_number()) Fail("must be a number, not " + Kind());
    double v = value.get<double>();
    if (!std::isfinite(v)) Fail("must be a finite number");
    return v;
  }
  double Between(double lo, double hi) const {
    double v = Number();
    // Both limits are allowed values.
    if (!(v >= lo && v <= hi)) Fail(Num(v) + " is outside " + Num(lo) + " to " + Num(hi));
    return v;
  }
  std::string Kind() const {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    if (value.is_string()) return "a string";
    if (value.is_boolean()) return "a boolean";
    if (value.is_null()) return "null";
    return "a number";
  }
};

// {"X","Y","Z"} or the chromaticity form {"x","y","Y"}. A white or primary
// must have Y > 0; the black may be 0 (a display that emits no light at
// zero drive).
Xyz ParseColour(const Node& n, bool black) {
  n.ExpectObject({"X", "Y", "Z", "x", "y"});
  // The lower-case members decide the form. Y belongs to both, so it does not count here and is
  // read before the forms part ways.
  const bool chromaticity = n.Has("x") || n.Has("y");
  if (chromaticity && (n.Has("X") || n.Has("Z")))
    n.Fail("mixes the {X, Y, Z} and {x, y, Y} forms; give one of them");
  const Node lum = n.Member("Y");
  const double Y = lum.Number();
  if (black ? Y < 0.0 : Y <= 0.0) lum.Fail(black ? "must not be negative" : "must be above 0");
  Xyz c;
  c.Y = Y;
  if (chromaticity) {
    const double x = n.Member("x").Between(0.0, 1.0);
    const Node ny = n.Member("y");
    const double y = ny.Between(0.0, 1.0);
    // Between lets 0 through, but y is the divisor in the conversion below.
    if (y <= 0.0) ny.Fail("must be above 0");
    // Z is computed from 1 - x - y, so a sum above 1 would make it negative.
    if (x + y > 1.0) n.Fail("x + y is " + Num(x + y) + ", above 1");
    // With x = 0.25, y = 0.5 and Y = 100 this gives X = 50 and Z = 50.
    c.X = x * Y / y;
    c.Z = (1.0 - x - y) * Y / y;
  } else {
    for (const char* name : {"X", "Z"}) {
      const Node m = n.Member(name);
      const double v = m.Number();
      if (v < 0.0) m.Fail("must not be negative");
      (name[0] == 'X' ? c.X : c.Z) = v;
    }
  }
  return c;
}

// The parameters of each parametricCurveType function type.
constexpr std::size_t kParamCount[5] = {1, 3, 4, 5, 7};

Curve ParseCurve(const Node& n) {
  n.ExpectObject({"gamma", "table", "parametric"});
  // Counting the forms separates none from several, so that each gets its own message and the
  // branches below can rely on exactly one being there.
  const int forms = int(n.Has("gamma")) + int(n.Has("table")) + int(n.Has("parametric"));
  if (forms == 0) n.Fail("needs one of gamma, table or parametric");
  if (forms > 1) n.Fail("has more than one of gamma, table and parametric");
  Curve c;
  if (n.Has("gamma")) {
    const Node g = n.Member("gamma");
    c.kind = Curve::Kind::Gamma;
    c.gamma = g.Number();
    if (!(c.gamma > 0.0 && c.gamma <= kMaxGamma))
      g.Fail(Num(c.gamma) + " is outside what a profile holds (above 0, at most " + Num(kMaxGamma) + ")");
  } else if (n.Has("table")) {
    const Node t = n.Member("table");
    t.ExpectArray();
    const std::size_t count = t.value.size();
    if (count != 256 && count != 1024) t.Fail(std::to_string(count) + " entries, expected 256 or 1024");
    c.kind = Curve::Kind::Table;
    c.table.reserve(count);
    for (std::size_t i = 0; i < count; ++i) c.table.push_back(t.At(i).Between(0.0, 1.0));
  } else {
    const Node p = n.Member("parametric");
    p.ExpectObject({"type", "params"});
    const Node type = p.Member("type");
    // The type test comes first, so get is called only on an integer; 2.0 is a floating-point
    // value in JSON terms and is refused. The range 0 to 4 also keeps the index into kParamCount
    // valid.
    if (!type.value.is_number_integer() || type.value.get<long long>() < 0 || type.value.get<long long>() > 4)
      type.Fail("must be an integer 0 to 4");
    c.kind = Curve::Kind::Parametric;
    c.functionType = int(type.value.get<long long>());
    const Node params = p.Member("params");
    params.ExpectArray();
    const std::size_t want = kParamCount[c.functionType];
    if (params.value.size() != want)
      params.Fail(std::to_string(params.value.size()) + " values, function type " + std::to_string(c.functionType) +
                  " takes " + std::to_string(want));
    // Only the values the type takes are filled in. Type 3 sets five of the seven, and the last
    // two stay at 0.0.
    for (std::size_t i = 0; i < want; ++i) c.params[i] = params.At(i).Between(kMinFixed, kMaxFixed);
  }
  return c;
}

// The signed area spanned by three chromaticities: 0 when they lie on one
// line, so that no mix of the primaries reaches every colour between them.
double ChromaticityArea(const Xyz& a, const Xyz& b, const Xyz& c) {
  // The sum cannot be 0 for the primaries passed in, since ParseColour demands Y above 0 and gives
  // no negative X or Z.
  auto xy = [](const Xyz& v) {
    const double s = v.X + v.Y + v.Z;
    return std::array<double, 2>{v.X / s, v.Y / s};
  };
  const auto p = xy(a), q = xy(b), r = xy(c);
  // Half the cross product of two sides. For (0.64, 0.33), (0.30, 0.60) and (0.15, 0.06) it is 0.5
  // * (0.0918 + 0.1323) = 0.11205. The sign depends on the order of the points.
  return 0.5 * ((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]));
}

}  // namespace

std::size_t Measurements::TableLength() const {
  // The first table found speaks for all, because ParseMeasurements refuses a file whose tables
  // differ in length.
  for (const Curve& c : curves)
    if (c.kind == Curve::Kind::Table) return c.table.size();
  return 0;
}

Measurements ParseMeasurements(const std::string& text) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {  // a syntax error, or a number out of range
    std::string what = e.what();
    // The library's messages open with a tag in square brackets, such as
    // "[json.exception.parse_error.101] ". It is cut off only when the text really starts that
    // way.
    const auto end = what.find("] ");
    if (what.rfind("[json.exception", 0) == 0 && end != std::string::npos) what.erase(0, end + 2);
    for (char& c : what)  // the bytes quoted from the file, kept printable
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    throw InputError("not valid JSON: " + what);
  }
  const Node root{doc, ""};
  root.ExpectObject({"whiteLuminance", "white", "black", "red", "green", "blue", "trc", "calibration"});

  Measurements m;
  if (root.Has("whiteLuminance")) {
    const Node lum = root.Member("whiteLuminance");
    // An absent member leaves 0.0, which means "not given"; a 0 in the file is therefore an error
    // and cannot be mistaken for that.
    m.whiteLuminance = lum.Number();
    if (m.whiteLuminance <= 0.0) lum.Fail("must be above 0 (leave it out when the luminance is not known)");
  }
  m.white = ParseColour(root.Member("white"), false);
  m.black = ParseColour(root.Member("black"), true);
  m.red = ParseColour(root.Member("red"), false);
  m.green = ParseColour(root.Member("green"), false);
  m.blue = ParseColour(root.Member("blue"), false);
  // Equal values fail too. The Member calls cannot throw "missing" here, since ParseColour has
  // already read both; they only rebuild the path "black.Y" for the message.
  if (m.black.Y >= m.white.Y)
    root.Member("black").Member("Y").Fail(Num(m.black.Y) + " is not below white.Y (" + Num(m.white.Y) + ")");
  // The absolute value is taken because the primaries may run round the diagram in either
  // direction. The small limit also catches points that miss a common line only by rounding.
  if (std::fabs(ChromaticityArea(m.red, m.green, m.blue)) < 1e-6)
    throw InputError("red, green, blue: the primaries lie on one line of the chromaticity diagram");

  const Node trc = root.Member("trc");
  trc.ExpectObject({"red", "green", "blue"});
  const char* const channels[3] = {"red", "green", "blue"};
  // The order of channels fixes the meaning of the indexes in m.curves: 0 is red, 1 green, 2 blue.
  // All three are required, as Member throws for an absent one.
  for (int i = 0; i < 3; ++i) m.curves[i] = ParseCurve(trc.Member(channels[i]));

  // One table length per file: the profile is written in one table form.
  int first = -1;
  // Each table is compared with the first one found, and other kinds of curve are passed over.
  // With 256 entries in red, a gamma in green and 1024 entries in blue, the error is reported at
  // trc.blue.table.
  for (int i = 0; i < 3; ++i) {
    if (m.curves[i].kind != Curve::Kind::Table) continue;
    if (first < 0) {
      first = i;
    } else if (m.curves[i].table.size() != m.curves[first].table.size()) {
      trc.Member(channels[i]).Member("table").Fail(
          std::to_string(m.curves[i].table.size()) + " entries, but trc." + channels[first] + ".table has " +
          std::to_string(m.curves[first].table.size()) + " (all tables of a file need one length)");
    }
  }
  return m;
}

}  // namespace tool
