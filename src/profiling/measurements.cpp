#include "profiling/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

namespace tesso::profiling {
namespace {

using nlohmann::json;

// What a profile can hold: a one-entry 'curv' stores its gamma as u8Fixed8,
// a 'para' its parameters as s15Fixed16.
constexpr double kMaxGamma = 65535.0 / 256.0;
constexpr double kMinFixed = -32768.0;
constexpr double kMaxFixed = 32767.0 + 65535.0 / 65536.0;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// A JSON value and the path that leads to it, for the error messages.
struct Node {
  const json& value;
  std::string path;

  [[noreturn]] void Fail(const std::string& what) const {
    throw InputError((path.empty() ? std::string("(top level)") : path) + ": " + what);
  }
  std::string Child(const std::string& name) const { return path.empty() ? name : path + "." + name; }
  bool Has(const char* name) const { return value.contains(name); }
  Node Member(const char* name) const {
    auto it = value.find(name);
    if (it == value.end()) throw InputError(Child(name) + ": missing");
    return {*it, Child(name)};
  }
  Node At(std::size_t i) const { return {value[i], path + "[" + std::to_string(i) + "]"}; }

  // An object whose members are among the names given; members whose names
  // start with '_' are comments and ignored.
  void ExpectObject(std::initializer_list<const char*> names) const {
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
    if (!value.is_number()) Fail("must be a number, not " + Kind());
    double v = value.get<double>();
    if (!std::isfinite(v)) Fail("must be a finite number");
    return v;
  }
  double Between(double lo, double hi) const {
    double v = Number();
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
  const bool chromaticity = n.Has("x") || n.Has("y");
  if (chromaticity && (n.Has("X") || n.Has("Z"))) n.Fail("mixes the {X, Y, Z} and {x, y, Y} forms; give one of them");
  const Node lum = n.Member("Y");
  const double Y = lum.Number();
  if (black ? Y < 0.0 : Y <= 0.0) lum.Fail(black ? "must not be negative" : "must be above 0");
  Xyz c;
  c.Y = Y;
  if (chromaticity) {
    const double x = n.Member("x").Between(0.0, 1.0);
    const Node ny = n.Member("y");
    const double y = ny.Between(0.0, 1.0);
    if (y <= 0.0) ny.Fail("must be above 0");
    if (x + y > 1.0) n.Fail("x + y is " + Num(x + y) + ", above 1");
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

// The ICC parametricCurveType function of the type: its value at x from
// the threshold on (above), and below it (below).
struct Parametric {
  int type;
  const std::array<double, 7>& p;

  // Where the function changes from its lower to its upper part (types 1
  // to 4); no threshold for type 0.
  double Threshold() const {
    if (type == 1 || type == 2) return -p[2] / p[1];
    if (type == 3 || type == 4) return p[4];
    return -INFINITY;
  }
  double Above(double x) const {
    const double g = p[0], a = p[1], b = p[2], c = p[3], e = p[5];
    switch (type) {
      case 0: return std::pow(x, g);
      case 1: return std::pow(a * x + b, g);
      case 2: return std::pow(a * x + b, g) + c;
      case 3: return std::pow(a * x + b, g);
      default: return std::pow(a * x + b, g) + e;
    }
  }
  double Below(double x) const {
    const double c = p[3], f = p[6];
    switch (type) {
      case 1: return 0.0;
      case 2: return c;
      case 3: return c * x;
      default: return c * x + f;
    }
  }
  double At(double x) const { return x >= Threshold() ? Above(x) : Below(x); }
};

// Inputs at which a parametric curve is checked, besides its threshold.
constexpr int kParametricSamples = 4096;

// A parametric curve a profile can use: an exponent above 0 (as a gamma),
// a rising power part for types 1 and 2, and over 0 ... 1 finite, never
// falling (its threshold included), ending between 0 and 1 at x = 1.
void CheckParametric(const Node& curve, const Node& params, const Curve& c) {
  const Parametric f{c.functionType, c.params};
  if (!(c.params[0] > 0.0))
    params.At(0).Fail("the exponent g is " + Num(c.params[0]) + "; it must be above 0, as a gamma");
  if ((c.functionType == 1 || c.functionType == 2) && c.params[1] == 0.0)
    params.At(1).Fail("a is 0, so the curve never rises");
  const double t = f.Threshold();
  std::vector<double> xs;
  xs.reserve(kParametricSamples + 2);
  for (int i = 0; i <= kParametricSamples; ++i) xs.push_back(double(i) / kParametricSamples);
  if (t > 0.0 && t < 1.0) xs.insert(std::upper_bound(xs.begin(), xs.end(), t), t);
  double last = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double x = xs[i], y = f.At(x);
    if (!std::isfinite(y)) curve.Fail("has no finite value at x = " + Num(x));
    // Just below the threshold the curve has its lower part's value.
    const double before = x == t && i ? f.Below(t) : last;
    if (i && y < before)
      curve.Fail("falls from " + Num(before) + " to " + Num(y) + " at x = " + Num(x) + "; a tone curve does not fall");
    last = y;
  }
  if (!(last >= 0.0 && last <= 1.0))
    curve.Fail("ends at " + Num(last) + " at x = 1; a tone curve ends between 0 and 1");
  if (!(last > 0.0)) curve.Fail("ends at 0 at x = 1; a tone curve rises above 0");
}

Curve ParseCurve(const Node& n) {
  n.ExpectObject({"gamma", "table", "parametric"});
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
    for (std::size_t i = 0; i < count; ++i) {
      const double v = t.At(i).Between(0.0, 1.0);
      if (i && v < c.table.back())
        t.At(i).Fail(Num(v) + " is below the entry before it (" + Num(c.table.back()) +
                     "); a tone curve does not fall");
      c.table.push_back(v);
    }
    if (c.table.back() <= 0.0) t.Fail("every entry is 0; a tone curve rises above 0");
  } else {
    const Node p = n.Member("parametric");
    p.ExpectObject({"type", "params"});
    const Node type = p.Member("type");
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
    for (std::size_t i = 0; i < want; ++i) c.params[i] = params.At(i).Between(kMinFixed, kMaxFixed);
    CheckParametric(p, params, c);
  }
  return c;
}

// A parse callback that refuses a document nested deeper than
// kMaxJsonDepth (before it costs memory) and an object that gives one
// member twice, naming the place.
class GuardedParse {
 public:
  bool operator()(int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (frames_->size() >= std::size_t(kMaxJsonDepth))
          throw InputError(Path(4) + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        frames_->push_back({event == json::parse_event_t::array_start, 0, {}, {}});
        break;
      case json::parse_event_t::key: {
        Frame& f = frames_->back();
        f.key = parsed.get<std::string>();
        if (!f.keys.insert(f.key).second) throw InputError(Path() + ": given twice");
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames_->pop_back();
        Next();
        break;
      case json::parse_event_t::value: Next(); break;
    }
    return true;
  }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::string key;
    std::set<std::string> keys;
  };
  void Next() {
    if (!frames_->empty() && frames_->back().array) ++frames_->back().index;
  }
  // The path to the value being read, as the messages name it; of a deep
  // one the first levels only.
  std::string Path(std::size_t levels = SIZE_MAX) const {
    std::string path;
    for (const Frame& f : *frames_) {
      if (levels-- == 0) return path + "...";
      if (f.array)
        path += "[" + std::to_string(f.index) + "]";
      else if (!f.key.empty() || &f != &frames_->front())
        path += (path.empty() ? "" : ".") + f.key;
    }
    return path.empty() ? "(top level)" : path;
  }
  // Shared: the parser keeps its own copy of the callback.
  std::shared_ptr<std::vector<Frame>> frames_ = std::make_shared<std::vector<Frame>>();
};

// The CIE 1931 spectral locus (2° observer): x, y of monochromatic light
// from 380 to 700 nm; the line from its last point back to its first (the
// purples) closes it.
constexpr double kSpectralLocus[][2] = {
    {0.1741, 0.0050}, {0.1738, 0.0049}, {0.1733, 0.0048}, {0.1726, 0.0048}, {0.1714, 0.0051},  // 380-420
    {0.1689, 0.0069}, {0.1644, 0.0109}, {0.1566, 0.0177}, {0.1440, 0.0297}, {0.1241, 0.0578},  // 430-470
    {0.1096, 0.0868}, {0.0913, 0.1327}, {0.0687, 0.2007}, {0.0454, 0.2950}, {0.0235, 0.4127},  // 475-495
    {0.0082, 0.5384}, {0.0039, 0.6548}, {0.0139, 0.7502}, {0.0389, 0.8120}, {0.0743, 0.8338},  // 500-520
    {0.1142, 0.8262}, {0.1547, 0.8059}, {0.1929, 0.7816}, {0.2296, 0.7543}, {0.2658, 0.7243},  // 525-545
    {0.3016, 0.6923}, {0.3373, 0.6589}, {0.3731, 0.6245}, {0.4087, 0.5896}, {0.4441, 0.5547},  // 550-570
    {0.4788, 0.5202}, {0.5125, 0.4866}, {0.5448, 0.4544}, {0.5752, 0.4242}, {0.6029, 0.3965},  // 575-595
    {0.6270, 0.3725}, {0.6658, 0.3340}, {0.6915, 0.3083}, {0.7079, 0.2920}, {0.7190, 0.2809},  // 600-640
    {0.7260, 0.2740}, {0.7300, 0.2700}, {0.7334, 0.2666}, {0.7347, 0.2653},                    // 650-700
};

using Xy = std::array<double, 2>;

Xy Chromaticity(const Xyz& v) {
  const double s = v.X + v.Y + v.Z;
  return {v.X / s, v.Y / s};
}

// Which side of the line from a to b the point p lies on: > 0 left.
double Side(const Xy& a, const Xy& b, const Xy& p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

bool InsideSpectralLocus(const Xy& p) {
  // Crossings of a ray towards +x (the locus is one closed polygon).
  bool inside = false;
  const std::size_t n = std::size(kSpectralLocus);
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double* a = kSpectralLocus[i];
    const double* b = kSpectralLocus[j];
    if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
  }
  return inside;
}

std::string XyText(const Xy& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "x %.4f, y %.4f", p[0], p[1]);
  return buf;
}

// The signed area spanned by three chromaticities: 0 when they lie on one
// line, so that no mix of the primaries reaches every colour between them.
double ChromaticityArea(const Xyz& a, const Xyz& b, const Xyz& c) {
  auto xy = [](const Xyz& v) {
    const double s = v.X + v.Y + v.Z;
    return std::array<double, 2>{v.X / s, v.Y / s};
  };
  const auto p = xy(a), q = xy(b), r = xy(c);
  return 0.5 * ((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]));
}

}  // namespace

