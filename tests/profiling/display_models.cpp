// Simulated displays, their charts and readings, and the judge (see
// display_models.h).
#include "display_models.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace display_models {

namespace {

namespace fs = std::filesystem;

using Mat3 = std::array<Vec3, 3>;  // columns: the primaries' XYZ

// ---- Colorimetry ----

struct Xy {
  // A CIE xy chromaticity. y must not be zero, because FromXy divides by it.
  double x, y;
};

// Turns chromaticity and luminance into XYZ: D65 at Y = 100 gives about 95.05, 100, 108.91.
Vec3 FromXy(Xy c, double Y) { return {c.x / c.y * Y, Y, (1.0 - c.x - c.y) / c.y * Y}; }

// The determinant of a matrix stored by columns, so m[c][i] is row i of column c. It expands along
// the first row.
double Det(const Mat3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) - m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2]) +
         m[2][0] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
}

// The primaries' XYZ (cd/m²) whose sum is the white of chromaticity w and
// luminance Y (Cramer's rule on the chromaticities' columns).
Mat3 Primaries(Xy r, Xy g, Xy b, Xy w, double Y) {
  // Each column has Y = 1, so the factor found for it below is that primary's luminance in cd/m²,
  // and the three factors add up to Y. For Rec. 709 at 160 cd/m² they are about 34.0, 114.4 and
  // 11.6.
  const Mat3 p{FromXy(r, 1.0), FromXy(g, 1.0), FromXy(b, 1.0)};
  const Vec3 white = FromXy(w, Y);
  const double d = Det(p);
  Mat3 out{};
  for (int c = 0; c < 3; ++c) {
    // A fresh copy in each pass, so that only column c is replaced by the white. The division by d
    // needs primaries that do not lie on one line in the chromaticity diagram.
    Mat3 q = p;
    q[c] = white;
    const double s = Det(q) / d;
    for (int i = 0; i < 3; ++i) out[c][i] = p[c][i] * s;
  }
  return out;
}

constexpr Xy kD65{0.3127, 0.3290};
constexpr Xy kRec709[3] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
constexpr Xy kRec2020[3] = {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
constexpr Xy kP3[3] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
constexpr Xy kAdobe[3] = {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}};

// The same for a table of three chromaticities in the order R, G, B, with D65 as the white.
Mat3 Primaries(const Xy (&p)[3], double Y) { return Primaries(p[0], p[1], p[2], kD65, Y); }
// A black with the white's own chromaticity, so adding it to D65-balanced primaries leaves the
// white neutral.
Vec3 GreyBlack(double Y) { return FromXy(kD65, Y); }

// ---- Curves: drive 0..1 to relative light 0..1 ----

using Curve = std::function<double(double)>;

