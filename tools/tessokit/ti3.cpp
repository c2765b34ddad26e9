#include "ti3.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tool {
namespace {

using Vec3 = std::array<double, 3>;

// Two drive values (0 ... 100) closer than this are one level.
constexpr double kDriveTolerance = 1e-4;
// The weight that pins a ramp's ends (black 0, primary 1) while the steps
// between are averaged.
constexpr double kPinned = 1e12;

// These three arrays run in parallel: index 0, 1 or 2 means the same channel or component here, in
// Patch and in the fit's primaries and tables, so their order must not change.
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

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The bound is inclusive and absolute, in percent of drive: 99.99995 counts as 100, 99.999 does
// not.
bool Near(double v, double target) { return std::fabs(v - target) <= kDriveTolerance; }

struct Patch {
  // The drive values stay in percent, as read; MeasurementsFromCgats scales them to 0 ... 1 for
  // the fit.
  Vec3 rgb{}, xyz{};
  std::size_t line = 0;
};

// The average of a set of patches, and the line of the first.
struct Average {
  // Holds the running sum, not the mean; the division waits until Value.
  Vec3 sum{};
  std::size_t count = 0, line = 0;

  void Add(const Patch& p) {
    for (int i = 0; i < 3; ++i) sum[i] += p.xyz[i];
    if (count++ == 0) line = p.line;
  }
  // Needs at least one Add before it, since a count of zero would divide 0 by 0.
  // MeasurementsFromCgats tests both counts before it calls this.
  Vec3 Value() const { return {sum[0] / double(count), sum[1] / double(count), sum[2] / double(count)}; }
};

double Number(const std::string& text, const char* field, std::size_t line) {
  double v = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no '+'
  const auto [end, ec] = std::from_chars(first, last, v);
  if (text.empty() || ec != std::errc() || end != last || !std::isfinite(v))
    Fail(Line(line) + ": " + field + " is \"" + text + "\", not a number");
  return v;
}

// The first table with drive values and XYZ, as patches.
std::vector<Patch> ReadPatches(const CgatsFile& file, const CgatsTable*& table) {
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
  if (!table)
    Fail("no table with the fields RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z (as a .ti3 from ArgyllCMS's "
         "dispread has)");

  std::vector<Patch> patches;
  patches.reserve(table->SetCount());
  for (std::size_t s = 0; s < table->SetCount(); ++s) {
    Patch p;
    p.line = table->setLines[s];
    for (int i = 0; i < 3; ++i) {
      p.rgb[i] = Number(table->Cell(s, std::size_t(columns[i])), kDriveField[i], p.line);
      if (!(p.rgb[i] >= -kDriveTolerance && p.rgb[i] <= 100.0 + kDriveTolerance))
        Fail(Line(p.line) + ": " + kDriveField[i] + " is " + Num(p.rgb[i]) +
             ", outside 0 to 100 (a .ti3 gives drive values in percent)");
      p.xyz[i] = Number(table->Cell(s, std::size_t(columns[3 + i])), kXyzField[i], p.line);
    }
    patches.push_back(p);
  }
  return patches;
}

// One drive level of a ramp: where it is, its measured amount of the ramp's
// colour (0 at black, 1 at full drive), how many patches it averages.
struct Level {
  double drive = 0.0;  // 0 ... 1
  double amount = 0.0;
  double weight = 0.0;
  std::size_t line = 0;
};

// The distinct levels strictly between 0 and 100 among the patches, with
// their averaged XYZ projected onto direction (primary - black).
std::vector<Level> Levels(std::vector<std::pair<double, const Patch*>> at, const Vec3& black, const Vec3& direction) {
  std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const double norm = Dot(direction, direction);
  std::vector<Level> levels;
  for (std::size_t i = 0; i < at.size();) {
    Average avg;
    double drive = 0.0;
    std::size_t j = i;
    for (; j < at.size() && at[j].first - at[i].first <= kDriveTolerance; ++j) {
      avg.Add(*at[j].second);
      drive += at[j].first;
    }
    Level l;
    l.drive = drive / double(j - i) / 100.0;
    l.amount = Dot(Sub(avg.Value(), black), direction) / norm;
    l.weight = double(avg.count);
    l.line = avg.line;
    levels.push_back(l);
    i = j;
  }
  return levels;
}

// The weighted least-squares non-decreasing fit to the amounts (pool
// adjacent violators).
std::vector<double> Monotonic(const std::vector<Level>& points) {
  struct Block {
    double value, weight;
    std::size_t count;
  };
  std::vector<Block> blocks;
  for (const Level& p : points) {
    blocks.push_back({p.amount, p.weight, 1});
    while (blocks.size() > 1 && blocks[blocks.size() - 2].value > blocks.back().value) {
      const Block b = blocks.back();
      blocks.pop_back();
      Block& a = blocks.back();
      a.value = (a.value * a.weight + b.value * b.weight) / (a.weight + b.weight);
      a.weight += b.weight;
      a.count += b.count;
    }
  }
  std::vector<double> fit;
  for (const Block& b : blocks) fit.insert(fit.end(), b.count, b.value);
  return fit;
}

// Monotone piecewise cubic Hermite interpolation of (x, y), y non-
// decreasing: slopes by Fritsch and Butland's weighted harmonic mean inside
// (which meets Fritsch and Carlson's monotonicity conditions) and a
// shape-keeping three-point formula at the ends; sampled at n evenly spaced
// inputs over 0 ... 1.
std::vector<double> Interpolate(const std::vector<double>& x, const std::vector<double>& y, std::size_t n) {
  const std::size_t k = x.size();
  std::vector<double> h(k - 1), d(k - 1), m(k, 0.0);
  for (std::size_t i = 0; i + 1 < k; ++i) {
    h[i] = x[i + 1] - x[i];
    d[i] = (y[i + 1] - y[i]) / h[i];
  }
  for (std::size_t i = 1; i + 1 < k; ++i) {
    if (d[i - 1] > 0.0 && d[i] > 0.0) {
      const double w1 = 2.0 * h[i] + h[i - 1], w2 = h[i] + 2.0 * h[i - 1];
      m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
    }
  }
  const auto end = [](double h0, double h1, double d0, double d1) {
    double s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (s <= 0.0 || d0 <= 0.0) return 0.0;
    if (d1 <= 0.0 && s > 3.0 * d0) s = 3.0 * d0;
    return s;
  };
  if (k == 2) {
    m[0] = m[1] = d[0];
  } else {
    m[0] = end(h[0], h[1], d[0], d[1]);
    m[k - 1] = end(h[k - 2], h[k - 3], d[k - 2], d[k - 3]);
  }

  std::vector<double> table(n);
  std::size_t seg = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / double(n - 1);
    while (seg + 2 < k && t > x[seg + 1]) ++seg;
    const double s = (t - x[seg]) / h[seg];
    const double s2 = s * s, s3 = s2 * s;
    const double v = (2 * s3 - 3 * s2 + 1) * y[seg] + (s3 - 2 * s2 + s) * h[seg] * m[seg] +
                     (-2 * s3 + 3 * s2) * y[seg + 1] + (s3 - s2) * h[seg] * m[seg + 1];
    // Rounding may not take a flat piece below its start.
    table[i] = std::clamp(i ? std::max(v, table[i - 1]) : v, 0.0, 1.0);
  }
  table.front() = 0.0;
  table.back() = 1.0;
  return table;
}