void CheckColours(const Measurements& m) {
  const Places& at = m.places;
  if (m.whiteLuminance > kMaxFixedNumber)
    throw InputError(at.whiteLuminance + ": " + Num(m.whiteLuminance) +
                     " cd/m² is more than a profile's 'lumi' holds (" + Num(kMaxFixedNumber) + ")");
  const Xyz* colours[5] = {&m.white, &m.black, &m.red, &m.green, &m.blue};
  const std::string* places[5] = {&at.white, &at.black, &at.primaries[0], &at.primaries[1], &at.primaries[2]};
  for (int i = 0; i < 5; ++i) {
    const double v[3] = {colours[i]->X, colours[i]->Y, colours[i]->Z};
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(v[k]) <= kMaxFixedNumber))
        throw InputError(*places[i] + ": " + "XYZ"[k] + " is " + Num(v[k]) +
                         ", more than a profile's XYZ numbers hold (" + Num(kMaxFixedNumber) + ")");
  }
  const Xy w = Chromaticity(m.white);
  if (!InsideSpectralLocus(w))
    throw InputError(at.white + ": " + XyText(w) + " lies outside the spectral locus; no light has that colour");
  const Xy r = Chromaticity(m.red), g = Chromaticity(m.green), b = Chromaticity(m.blue);
  const double s1 = Side(r, g, w), s2 = Side(g, b, w), s3 = Side(b, r, w);
  if (!((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0)))
    throw InputError(at.white + ": " + XyText(w) + " lies outside the triangle of the primaries (" + at.primaries[0] +
                     " " + XyText(r) + "; " + at.primaries[1] + " " + XyText(g) + "; " + at.primaries[2] + " " +
                     XyText(b) + "), which no mix of them reaches");
}