// The linear toe and the power part meet at drive 0.04045, where both give about 0.0031.
double SrgbCurve(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }
// The drive must not be negative, since pow of a negative base and a fractional exponent is NaN;
// Additive clamps before it calls a curve.
Curve Power(double g) {
  return [g](double x) { return std::pow(x, g); };
}
// A gamma 2.2 curve whose light stops growing from 90 % drive: a smooth
// minimum of x^2.2 and 0.9^2.2 (softplus, width 0.01), scaled to 1 at full
// drive. 0.94 at 0.875 drive.
double Saturating(double x) {
  // The knee is about 0.793 in relative light. Well below it soft(u) is nearly u, well above it
  // nearly the knee; at the knee itself it lies w × ln 2, about 0.007, lower.
  const double knee = std::pow(0.9, 2.2), w = 0.01;
  const auto soft = [&](double u) { return knee - w * std::log1p(std::exp((knee - u) / w)); };
  // soft(0) is not exactly zero, so it is subtracted above and below the line: drive 0 then gives
  // exactly 0 and drive 1 exactly 1, as Additive's black and white need.
  const double zero = soft(0.0);
  return (soft(std::pow(x, 2.2)) - zero) / (soft(1.0) - zero);
}
// An LCD's S-shaped curve: a slow toe (x^a) and a flat shoulder
// ((1 - x)^b), 1 / (1 + c (1 - x)^b / x^a).
Curve SCurve(double a, double b, double c) {
  // The ends are returned directly, which avoids dividing by 0^a at drive 0. With a 2.3, b 1.5, c
  // 2.2, drive 0.5 gives 1 / (1 + 2.2 × 1.741), about 0.21, so the mid-tones are dark.
  return [a, b, c](double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return 1.0 / (1.0 + c * std::pow(1.0 - x, b) / std::pow(x, a));
  };
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// black + Σ primary_c × curve_c(drive_c).
std::function<Vec3(const Vec3&)> Additive(const Mat3& primaries, Vec3 black, std::array<Curve, 3> curves) {
  // Captures by value: the returned function holds its own primaries, black and curves and can
  // outlive this call's arguments. At full drive every curve gives 1, so the white's luminance is
  // the primaries' Y plus the black's, 160.16 cd/m² for the srgb model.
  return [=](const Vec3& d) {
    Vec3 v = black;
    for (int c = 0; c < 3; ++c) {
      const double light = curves[c](Clamp01(d[c]));
      for (int i = 0; i < 3; ++i) v[i] += primaries[c][i] * light;
    }
    return v;
  };
}

// The additive flag is stored as the caller states it and is not checked against f, so a new model
// must declare it correctly.
DisplayModel Make(const char* name, const char* description, bool additive, std::function<Vec3(const Vec3&)> f) {
  DisplayModel m;
  m.name = name;
  m.description = description;
  m.additive = additive;
  m.xyz = std::move(f);
  return m;
}

// The additive models are pushed first, an order the header promises. The names are the keys by
// which the case table refers to models, so renaming one here means renaming it there.
std::vector<DisplayModel> BuildModels() {
  std::vector<DisplayModel> m;
  m.push_back(Make("srgb", "sRGB primaries, the sRGB curve with its linear toe, 160 cd/m², 1000:1", true,
                   Additive(Primaries(kRec709, 160.0), GreyBlack(0.16), {SrgbCurve, SrgbCurve, SrgbCurve})));
  m.push_back(Make("rec2020", "Rec. 2020 primaries, gamma 2.4, 180 cd/m², black 0.05 cd/m²", true,
                   Additive(Primaries(kRec2020, 180.0), GreyBlack(0.05), {Power(2.4), Power(2.4), Power(2.4)})));
  m.push_back(Make("p3", "P3 primaries, gamma 2.2, 150 cd/m², black 0.12 cd/m²", true,
                   Additive(Primaries(kP3, 150.0), GreyBlack(0.12), {Power(2.2), Power(2.2), Power(2.2)})));
  m.push_back(Make("red_saturates", "sRGB primaries, gamma 2.2; red's light stops growing from 90 % drive", true,
                   Additive(Primaries(kRec709, 170.0), GreyBlack(0.2), {Saturating, Power(2.2), Power(2.2)})));
  m.push_back(Make("lcd_s_curves", "Adobe RGB primaries, S-shaped curves that differ per channel, 200 cd/m²", true,
                   Additive(Primaries(kAdobe, 200.0), GreyBlack(0.25),
                            {SCurve(2.3, 1.5, 2.2), SCurve(2.5, 1.8, 2.6), SCurve(2.1, 1.3, 2.0)})));
  m.push_back(Make("three_gammas", "P3 primaries, gammas R 2.0, G 2.2, B 2.4, 140 cd/m²", true,
                   Additive(Primaries(kP3, 140.0), GreyBlack(0.14), {Power(2.0), Power(2.2), Power(2.4)})));
  m.push_back(Make("linear", "sRGB primaries, linear curves, 120 cd/m², black 0", true,
                   Additive(Primaries(kRec709, 120.0), Vec3{0, 0, 0}, {Power(1.0), Power(1.0), Power(1.0)})));
  // The black's Z is about twice that of a D65 grey of the same Y (0.95 against 0.46), and it is
  // added at every drive, so it tints the white slightly as well.
  m.push_back(Make("bluish_black", "P3 primaries, gamma 2.2, 150 cd/m², a raised bluish black", true,
                   Additive(Primaries(kP3, 150.0), Vec3{0.40, 0.42, 0.95}, {Power(2.2), Power(2.2), Power(2.2)})));

  // A white subpixel: RGB (P3, gamma 2.2, 70 cd/m² together) plus a white
  // of its own (100 cd/m², gamma 2.4) driven by a smooth minimum of the
  // three drives (their power mean of exponent -8).
  {
    const Mat3 rgb = Primaries(kP3, 70.0);
    // The white subpixel is not quite D65, so the mixture's white is not either. Full drive gives
    // 70 + 100 + 0.01 cd/m².
    const Vec3 white = FromXy({0.305, 0.325}, 100.0), black = GreyBlack(0.01);
    m.push_back(
        Make("woled", "WOLED-like: RGB plus a white subpixel driven by the smallest drive", false, [=](const Vec3& d) {
          Vec3 v = Additive(rgb, black, {Power(2.2), Power(2.2), Power(2.2)})(d);
          double s = 0.0;
          bool zero = false;
          // A channel at zero means no white light at all. The flag keeps 0^-8, which is infinite,
          // out of the sum, and s is then not used.
          for (double x : d) {
            x = Clamp01(x);
            zero = zero || x <= 0.0;
            if (!zero) s += std::pow(x, -8.0);
          }
          // The power mean leans towards the smallest drive: 0.5, 1, 1 gives (258 / 3)^(-1/8),
          // about 0.57, and three equal drives give that drive back. The subpixel then emits
          // 0.57^2.4, about 0.26 of its light.
          const double w = zero ? 0.0 : std::pow(s / 3.0, -1.0 / 8.0);
          const double light = std::pow(Clamp01(w), 2.4);
          for (int i = 0; i < 3; ++i) v[i] += white[i] * light;
          return v;
        }));
  }
  // Crosstalk: each channel's effective drive rises with its neighbours'
  // drive, the more the darker it is itself: e_c = d_c + k (1 - d_c) Σ w d_n.
  {
    const Mat3 p = Primaries(kAdobe, 180.0);
    const Vec3 black = GreyBlack(0.2);
    const double k = 0.1;
    // Row c weighs the leaks into channel c. Red and blue reach each other at half the strength
    // they exchange with green, and the zero diagonal leaves a channel's own drive out.
    const double w[3][3] = {{0, 1.0, 0.5}, {1.0, 0, 1.0}, {0.5, 1.0, 0}};
    m.push_back(Make("crosstalk_lcd", "wide-gamut LCD whose channels leak into their neighbours by level", false,
                     [=](const Vec3& d) {
                       Vec3 v = black;
                       for (int c = 0; c < 3; ++c) {
                         double leak = 0.0;
                         for (int n = 0; n < 3; ++n) leak += w[c][n] * Clamp01(d[n]);
                         // The factor 1 - d keeps the effective drive within 0..1: the leak sum is
                         // at most 2, so at most 0.2 (1 - d) is added. A channel at full drive
                         // gains nothing, which keeps the white at primaries plus black. Full
                         // green alone lifts red from 0 to 0.1, about 0.6 % of red's light.
                         const double e = Clamp01(d[c]) + k * (1.0 - Clamp01(d[c])) * leak;
                         const double light = std::pow(e, 2.2);
                         for (int i = 0; i < 3; ++i) v[i] += p[c][i] * light;
                       }
                       return v;
                     }));
  }
  // Channel interaction: each channel's gamma falls as the others' drive
  // rises, γ_c = g_c (1 - a (d_n + d_m) / 2).
  {
    const Mat3 p = Primaries(kRec709, 150.0);
    const Vec3 black = GreyBlack(0.15);
    const double g[3] = {2.2, 2.3, 2.1}, a[3] = {0.20, 0.12, 0.24};
    m.push_back(Make("channel_interaction", "a panel whose channels' gammas depend on the other channels' drive", false,
                     [=](const Vec3& d) {
                       Vec3 v = black;
                       for (int c = 0; c < 3; ++c) {
                         const double others = (Clamp01(d[(c + 1) % 3]) + Clamp01(d[(c + 2) % 3])) / 2.0;
                         // Red's exponent falls from 2.2 to 1.76 when green and blue are full. The
                         // exponent stays positive, so drive 0 still gives no light and drive 1
                         // full light whatever the others do.
                         const double light = std::pow(Clamp01(d[c]), g[c] * (1.0 - a[c] * others));
                         for (int i = 0; i < 3; ++i) v[i] += p[c][i] * light;
                       }
                       return v;
                     }));
  }
  return m;
}

// ---- Deterministic noise ----

struct Random {
  // A SplitMix64 generator whose whole state is one 64-bit counter. The arithmetic is unsigned and
  // meant to wrap, so equal starting states give equal sequences.
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Takes the upper 53 bits, as many as a double's significand holds, and divides by 2^53. The
  // added half keeps the result off zero, so that the logarithm in Normal stays finite.
  double Uniform() { return (double(Next() >> 11) + 0.5) / 9007199254740992.0; }  // (0, 1)
  // Box-Muller, one value per pair of uniforms: the same on every platform.
  double Normal() { return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(6.283185307179586 * Uniform()); }
};

bool IsWhite(const Vec3& d) { return d[0] >= 1.0 && d[1] >= 1.0 && d[2] >= 1.0; }

// Splits at any white space, which also drops the carriage return of a CRLF line. A quoted string
// with spaces becomes several words.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Takes the values by copy because it sorts them, and needs at least one. For the grid's 729
// values the rank is ceil(692.55) = 693, so it returns e[692].
double P95(std::vector<double> e) {
  std::sort(e.begin(), e.end());
  const std::size_t rank = std::size_t(std::ceil(0.95 * double(e.size())));
  return e[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

// Built on the first call and never changed afterwards, so pointers into it from FindModel stay
// valid for the rest of the program.
const std::vector<DisplayModel>& Models() {
  static const std::vector<DisplayModel> models = BuildModels();
  return models;
}

const DisplayModel* FindModel(std::string_view name) {
  for (const DisplayModel& m : Models())
    if (m.name == name) return &m;
  return nullptr;
}

// ---- Charts ----

bool ParseChart(const std::string& text, Chart* chart, std::string* error) {
  // Whatever the caller had in the chart is gone even if parsing fails, and a failure halfway
  // leaves the patches read so far.
  chart->clear();
  std::istringstream in(text);
  std::string line;
  // The position of each RGB field within a patch's line, -1 until the format names it. Other
  // fields, such as the sample's id or XYZ, are only counted.
  int columns[3] = {-1, -1, -1};
  std::size_t fields = 0;
  bool format = false, data = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (!data && w[0] == "BEGIN_DATA_FORMAT") {
      format = true;
      fields = 0;
      continue;
    }
    if (format) {
      if (w[0] == "END_DATA_FORMAT") {
        format = false;
        continue;
      }
      // fields runs on from line to line, so a format spread over several lines still numbers its
      // fields correctly.
      for (const std::string& f : w) {
        for (int c = 0; c < 3; ++c)
          if (f == std::string("RGB_") + "RGB"[c]) columns[c] = int(fields);
        ++fields;
      }
      continue;
    }
    if (w[0] == "BEGIN_DATA") {
      if (columns[0] < 0 || columns[1] < 0 || columns[2] < 0) {
        *error = "the chart names no RGB_R, RGB_G, RGB_B fields";
        return false;
      }
      data = true;
      continue;
    }
    // Header keywords between the format and the data are skipped.
    if (!data) continue;
    // The first END_DATA ends the parsing, so any further tables in the text are not read.
    if (w[0] == "END_DATA") {
      if (chart->empty()) *error = "the chart has no patches";
      return !chart->empty();
    }
    // A patch must stand on a single line with one word per field; one wrapped over two lines is
    // refused.
    if (w.size() != fields) {
      *error = "a patch of " + std::to_string(w.size()) + " values where the format names " + std::to_string(fields);
      return false;
    }
    Vec3 d;
    for (int c = 0; c < 3; ++c) {
      char* end = nullptr;
      const std::string& s = w[std::size_t(columns[c])];
      d[c] = std::strtod(s.c_str(), &end) / 100.0;
      // The end pointer rejects trailing characters, as in "50x". The range is tested as a negated
      // "within", so a NaN, which fails every comparison, is refused too.
      if (end != s.c_str() + s.size() || !(d[c] >= 0.0 && d[c] <= 1.0)) {
        *error = "a drive \"" + s + "\" that is not a number 0 to 100";
        return false;
      }
    }
    chart->push_back(d);
  }
  *error = "the chart's data does not end";
  return false;
}

bool TargenChart(const std::string& options, const fs::path& folder, Chart* chart, std::string* error) {
  std::string quoted = "'";
  // Inside single quotes the shell takes every character literally except the quote itself, which
  // is written as: close, escaped quote, reopen. A folder it's becomes 'it'\''s'. The options stay
  // unquoted, so the shell splits them into separate arguments.
  for (char c : folder.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // Changing folder first puts both targen's chart.ti1 and targen.log there, as the redirection
  // applies only to the targen command; if cd fails, targen does not run.
  const std::string command = "cd " + quoted + "' && targen -d3 " + options + " chart >targen.log 2>&1";
  if (std::system(command.c_str()) != 0) {
    *error = "targen -d3 " + options + " failed (see " + (folder / "targen.log").string() + ")";
    return false;
  }
  // If the file cannot be opened the text stays empty, and ParseChart then reports data that does
  // not end.
  std::ifstream in(folder / "chart.ti1", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseChart(text.str(), chart, error)) {
    *error = (folder / "chart.ti1").string() + ": " + *error;
    return false;
  }
  return true;
}

// Gives 4 × steps + 1 patches, 65 for 16 steps. The loop starts at 1 and leaves out the last grey
// because black and white already stand at the front.
Chart RampChart(int steps) {
  Chart c{{1, 1, 1}, {0, 0, 0}};
  for (int k = 1; k <= steps; ++k) {
    const double v = double(k) / steps;
    c.push_back({v, 0, 0});
    c.push_back({0, v, 0});
    c.push_back({0, 0, v});
    if (k < steps) c.push_back({v, v, v});
  }
  return c;
}

// Gives steps + 4 patches, 36 for 32 steps. The primaries are seen only at full drive, so the
// shape of each channel's curve shows only through the greys.
Chart GreyPrimariesChart(int steps) {
  Chart c{{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 1; k < steps; ++k) {
    const double v = double(k) / steps;
    c.push_back({v, v, v});
  }
  return c;
}

// ---- Readings ----

std::vector<Vec3> Read(const DisplayModel& model, const Chart& chart, const ReadingOptions& o) {
  // The generator is local, so each call with the same seed, chart and options repeats the same
  // readings.
  Random random{o.seed * 0x2545f4914f6cdd1dULL + 1};
  std::vector<Vec3> out;
  out.reserve(chart.size());
  for (std::size_t i = 0; i < chart.size(); ++i) {
    Vec3 v = model.xyz(chart[i]);
    // A chart of one patch is taken at half time, which avoids 0 / 0 and leaves it without drift.
    const double t = chart.size() > 1 ? double(i) / double(chart.size() - 1) : 0.5;
    const double s = o.drift * (t - 0.5);
    // With a drift of 0.04 the first patch is scaled by 0.974, 0.98, 0.99 in X, Y, Z and the last
    // by 1.026, 1.02, 1.01.
    const double scale[3] = {1.0 + 1.3 * s, 1.0 + s, 1.0 + 0.5 * s};
    for (int k = 0; k < 3; ++k) {
      v[k] *= scale[k];
      if (o.noise > 0.0 || o.floor > 0.0) {
        // Both values are drawn even if only one kind of noise is on, so changing the size of
        // either, while one stays above zero, keeps the same random sequence.
        const double relative = random.Normal(), absolute = random.Normal();
        // The absolute error can push a dark reading below zero, so it is cut off there.
        v[k] = std::max(0.0, v[k] * (1.0 + o.noise * relative) + o.floor * absolute);
      }
    }
    out.push_back(v);
  }
  return out;
}

std::string Ti3Text(const Chart& chart, const std::vector<Vec3>& xyz) {
  Vec3 white{0, 0, 0};
  int whites = 0;
  for (std::size_t i = 0; i < chart.size() && i < xyz.size(); ++i)
    if (IsWhite(chart[i])) {
      for (int k = 0; k < 3; ++k) white[k] += xyz[i][k];
      ++whites;
    }
  // Without a white of positive luminance there is nothing to scale by, so the text is empty,
  // which WriteCase treats as a failure.
  if (!whites || !(white[1] > 0.0)) return {};
  for (double& v : white) v /= whites;
  // One factor for all of X, Y and Z keeps every chromaticity. The mean white gets Y = 100, while
  // single white patches may lie slightly above or below it.
  const double scale = 100.0 / white[1];
  char buf[256];
  std::string t =
      "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\n"
      "ORIGINATOR \"TessoKit display model\"\nDEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB_XYZ\"\n";
  // The white's absolute XYZ is written here because the rows below are relative; with it a reader
  // can get back to cd/m².
  std::snprintf(buf, sizeof buf, "LUMINANCE_XYZ_CDM2 \"%.6f %.6f %.6f\"\nNORMALIZED_TO_Y_100 \"YES\"\n\n", white[0],
                white[1], white[2]);
  t += buf;
  t += "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n\n";
  t += "NUMBER_OF_SETS " + std::to_string(xyz.size()) + "\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < chart.size() && i < xyz.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%zu %.5f %.5f %.5f %.6f %.6f %.6f\n", i + 1, chart[i][0] * 100.0,
                  chart[i][1] * 100.0, chart[i][2] * 100.0, xyz[i][0] * scale, xyz[i][1] * scale, xyz[i][2] * scale);
    t += buf;
  }
  return t + "END_DATA\n";
}

// ---- The judge ----

std::vector<Vec3> GridDrives() {
  std::vector<Vec3> d;
  for (int r = 0; r <= 8; ++r)
    for (int g = 0; g <= 8; ++g)
      for (int b = 0; b <= 8; ++b) d.push_back({r / 8.0, g / 8.0, b / 8.0});
  return d;
}

// 512 drives, the highest being 7/64, just under the grid's first step of 8/64. Black is the only
// drive the two sets share.
std::vector<Vec3> DarkCubeDrives() {
  std::vector<Vec3> d;
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 8; ++b) d.push_back({r / 64.0, g / 64.0, b / 64.0});
  return d;
}

std::vector<Vec3> ModelLab(const DisplayModel& model, const std::vector<Vec3>& drives) {
  const Vec3 w = model.White();
  // The white is scaled to Y = 1 and each colour is divided by the same luminance, so the model's
  // white becomes L 100, a 0, b 0. The black is not subtracted, so a raised black keeps an L above
  // 0.
  const cmsCIEXYZ white{w[0] / w[1], 1.0, w[2] / w[1]};
  std::vector<Vec3> out;
  out.reserve(drives.size());
  for (const Vec3& d : drives) {
    const Vec3 v = model.xyz(d);
    const cmsCIEXYZ relative{v[0] / w[1], v[1] / w[1], v[2] / w[1]};
    cmsCIEXYZ adapted;
    cmsAdaptToIlluminant(&adapted, &white, cmsD50_XYZ(), &relative);
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &adapted);
    out.push_back({lab.L, lab.a, lab.b});
  }
  return out;
}