// The curve of a ramp from black (line blackLine) to full drive (line
// fullLine), made monotonic and interpolated to n entries.
std::vector<double> CurveOf(const std::string& ramp, const char* field, std::vector<Level> steps,
                            std::size_t blackLine, std::size_t fullLine, std::size_t n) {
  std::vector<Level> points;
  points.push_back({0.0, 0.0, kPinned, blackLine});
  points.insert(points.end(), steps.begin(), steps.end());
  points.push_back({1.0, 1.0, kPinned, fullLine});
  const std::vector<double> fit = Monotonic(points);

  double worst = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) worst = std::max(worst, std::fabs(points[i].amount - fit[i]));
  if (worst > kTi3RepairTolerance) {
    // Name the two levels that step back the most.
    std::size_t top = 0, from = 0, to = 0;
    double drop = 0.0;
    for (std::size_t j = 1; j < points.size(); ++j) {
      if (points[j - 1].amount > points[top].amount) top = j - 1;
      if (points[top].amount - points[j].amount > drop) {
        drop = points[top].amount - points[j].amount;
        from = top;
        to = j;
      }
    }
    const auto at = [&](const Level& l) {
      return Num(l.amount) + " at " + field + " " + Num(l.drive * 100.0) + " (" + Line(l.line) + ")";
    };
    Fail("the " + ramp + " is not monotonic: " + at(points[from]) + ", then " + at(points[to]) +
         "; that is more than measurement noise (" + Num(kTi3RepairTolerance) + " of full output) to smooth over");
  }

  std::vector<double> x, y;
  for (std::size_t i = 0; i < points.size(); ++i) {
    x.push_back(points[i].drive);
    y.push_back(fit[i]);
  }
  return Interpolate(x, y, n);
}

Xyz ToXyz(const Vec3& v) {
  Xyz c;
  c.X = v[0];
  c.Y = v[1];
  c.Z = v[2];
  return c;
}