std::size_t Measurements::TableLength() const {
  for (const Curve& c : curves)
    if (c.kind == Curve::Kind::Table) return c.table.size();
  return 0;
}

json ReadJsonDocument(const std::string& text) {
  try {
    return json::parse(text, GuardedParse());
  } catch (const json::exception& e) {  // a syntax error, or a number out of range
    std::string what = e.what();
    const auto end = what.find("] ");
    if (what.rfind("[json.exception", 0) == 0 && end != std::string::npos) what.erase(0, end + 2);
    for (char& c : what)  // the bytes quoted from the file, kept printable
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    throw InputError("not valid JSON: " + what);
  }
}

Measurements ParseMeasurements(const std::string& text) { return MeasurementsFromJson(ReadJsonDocument(text)); }

std::shared_ptr<Readings> JsonChartReadings(const std::string& text) {
  const json doc = ReadJsonDocument(text);
  if (!doc.is_object() || !doc.contains("patches") || !doc["patches"].is_array())
    throw InputError("patches: missing (a JSON chart is {\"patches\": [{\"rgb\": [...], \"xyz\": [...]}, ...]})");
  auto r = std::make_shared<Readings>();
  std::vector<Patch>& out = r->patches;
  const json& list = doc["patches"];
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = "patches[" + std::to_string(i) + "]";
    const json& p = list[i];
    Patch c;
    c.place = uint32_t(i);
    for (const char* key : {"rgb", "xyz"}) {
      if (!p.is_object() || !p.contains(key) || !p[key].is_array() || p[key].size() != 3)
        throw InputError(at + "." + key + ": three numbers needed");
      for (std::size_t k = 0; k < 3; ++k) {
        const json& v = p[key][k];
        if (!v.is_number() || !std::isfinite(v.get<double>()))
          throw InputError(at + "." + key + "[" + std::to_string(k) + "]: not a number");
        (key[0] == 'r' ? c.rgb : c.xyz)[k] = v.get<double>();
      }
    }
    for (double v : c.rgb)
      if (!(v >= 0.0 && v <= 1.0)) throw InputError(at + ".rgb: drive values are 0 to 1");
    out.push_back(c);
  }
  return r;
}