std::vector<Vec3> ProfileLab(const fs::path& profile, const std::vector<Vec3>& drives) {
  std::vector<Vec3> out;
  cmsHPROFILE p = cmsOpenProfileFromFile(profile.string().c_str(), "r");
  if (!p) return out;
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // Relative colorimetric matches ModelLab, which is also relative to the display's white. The RGB
  // doubles run 0..1, so drives go in unscaled. Without the no-optimise flag Little CMS may
  // replace the profile's stages by a resampled table, whose interpolation error would count
  // against the profile.
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (t) {
    std::vector<double> in;
    in.reserve(drives.size() * 3);
    for (const Vec3& d : drives) in.insert(in.end(), d.begin(), d.end());
    // A cmsCIELab is three doubles in the order L, a, b, which is the layout TYPE_Lab_DBL writes.
    std::vector<cmsCIELab> l(drives.size());
    cmsDoTransform(t, in.data(), l.data(), cmsUInt32Number(l.size()));
    cmsDeleteTransform(t);
    for (const cmsCIELab& v : l) out.push_back({v.L, v.a, v.b});
  }
  // Reached whether or not the transform was made; if it was not, the result is still empty.
  cmsCloseProfile(lab);
  cmsCloseProfile(p);
  return out;
}

bool Judge(const fs::path& profile, const DisplayModel& model, Accuracy* a, std::string* error) {
  // Computes ΔE2000 drive by drive, which relies on both functions keeping the order of the
  // drives.
  const auto Differences = [&](const std::vector<Vec3>& drives, std::vector<double>* e) {
    const std::vector<Vec3> made = ProfileLab(profile, drives), truth = ModelLab(model, drives);
    // ProfileLab reports failure as an empty list, which shows here as a difference in size.
    if (made.size() != truth.size()) return false;
    e->clear();
    for (std::size_t i = 0; i < made.size(); ++i) {
      const cmsCIELab x{made[i][0], made[i][1], made[i][2]}, y{truth[i][0], truth[i][1], truth[i][2]};
      e->push_back(cmsCIE2000DeltaE(&x, &y, 1.0, 1.0, 1.0));
    }
    return !e->empty();
  };
  std::vector<double> grid, dark;
  // Both sets are computed before anything is written to the result, so a failure leaves the
  // caller's Accuracy as it was.
  if (!Differences(GridDrives(), &grid) || !Differences(DarkCubeDrives(), &dark)) {
    *error = profile.string() + ": Little CMS cannot take RGB through the profile to Lab";
    return false;
  }
  *a = Accuracy{};
  for (double v : grid) a->mean += v;
  a->mean /= double(grid.size());
  a->p95 = P95(grid);
  a->max = *std::max_element(grid.begin(), grid.end());
  for (double v : dark) a->darkMean += v;
  a->darkMean /= double(dark.size());
  return true;
}