// Takes the Y of the keyword if there is one, else the measured white's Y if the table says it is
// not normalised, else 0.0 for no absolute luminance given. A malformed keyword is an error and
// does not fall through to the other sources.
double WhiteLuminance(const CgatsTable& table, const Vec3& white) {
  if (const CgatsKeyword* k = table.Keyword("LUMINANCE_XYZ_CDM2")) {
    double v[3];
    const char* p = k->value.data();
    const char* last = p + k->value.size();
    for (double& x : v) {
      while (p != last && (*p == ' ' || *p == '\t')) ++p;
      // from_chars neither skips blanks nor needs a terminator, so blanks are stepped over by hand
      // and the end pointer carries on from number to number.
      const auto [end, ec] = std::from_chars(p, last, x);
      if (ec != std::errc() || !std::isfinite(x))
        Fail(Line(k->line) + ": LUMINANCE_XYZ_CDM2 needs three numbers X Y Z, not \"" + k->value + "\"");
      p = end;
    }
    while (p != last && (*p == ' ' || *p == '\t')) ++p;
    // Text left over after the third number is refused too, so "80 90 100 110" fails rather than
    // losing its last value.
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
constexpr double kWhiteSpreadY = 0.05;
constexpr double kWhiteSpreadXy = 0.01;

// A warning when the white patches disagree by more than measurement
// noise, naming the first and the one farthest from it; empty otherwise.
std::string WhiteSpread(const std::vector<const Patch*>& whites) {
  const auto xy = [](const Vec3& v) {
    // Chromaticity is X and Y over the sum of all three. A patch with no positive sum gets 0, 0
    // instead of a division by zero.
    const double s = v[0] + v[1] + v[2];
    return std::array<double, 2>{s > 0.0 ? v[0] / s : 0.0, s > 0.0 ? v[1] / s : 0.0};
  };
  const Patch& first = *whites.front();
  const auto a = xy(first.xyz);
  const Patch* worst = nullptr;
  // Each difference is divided by its own tolerance, so 1.0 is the limit for all of them. Starting
  // here means a patch must exceed the limit to be named: Y of 100 and 94 gives 0.06 / 0.05 = 1.2
  // and warns, 100 and 96 gives 0.8 and does not.
  double worstSpread = 1.0;  // in units of the tolerances
  // The first patch is compared with itself as well, which gives 0 and so can never be the worst.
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
  return "the white patches of " + Line(first.line) + " and " + Line(worst->line) + " differ (Y " + Num(first.xyz[1]) +
         " and " + Num(worst->xyz[1]) + ", x " + Num(a[0]) + " and " + Num(b[0]) + ", y " + Num(a[1]) + " and " +
         Num(b[1]) + "); their average is used";
}

}  // namespace

Measurements MeasurementsFromCgats(const CgatsFile& file, std::size_t tableSize) {
  if (tableSize != 256 && tableSize != 1024) Fail("a table size of " + std::to_string(tableSize) + " (256 or 1024)");
  const CgatsTable* table = nullptr;
  const std::vector<Patch> patches = ReadPatches(file, table);
  if (const CgatsKeyword* k = table->Keyword("DEVICE_CLASS"); k && k->value != "DISPLAY")
    Fail(Line(k->line) + ": DEVICE_CLASS is " + k->value + "; a display profile is made from display measurements");

  // The patches by kind: white, black, full primaries, single-channel
  // ramps, grey ramp; others (mixtures) are not used.
  Average white, black, full[3];
  std::vector<const Patch*> whites;
  std::vector<std::pair<double, const Patch*>> ramp[3], grey;
  for (const Patch& p : patches) {
    const Vec3& d = p.rgb;
    int zeros = 0, fulls = 0;
    for (double v : d) {
      zeros += Near(v, 0.0);
      fulls += Near(v, 100.0);
    }
    if (fulls == 3) {
      white.Add(p);
      whites.push_back(&p);
    } else if (zeros == 3) {
      black.Add(p);
    } else if (zeros == 2) {
      const int c = !Near(d[0], 0.0) ? 0 : !Near(d[1], 0.0) ? 1 : 2;
      if (fulls == 1)
        full[c].Add(p);
      else
        ramp[c].push_back({d[c], &p});
    } else if (zeros == 0 && fulls == 0 && std::fabs(d[0] - d[1]) <= kDriveTolerance &&
               std::fabs(d[1] - d[2]) <= kDriveTolerance) {
      grey.push_back({(d[0] + d[1] + d[2]) / 3.0, &p});
    }
  }
  if (!white.count) Fail("no white patch (RGB_R, RGB_G, RGB_B 100 100 100)");
  if (!black.count) Fail("no black patch (RGB_R, RGB_G, RGB_B 0 0 0)");
  const char* const fullDrive[3] = {"100 0 0", "0 100 0", "0 0 100"};
  for (int c = 0; c < 3; ++c)
    if (!full[c].count)
      Fail(std::string("no ") + kChannel[c] + " primary patch (RGB_R, RGB_G, RGB_B " + fullDrive[c] + ")");

  const Vec3 W = white.Value();
  Vec3 K = black.Value();
  for (double& v : K) v = std::max(v, 0.0);  // no display emits less than no light
  if (!(W[1] > 0.0)) Fail("the white (" + Line(white.line) + " and alike) has Y = " + Num(W[1]) + ", not above 0");
  if (!(K[1] < W[1]))
    Fail("the black (" + Line(black.line) + ") is not darker than the white (" + Line(white.line) + ")");
  Vec3 P[3], dir[3];
  for (int c = 0; c < 3; ++c) {
    P[c] = full[c].Value();
    dir[c] = Sub(P[c], K);
    if (!(dir[c][1] > 0.0) || std::sqrt(Dot(dir[c], dir[c])) < 1e-4 * W[1])
      Fail(std::string("the ") + kChannel[c] + " primary (" + Line(full[c].line) +
           ") is no brighter than the black (" + Line(black.line) + ")");
  }
  // Three primaries of one chromaticity line cannot mix the colours between.
  Vec3 u[3];
  for (int c = 0; c < 3; ++c) {
    const double len = std::sqrt(Dot(dir[c], dir[c]));
    u[c] = {dir[c][0] / len, dir[c][1] / len, dir[c][2] / len};
  }
  const double det = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                     u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                     u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
  if (std::fabs(det) < 1e-4)
    Fail("the primaries (" + Line(full[0].line) + ", " + Line(full[1].line) + ", " + Line(full[2].line) +
         ") lie on one line of the chromaticity diagram");

  Measurements m;
  m.white = ToXyz(W);
  m.black = ToXyz(K);
  m.red = ToXyz(P[0]);
  m.green = ToXyz(P[1]);
  m.blue = ToXyz(P[2]);
  m.whiteLuminance = WhiteLuminance(*table, W);
  m.places.white = "the white (" + Line(white.line) + (white.count > 1 ? " and alike)" : ")");
  m.places.black = "the black (" + Line(black.line) + ")";
  for (int c = 0; c < 3; ++c)
    m.places.primaries[c] = std::string("the ") + kChannel[c] + " primary (" + Line(full[c].line) + ")";
  if (const CgatsKeyword* k = table->Keyword("LUMINANCE_XYZ_CDM2"))
    m.places.whiteLuminance = Line(k->line) + ": LUMINANCE_XYZ_CDM2";
  else
    m.places.whiteLuminance = "the white's Y (" + Line(white.line) + ")";
  if (std::string spread = WhiteSpread(whites); !spread.empty()) m.warnings.push_back(spread);

  // The single-channel ramps, unless some channel has too few levels or
  // the grey ramp has more levels than the sparsest of them (as when a
  // chart made without single-channel steps has only the few that its
  // spread patches put on the edges of the cube).
  std::vector<Level> steps[3];
  for (int c = 0; c < 3; ++c) steps[c] = Levels(ramp[c], K, dir[c]);
  const std::vector<Level> greySteps = Levels(grey, K, Sub(W, K));
  std::size_t sparsest = steps[0].size();
  for (int c = 1; c < 3; ++c) sparsest = std::min(sparsest, steps[c].size());
  if (sparsest >= kTi3MinRampSteps && sparsest >= greySteps.size()) {
    for (int c = 0; c < 3; ++c) {
      m.curves[c].kind = Curve::Kind::Table;
      m.curves[c].table = CurveOf(std::string(kChannel[c]) + " ramp", kDriveField[c], steps[c], black.line,
                                  full[c].line, tableSize);
    }
    return m;
  }
  if (greySteps.size() < kTi3MinRampSteps) {
    int c = 0;
    while (steps[c].size() >= kTi3MinRampSteps) ++c;
    Fail(std::string("too few patches for the ") + kChannel[c] + " curve: " + std::to_string(steps[c].size()) +
         " levels between 0 and 100 on its ramp (" + kDriveField[c] + " with the other channels at 0) and " +
         std::to_string(greySteps.size()) + " on the grey ramp (RGB_R = RGB_G = RGB_B); at least " +
         std::to_string(kTi3MinRampSteps) + " are needed (targen -s makes single-channel steps, -g grey steps)");
  }
  const std::vector<double> curve = CurveOf("grey ramp", "RGB_R = RGB_G = RGB_B", greySteps, black.line,
                                            white.line, tableSize);
  for (Curve& c : m.curves) {
    c.kind = Curve::Kind::Table;
    c.table = curve;
  }
  return m;
}

Measurements ReadTi3(std::string_view text, std::size_t tableSize) {
  CgatsFile file;
  try {
    file = ParseCgats(text);
  } catch (const CgatsError& e) {
    throw InputError(e.what());
  }
  return MeasurementsFromCgats(file, tableSize);
}

}  // namespace tool
