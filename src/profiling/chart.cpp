#include "profiling/chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "profiling/calibration.h"
#include "profiling/fit.h"

namespace tesso::profiling {
namespace {

using Vec3 = std::array<double, 3>;

// Two drive values (0 ... 100) closer than this are one level; in the
// readings' 0 ... 1, the hundredth of it.
constexpr double kDriveTolerance = 1e-4;
constexpr double kLevelTolerance = kDriveTolerance / 100.0;

const char* const kChannel[3] = {"red", "green", "blue"};
const char* const kDriveField[3] = {"RGB_R", "RGB_G", "RGB_B"};
const char* const kXyzField[3] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string Line(std::size_t line) { return "line " + std::to_string(line); }

[[noreturn]] void Fail(const std::string& what) { throw InputError(what); }

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Near(double v, double target) { return std::fabs(v - target) <= kDriveTolerance; }
bool NearLevel(double v, double target) { return std::fabs(v - target) <= kLevelTolerance; }

// A patch's place for messages: its line in CGATS text, else its index.
std::string Place(bool cgats, std::size_t place) { return (cgats ? "line " : "patch ") + std::to_string(place); }

// The average of a set of patches, and the place of the first.
struct Average {
  Vec3 sum{};
  std::size_t count = 0, line = 0;