Measurements MeasurementsFromJson(const json& doc) {
  const Node root{doc, ""};
  root.ExpectObject({"whiteLuminance", "white", "black", "red", "green", "blue", "trc", "calibration"});

  Measurements m;
  if (root.Has("whiteLuminance")) {
    const Node lum = root.Member("whiteLuminance");
    m.whiteLuminance = lum.Number();
    if (m.whiteLuminance <= 0.0) lum.Fail("must be above 0 (leave it out when the luminance is not known)");
  }

  m.white = ParseColour(root.Member("white"), false);
  m.black = ParseColour(root.Member("black"), true);
  m.red = ParseColour(root.Member("red"), false);
  m.green = ParseColour(root.Member("green"), false);
  m.blue = ParseColour(root.Member("blue"), false);
  if (m.black.Y >= m.white.Y)
    root.Member("black").Member("Y").Fail(Num(m.black.Y) + " is not below white.Y (" + Num(m.white.Y) + ")");
  if (std::fabs(ChromaticityArea(m.red, m.green, m.blue)) < 1e-6)
    throw InputError("red, green, blue: the primaries lie on one line of the chromaticity diagram");
  CheckColours(m);

  const Node trc = root.Member("trc");
  trc.ExpectObject({"red", "green", "blue"});
  const char* const channels[3] = {"red", "green", "blue"};
  for (int i = 0; i < 3; ++i) m.curves[i] = ParseCurve(trc.Member(channels[i]));

  // One table length per file: the profile is written in one table form.
  int first = -1;
  for (int i = 0; i < 3; ++i) {
    if (m.curves[i].kind != Curve::Kind::Table) continue;
    if (first < 0) {
      first = i;
    } else if (m.curves[i].table.size() != m.curves[first].table.size()) {
      trc.Member(channels[i])
          .Member("table")
          .Fail(std::to_string(m.curves[i].table.size()) + " entries, but trc." + channels[first] + ".table has " +
                std::to_string(m.curves[first].table.size()) + " (all tables of a file need one length)");
    }
  }
  return m;
}

}  // namespace tesso::profiling