// ---- The cases ----

namespace {

using Kind = Case::ChartKind;
constexpr Kind T = Kind::kTargen, R = Kind::kRamps, G = Kind::kGreyPrimaries;
constexpr double kFloor = 0.01;  // cd/m²: an instrument's floor, with noise

// The rows are initialised by position, so their order must follow the fields of Case: name,
// model, kind, targen options, steps, noise, floor, seed, drift, heavy. Targen rows have 0 steps
// and the others empty options, as WriteCase reads only the one its kind needs. Each row has its
// own seed, so no two share a noise sequence.
const std::vector<Case> kCases = {
    // Additive displays.
    {"SrgbClean200", "srgb", T, "-f 200", 0, 0.0, 0.0, 1, 0.0, false},
    {"SrgbNoise05_200", "srgb", T, "-f 200", 0, 0.005, kFloor, 2, 0.0, false},
    {"SrgbToe1000", "srgb", T, "-f 1000", 0, 0.003, kFloor, 3, 0.0, false},
    {"SrgbRamps", "srgb", R, "", 16, 0.002, kFloor, 4, 0.0, false},
    {"SrgbNoise2_50", "srgb", T, "-f 50", 0, 0.02, kFloor, 5, 0.0, false},
    {"SrgbDrift200", "srgb", T, "-e 4 -f 200", 0, 0.003, kFloor, 6, 0.04, false},
    {"Rec2020Clean50", "rec2020", T, "-f 50", 0, 0.0, 0.0, 7, 0.0, false},
    {"Rec2020Noise1_200", "rec2020", T, "-f 200", 0, 0.01, kFloor, 8, 0.0, false},
    {"Rec2020Patches12", "rec2020", T, "-e 1 -B 1 -s 0 -g 0 -f 12", 0, 0.005, kFloor, 9, 0.0, false},
    {"Rec2020Ramps", "rec2020", R, "", 32, 0.005, kFloor, 10, 0.0, false},
    {"P3Spread25", "p3", T, "-s 0 -g 0 -f 25", 0, 0.003, kFloor, 11, 0.0, false},
    {"P3Patches12", "p3", T, "-e 1 -B 1 -s 0 -g 0 -f 12", 0, 0.002, kFloor, 12, 0.0, false},
    {"P3Noise2_1000", "p3", T, "-f 1000", 0, 0.02, kFloor, 13, 0.0, false},
    {"P3Spread3000", "p3", T, "-f 3000", 0, 0.005, kFloor, 14, 0.0, true},
    {"RedSaturates200", "red_saturates", T, "-f 200", 0, 0.003, kFloor, 15, 0.0, false},
    {"RedSaturatesRamps", "red_saturates", R, "", 16, 0.003, kFloor, 16, 0.0, false},
    {"RedSaturates1000", "red_saturates", T, "-f 1000", 0, 0.005, kFloor, 17, 0.0, true},
    {"SCurves200", "lcd_s_curves", T, "-f 200", 0, 0.003, kFloor, 18, 0.0, false},
    {"SCurvesNoise2_200", "lcd_s_curves", T, "-f 200", 0, 0.02, kFloor, 19, 0.0, false},
    {"SCurvesDrift1000", "lcd_s_curves", T, "-e 4 -f 1000", 0, 0.003, kFloor, 20, 0.04, false},
    {"SCurves3000", "lcd_s_curves", T, "-f 3000", 0, 0.005, kFloor, 21, 0.0, true},
    {"ThreeGammasClean200", "three_gammas", T, "-f 200", 0, 0.0, 0.0, 22, 0.0, false},
    {"ThreeGammasGreyPrimaries", "three_gammas", G, "", 32, 0.002, kFloor, 23, 0.0, false},
    {"ThreeGammasSpread25", "three_gammas", T, "-s 0 -g 0 -f 25", 0, 0.003, kFloor, 24, 0.0, false},
    {"LinearClean200", "linear", T, "-f 200", 0, 0.0, 0.0, 25, 0.0, false},
    {"LinearNoise1_50", "linear", T, "-f 50", 0, 0.01, kFloor, 26, 0.0, false},
    {"BluishBlack200", "bluish_black", T, "-f 200", 0, 0.005, kFloor, 27, 0.0, false},
    {"BluishBlackGreyPrimaries", "bluish_black", G, "", 16, 0.003, kFloor, 28, 0.0, false},
    // Displays that do not add up.
    {"Woled200", "woled", T, "-f 200", 0, 0.003, kFloor, 29, 0.0, false},
    {"Woled1000", "woled", T, "-f 1000", 0, 0.005, kFloor, 30, 0.0, true},
    {"WoledPatches12", "woled", T, "-e 1 -B 1 -s 0 -g 0 -f 12", 0, 0.003, kFloor, 31, 0.0, false},
    {"Woled3000", "woled", T, "-f 3000", 0, 0.005, kFloor, 32, 0.0, true},
    {"Crosstalk200", "crosstalk_lcd", T, "-f 200", 0, 0.003, kFloor, 33, 0.0, false},
    {"Crosstalk1000", "crosstalk_lcd", T, "-f 1000", 0, 0.005, kFloor, 34, 0.0, true},
    {"Interaction500", "channel_interaction", T, "-f 500", 0, 0.003, kFloor, 35, 0.0, false},
    {"Interaction1000", "channel_interaction", T, "-f 1000", 0, 0.005, kFloor, 36, 0.0, true},
};

}  // namespace