  void Add(const Vec3& xyz, std::size_t place) {
    for (int i = 0; i < 3; ++i) sum[i] += xyz[i];
    if (count++ == 0) line = place;
  }
  Vec3 Value() const { return {sum[0] / double(count), sum[1] / double(count), sum[2] / double(count)}; }
};

// What a CGATS file of ArgyllCMS's that holds no measurements is, by the
// identifier of its table; "" for measurements and for identifiers not
// known here.
std::string NotMeasurements(const std::string& type) {
  if (type == "CTI1") return "a chart to be measured (as ArgyllCMS's targen writes it)";
  if (type == "CTI2") return "a chart laid out for an instrument (as ArgyllCMS's printtarg writes it)";
  if (type == "CAL") return "calibration curves";
  return "";
}

// The first table with drive values and XYZ, as patches: drive values in
// 0 ... 1 (clamped: a .ti3's may stray past 0 ... 100 by the tolerance),
// XYZ as measured, the lines, and the ids of SAMPLE_ID (or SAMPLE_LOC).
std::vector<Patch> ReadPatches(const CgatsFile& file, const CgatsTable*& table, Vec3& white) {
  table = nullptr;
  long columns[6] = {};
  for (const CgatsTable& t : file.tables) {
    bool all = true;
    for (int i = 0; i < 3; ++i) {
      columns[i] = t.Field(kDriveField[i]);
      columns[3 + i] = t.Field(kXyzField[i]);
      all = all && columns[i] >= 0 && columns[3 + i] >= 0;
    }
    if (all) {
      table = &t;
      break;
    }
  }
  if (!table) {
    const std::string type = file.tables.empty() ? std::string() : file.tables.front().type;
    const std::string what = NotMeasurements(type);
    Fail(
        "no table with the fields RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z (as a .ti3 from ArgyllCMS's "
        "dispread has)" +
        (what.empty() ? std::string() : ": this file (" + type + ") holds " + what + ", not measurements"));
  }
  // A chart's XYZ are the colours its maker expects, not readings.
  if (table->type == "CTI1" || table->type == "CTI2")
    Fail(Line(table->line) + ": a " + table->type + " file is " + NotMeasurements(table->type) +
         ", not measurements: its XYZ are only expected colours; give the .ti3 of its measurement (as "
         "ArgyllCMS's dispread writes it)");

  long idColumn = table->Field("SAMPLE_ID");
  const char* idField = "SAMPLE_ID";
  if (idColumn < 0) {
    idColumn = table->Field("SAMPLE_LOC");
    idField = "SAMPLE_LOC";
  }
  std::vector<Patch> patches;
  patches.reserve(table->SetCount());
  Average whites;
  for (std::size_t s = 0; s < table->SetCount(); ++s) {
    Patch p;
    const std::size_t line = table->setLines[s];
    p.place = uint32_t(line);
    int fulls = 0;
    for (int i = 0; i < 3; ++i) {
      const double v = CgatsNumber(table->Cell(s, std::size_t(columns[i])), kDriveField[i], line);
      if (!(v >= -kDriveTolerance && v <= 100.0 + kDriveTolerance))
        Fail(Line(line) + ": " + kDriveField[i] + " is " + Num(v) +
             ", outside 0 to 100 (a .ti3 gives drive values in percent)");
      p.rgb[i] = std::clamp(v / 100.0, 0.0, 1.0);
      fulls += Near(v, 100.0);
      p.xyz[i] = CgatsNumber(table->Cell(s, std::size_t(columns[3 + i])), kXyzField[i], line);
    }
    if (fulls == 3) whites.Add(p.xyz, line);
    if (idColumn >= 0) {
      p.id = std::string(table->Cell(s, std::size_t(idColumn)));
      if (!IsUtf8(p.id)) Fail(Line(line) + ": " + idField + " is not valid UTF-8 text");
    }
    patches.push_back(std::move(p));
  }
  white = whites.count ? whites.Value() : Vec3{};
  return patches;
}

Xyz ToXyz(const Vec3& v) {
  Xyz c;
  c.X = v[0];
  c.Y = v[1];
  c.Z = v[2];
  return c;
}

// The white's luminance the table gives; throws InputError.
double WhiteLuminance(const CgatsTable& table, const Vec3& white) {
  if (const CgatsKeyword* k = table.Keyword("LUMINANCE_XYZ_CDM2")) {
    double v[3];
    const char* p = k->value.data();
    const char* last = p + k->value.size();
    for (double& x : v) {
      while (p != last && (*p == ' ' || *p == '\t')) ++p;
      const auto [end, ec] = std::from_chars(p, last, x);
      if (ec != std::errc() || !std::isfinite(x))
        Fail(Line(k->line) + ": LUMINANCE_XYZ_CDM2 needs three numbers X Y Z, not \"" + k->value + "\"");
      p = end;
    }
    while (p != last && (*p == ' ' || *p == '\t')) ++p;
    if (p != last) Fail(Line(k->line) + ": LUMINANCE_XYZ_CDM2 needs three numbers X Y Z, not \"" + k->value + "\"");
    if (!(v[1] > 0.0)) Fail(Line(k->line) + ": LUMINANCE_XYZ_CDM2 gives Y = " + Num(v[1]) + "; it must be above 0");
    return v[1];
  }
  // Not normalised: the XYZ are absolute, and so is the white's Y.
  const CgatsKeyword* normalised = table.Keyword("NORMALIZED_TO_Y_100");
  if (normalised && normalised->value == "NO") return white[1];
  return 0.0;
}

// How far two white patches may lie apart before the average of them is
// worth a warning: in Y, as a fraction of the larger, and in x or y.
// Smallest xy-triangle area of fitted primaries that makes a display.
constexpr double kMinPrimariesArea = 0.01;
constexpr double kWhiteSpreadY = 0.05;
constexpr double kWhiteSpreadXy = 0.01;

// A warning when the white patches disagree by more than measurement
// noise, naming the first and the one farthest from it; empty otherwise.
std::string WhiteSpread(const std::vector<const Patch*>& whites, bool cgats) {
  const auto Line = [cgats](std::size_t place) { return Place(cgats, place); };
  const auto xy = [](const Vec3& v) {
    const double s = v[0] + v[1] + v[2];
    return std::array<double, 2>{s > 0.0 ? v[0] / s : 0.0, s > 0.0 ? v[1] / s : 0.0};
  };
  const Patch& first = *whites.front();
  const auto a = xy(first.xyz);
  const Patch* worst = nullptr;
  double worstSpread = 1.0;  // in units of the tolerances
  for (const Patch* p : whites) {
    const auto b = xy(p->xyz);
    const double top = std::max(std::fabs(first.xyz[1]), std::fabs(p->xyz[1]));
    const double spread = std::max({top > 0.0 ? std::fabs(first.xyz[1] - p->xyz[1]) / top / kWhiteSpreadY : 0.0,
                                    std::fabs(a[0] - b[0]) / kWhiteSpreadXy, std::fabs(a[1] - b[1]) / kWhiteSpreadXy});
    if (spread > worstSpread) {
      worstSpread = spread;
      worst = p;
    }
  }
  if (!worst) return {};
  const auto b = xy(worst->xyz);
  return "the white patches of " + Line(first.place) + " and " + Line(worst->place) + " differ (Y " +
         Num(first.xyz[1]) + " and " + Num(worst->xyz[1]) + ", x " + Num(a[0]) + " and " + Num(b[0]) + ", y " +
         Num(a[1]) + " and " + Num(b[1]) + "); their average is used";
}

}  // namespace

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The continuation bytes a lead byte takes, and the range of the first
    // of them (narrower after E0, ED, F0 and F4).
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

double CgatsNumber(std::string_view text, const char* field, std::size_t line) {
  double v = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no '+'
  const auto [end, ec] = std::from_chars(first, last, v);
  if (text.empty() || ec != std::errc() || end != last || !std::isfinite(v))
    Fail(Line(line) + ": " + field + " is \"" + std::string(text) + "\", not a number");
  return v;
}

std::shared_ptr<Readings> ReadingsFromCgats(const CgatsFile& file) {
  const CgatsTable* table = nullptr;
  auto r = std::make_shared<Readings>();
  Vec3 white{};
  r->patches = ReadPatches(file, table, white);
  r->cgats = true;
  if (const CgatsKeyword* k = table->Keyword("DEVICE_CLASS"); k && k->value != "DISPLAY")
    r->deviceFault =
        Line(k->line) + ": DEVICE_CLASS is " + k->value + "; a display profile is made from display measurements";
  try {
    r->whiteLuminance = WhiteLuminance(*table, white);
  } catch (const InputError& e) {
    r->luminanceFault = e.what();
  }
  if (const CgatsKeyword* k = table->Keyword("LUMINANCE_XYZ_CDM2"))
    r->luminancePlace = Line(k->line) + ": LUMINANCE_XYZ_CDM2";
  try {
    r->calibration = CalibrationFromCgats(file);
  } catch (const InputError& e) {
    r->calibrationFault = e.what();
  }
  return r;
}

Measurements MeasurementsFromReadings(const Readings& readings, std::size_t tableSize, bool withBlack,
                                      FittedDisplay* fitted) {
  if (tableSize != 256 && tableSize != 1024) Fail("a table size of " + std::to_string(tableSize) + " (256 or 1024)");
  if (!readings.deviceFault.empty()) Fail(readings.deviceFault);
  const std::vector<Patch>& patches = readings.patches;
  const bool cgats = readings.cgats;
  const auto Line = [cgats](std::size_t place) { return Place(cgats, place); };

  // The white and the black are named; every patch, they too, is fitted.
  Average white, black;
  std::vector<const Patch*> whites;
  std::vector<FitPatch> fit;
  fit.reserve(patches.size());
  for (const Patch& p : patches) {
    int zeros = 0, fulls = 0;
    for (double v : p.rgb) {
      zeros += NearLevel(v, 0.0);
      fulls += NearLevel(v, 1.0);
    }
    if (fulls == 3) {
      white.Add(p.xyz, p.place);
      whites.push_back(&p);
    }
    if (zeros == 3) black.Add(p.xyz, p.place);
    fit.push_back({p.rgb, p.xyz});
  }
  if (!white.count) Fail("no white patch (RGB_R, RGB_G, RGB_B 100 100 100)");
  if (!black.count) Fail("no black patch (RGB_R, RGB_G, RGB_B 0 0 0)");
  const Vec3 W = white.Value();
  Vec3 K = black.Value();
  for (double& v : K) v = std::max(v, 0.0);  // no display emits less than no light
  if (!(W[1] > 0.0)) Fail("the white (" + Line(white.line) + " and alike) has Y = " + Num(W[1]) + ", not above 0");
  if (!(K[1] < W[1]))
    Fail("the black (" + Line(black.line) + ") is not darker than the white (" + Line(white.line) + ")");

  FitResult r;
  switch (FitDisplay(fit, K, withBlack, tableSize, r)) {
    case FitProblem::None: break;
    case FitProblem::TooFewPatches:
      Fail("too few patches: " + std::to_string(patches.size()) + "; the display model needs at least " +
           std::to_string(kFitMinPatches) + " (a white, a black and others, e.g. targen -d3 -f 25)");
    case FitProblem::ChannelsNotSeparated:
      Fail(
          "the patches do not tell the three channels apart (the chart needs patches with the channels at "
          "different levels, as targen -d3 makes)");
    case FitProblem::NoFit: Fail("no display model fits the patches");
  }

  // Each channel must add light, and the three in different colours.
  const Vec3 fittedWhite = r.white;
  if (!(fittedWhite[0] > 0.0 && fittedWhite[1] > 0.0 && fittedWhite[2] > 0.0))
    Fail("no display model fits the patches: its white comes out as " + Num(fittedWhite[0]) + " " +
         Num(fittedWhite[1]) + " " + Num(fittedWhite[2]) + " (is a channel dead?)");
  Vec3 u[3];
  for (int c = 0; c < 3; ++c) {
    const Vec3& P = r.primary[c];
    const double len = std::sqrt(Dot(P, P));
    if (!(len > 0.02 * fittedWhite[1]))
      Fail(std::string("no display model fits the patches: the ") + kChannel[c] +
           " channel adds no light (the patches with " + kDriveField[c] + " up are no brighter than those without)");
    u[c] = {P[0] / len, P[1] / len, P[2] / len};
  }
  const double det = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                     u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                     u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
  if (std::fabs(det) < 1e-3) Fail("the three channels' colours lie on one line of the chromaticity diagram");
  // A display whose primaries span almost no gamut (a channel that is a mix
  // of the other two) gives a matrix that cannot be inverted in any useful
  // way; the smallest gamut of real displays is ten times this.
  double xy[3][2];
  for (int c = 0; c < 3; ++c) {
    const Vec3& P = r.primary[c];
    const double sum = P[0] + P[1] + P[2];
    xy[c][0] = P[0] / sum;
    xy[c][1] = P[1] / sum;
  }
  const double area =
      0.5 * std::fabs((xy[1][0] - xy[0][0]) * (xy[2][1] - xy[0][1]) - (xy[2][0] - xy[0][0]) * (xy[1][1] - xy[0][1]));
  if (!(area >= kMinPrimariesArea))
    Fail("the three channels' colours span almost no gamut: their xy triangle has an area of " + Num(area) +
         " (sRGB's is 0.112; is one channel a mix of the other two?)");

  if (fitted) *fitted = {r, K, W};
  Measurements m;
  m.white = ToXyz(r.white);
  m.black = ToXyz(r.black);
  m.red = ToXyz(r.primary[0]);
  m.green = ToXyz(r.primary[1]);
  m.blue = ToXyz(r.primary[2]);
  if (!readings.luminanceFault.empty()) Fail(readings.luminanceFault);
  m.whiteLuminance = readings.whiteLuminance;
  m.places.white = "the fitted white (of " + Line(white.line) + (white.count > 1 ? " and alike)" : ")");
  m.places.black = "the black (" + Line(black.line) + ")";
  for (int c = 0; c < 3; ++c) m.places.primaries[c] = std::string("the fitted ") + kChannel[c] + " primary";
  if (!readings.luminancePlace.empty())
    m.places.whiteLuminance = readings.luminancePlace;
  else
    m.places.whiteLuminance = "the white's Y (" + Line(white.line) + ")";
  if (std::string spread = WhiteSpread(whites, cgats); !spread.empty()) m.warnings.push_back(spread);
  for (int c = 0; c < 3; ++c) {
    m.curves[c].kind = Curve::Kind::Table;
    m.curves[c].table = std::move(r.table[c]);
  }
  return m;
}

Measurements ReadTi3(std::string_view text, std::size_t tableSize, bool withBlack) {
  CgatsFile file;
  try {
    file = ParseCgats(text);
  } catch (const CgatsError& e) {
    throw InputError(e.what());
  }
  return MeasurementsFromReadings(*ReadingsFromCgats(file), tableSize, withBlack);
}

}  // namespace tesso::profiling