const std::vector<Case>& Cases() { return kCases; }

const Case* FindCase(std::string_view name) {
  for (const Case& c : kCases)
    if (name == c.name) return &c;
  return nullptr;
}

// A case whose model is unknown counts as not additive.
bool Additive(const Case& c) {
  const DisplayModel* m = FindModel(c.model);
  return m && m->additive;
}

bool WriteCase(const Case& c, const fs::path& folder, const std::string& name, std::size_t* patches,
               std::string* error) {
  // Looked up first, so that a wrong name fails before targen is run.
  const DisplayModel* model = FindModel(c.model);
  if (!model) {
    *error = std::string("no display model ") + c.model;
    return false;
  }
  Chart chart;
  switch (c.kind) {
    case Kind::kTargen:
      if (!TargenChart(c.targen, folder, &chart, error)) return false;
      break;
    case Kind::kRamps: chart = RampChart(c.steps); break;
    case Kind::kGreyPrimaries: chart = GreyPrimariesChart(c.steps); break;
  }
  ReadingOptions o;
  o.noise = c.noise;
  o.floor = c.floor;
  o.seed = c.seed;
  o.drift = c.drift;
  // The chart's order is the reading order, so it decides which patches the drift hits hardest.
  const std::string text = Ti3Text(chart, Read(*model, chart, o));
  if (text.empty()) {
    *error = std::string(c.name) + ": the chart has no white patch";
    return false;
  }
  // Binary mode keeps the line ends as written on every platform.
  std::ofstream out(folder / (name + ".ti3"), std::ios::binary);
  out << text;
  // Flushing brings buffered write errors out now; a file that could not be opened also fails
  // here.
  if (!out.flush()) {
    *error = "cannot write " + (folder / (name + ".ti3")).string();
    return false;
  }
  // The count is optional: patches may be null, and it is set only on success.
  if (patches) *patches = chart.size();
  return true;
}

}  // namespace display_models
