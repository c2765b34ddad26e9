// The display model fit (src/profiling/fit.h) on charts made to tell its
// rules apart: each test's display is one that a fit without the rule
// fits measurably worse, judged through Little CMS's colour differences.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "profiling/fit.h"
#include "tessokit.h"

namespace {

using Vec = std::array<double, 3>;

// A display: XYZ = black + sum over channels of (primary - black) x its
// curve, plus whatever a test adds. Primaries of sRGB in the Y = 100
// scale of a .ti3.
struct Display {
  Vec black{0.1, 0.1, 0.11};
  std::array<Vec, 3> primary{Vec{41.24, 21.26, 1.93}, Vec{35.76, 71.52, 11.92}, Vec{18.05, 7.22, 95.05}};
  std::function<double(int, double)> curve = [](int, double x) { return std::pow(x, 2.2); };
  std::function<void(const Vec& light, Vec& xyz)> extra = [](const Vec&, Vec&) {};

  Vec At(const Vec& rgb) const {
    Vec light, xyz = black;
    for (int c = 0; c < 3; ++c) light[c] = curve(c, rgb[c]);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 3; ++i) xyz[i] += (primary[c][i] - black[i]) * light[c];
    extra(light, xyz);
    return xyz;
  }
};

// The patches of targen -d3 -s 17 -g 17 and every mix of `levels` levels.
std::vector<tesso::profiling::FitPatch> Chart(const Display& d, int levels) {
  std::vector<tesso::profiling::FitPatch> chart;
  const auto add = [&](double r, double g, double b) { chart.push_back({{r, g, b}, d.At({r, g, b})}); };
  for (int k = 1; k <= 16; ++k) {
    const double v = k / 16.0;
    add(v, 0, 0);
    add(0, v, 0);
    add(0, 0, v);
    add(v, v, v);
  }
  for (int r = 0; r < levels; ++r)
    for (int g = 0; g < levels; ++g)
      for (int b = 0; b < levels; ++b) add(r / (levels - 1.0), g / (levels - 1.0), b / (levels - 1.0));
  return chart;
}

tesso::profiling::FitResult Fit(const Display& d, const std::vector<tesso::profiling::FitPatch>& chart) {
  tesso::profiling::FitResult r;
  EXPECT_EQ(tesso::profiling::FitDisplay(chart, d.At({0, 0, 0}), true, 1024, r), tesso::profiling::FitProblem::None);
  return r;
}

// A fitted curve at x, between its table's entries.
double Curve(const tesso::profiling::FitResult& r, int c, double x) {
  const std::vector<double>& t = r.table[std::size_t(c)];
  const double at = x * double(t.size() - 1);
  const std::size_t i = std::min(std::size_t(at), t.size() - 2);
  return t[i] + (t[i + 1] - t[i]) * (at - double(i));
}

// The fitted model's XYZ at a drive.
Vec Model(const tesso::profiling::FitResult& r, const Vec& rgb) {
  Vec xyz{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) xyz[std::size_t(i)] += r.primary[std::size_t(c)][std::size_t(i)] * Curve(r, c, rgb[c]);
  return xyz;
}

cmsCIELab Lab(const Vec& xyz, const Vec& white) {
  const cmsCIEXYZ w{white[0], white[1], white[2]}, v{xyz[0], xyz[1], xyz[2]};
  cmsCIELab lab;
  cmsXYZ2Lab(&w, &lab, &v);
  return lab;
}

// The fit weighs each patch's CIELAB difference (relative to the fitted
// white) as CIEDE2000 weighs lightness, chroma and hue. The display's greys
// are yellower than its primaries add up to (with all three channels up,
// the blue gives a tenth less): no matrix fits both. CIEDE2000 forgives a
// chroma error on a saturated colour, so its optimum leaves the error on
// the primaries and secondaries, where the optimum of plain CIELAB
// distances (ΔE76) spreads it over the greys. Over the chart, each optimum
// is the better one in its own measure: root mean square CIEDE2000 0.76
// for this fit, 0.85 for a ΔE76 fit of the same model; ΔE76 1.40 and 1.18.
TEST(Fit, WeighsDifferencesAsCiede2000) {
  Display d;
  d.extra = [&d](const Vec& light, Vec& xyz) {
    const double grey = std::min({light[0], light[1], light[2]});
    for (int i = 0; i < 3; ++i) xyz[std::size_t(i)] -= 0.1 * d.primary[2][std::size_t(i)] * grey;
  };
  const std::vector<tesso::profiling::FitPatch> chart = Chart(d, 6);
  const tesso::profiling::FitResult r = Fit(d, chart);
  double de2000 = 0.0, de76 = 0.0;
  for (const tesso::profiling::FitPatch& p : chart) {
    const cmsCIELab model = Lab(Model(r, p.rgb), r.white), measured = Lab(p.xyz, r.white);
    de2000 += std::pow(cmsCIE2000DeltaE(&model, &measured, 1.0, 1.0, 1.0), 2);
    de76 += std::pow(cmsDeltaE(&model, &measured), 2);
  }
  de2000 = std::sqrt(de2000 / double(chart.size()));
  de76 = std::sqrt(de76 / double(chart.size()));
  EXPECT_LT(de2000, 0.80);
  EXPECT_GT(de76, 1.29);  // the chart tells the two optima apart
}

// Each curve is a monotone cubic whose knot slopes are harmonic means of
// the neighbouring increments: at a sharp knee it turns flat without
// rising past the plateau. The red channel clips at three quarters of its
// drive (98 % of its light there, the last 2 % over the rest); slopes
// that average the increments carry the steep side's slope into the flat
// side, and the fitted curve overshoots the plateau by 0.013 of full red
// (at 77 % drive). This fit's curve stays within 0.001 of the display's
// there.
TEST(Fit, CurvesDoNotOvershootAKnee) {
  constexpr double kKnee = 0.75, kRise = 0.02;
  Display d;
  d.curve = [](int c, double x) {
    if (c != 0) return std::pow(x, 2.2);
    return (1.0 - kRise) * std::pow(std::min(x / kKnee, 1.0), 2.2) + kRise * std::max(x - kKnee, 0.0) / (1.0 - kKnee);
  };
  const tesso::profiling::FitResult r = Fit(d, Chart(d, 5));
  double overshoot = -1.0;
  for (int i = 0; i <= 1000; ++i) {
    const double x = kKnee + (1.0 - kKnee) * i / 1000.0;
    // The display's red in the fit's terms: from the offset at zero drive
    // to 1 at full drive.
    const double display = r.offset[0] + (1.0 - r.offset[0]) * d.curve(0, x);
    overshoot = std::max(overshoot, Curve(r, 0, x) - display);
  }
  EXPECT_LT(overshoot, 0.004);
}

// A chart of more patches than the fit takes at once is fitted on a
// sample of them first. A 64 x 64 x 70 grid, blue varying fastest: a
// sample of every 70th patch would hold one level of blue only, and the
// bounded pass over every patch that follows would not make up for it.
// The sample takes each patch at a pseudo-random place in its run, and the
// fit follows the display as closely as on a small chart.
TEST(Fit, ALargeChartsOrderDoesNotMisleadItsSample) {
  Display d;
  d.curve = [](int c, double x) { return std::pow(x, 2.0 + 0.2 * c); };
  std::vector<tesso::profiling::FitPatch> chart;
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; ++g)
      for (int b = 0; b < 70; ++b) {
        const Vec rgb{r / 63.0, g / 63.0, b / 69.0};
        chart.push_back({rgb, d.At(rgb)});
      }
  const tesso::profiling::FitResult r = Fit(d, chart);
  double worst = 0.0;
  const Vec white = d.At({1, 1, 1});
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j)
      for (int k = 0; k <= 10; ++k) {
        const Vec rgb{i / 10.0, j / 10.0, k / 10.0};
        const cmsCIELab model = Lab(Model(r, rgb), r.white), display = Lab(d.At(rgb), white);
        worst = std::max(worst, cmsCIE2000DeltaE(&model, &display, 1.0, 1.0, 1.0));
      }
  EXPECT_LT(worst, 0.05);
}

// The darkest steps of a display with a linear toe (the sRGB curve:
// linear below 4 % drive): below its first knot each curve is its cubic
// taken to a power of its own (1 for a linear toe), scaled to meet the
// curve there. With the curve's own power there, a clean chart of 1,000
// patches gives drive 1/64 0.00098 of full light where the display gives
// 0.00121 (and 1/32 0.00221 for 0.00242); this fit comes within 0.0001.
TEST(Fit, FollowsALinearToe) {
  Display d;
  d.black = {0.0, 0.0, 0.0};
  d.curve = [](int, double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
  // A chart of 1,000 patches spread over the cube, as targen -f 1000 makes.
  std::vector<tesso::profiling::FitPatch> chart;
  std::uint64_t state = 11;
  const auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) / double(1ULL << 53);
  };
  for (const Vec& rgb : {Vec{0, 0, 0}, Vec{1, 1, 1}}) chart.push_back({rgb, d.At(rgb)});
  while (chart.size() < 1000) {
    const Vec rgb{uniform(), uniform(), uniform()};
    chart.push_back({rgb, d.At(rgb)});
  }
  const tesso::profiling::FitResult r = Fit(d, chart);
  for (int c = 0; c < 3; ++c)
    for (double x : {1.0 / 64.0, 1.0 / 32.0}) EXPECT_NEAR(Curve(r, c, x), d.curve(c, x), 0.0001) << c << " " << x;
}

// Whether the three curves share their shape is told by the data: by
// cross-validation over the patches, a larger model of them taken only
// where it predicts patches it was not fitted to better. Curves that are
// alike, read with 1 % noise, are fitted as one (three free curves follow
// the noise: twice the error); three gammas as one shape with three
// powers; a red that saturates from 90 % drive as a curve of its own. A
// penalty that draws the curves alike by the misfit leaves 0.48 and 1.97
// mean ΔE2000 on the last two.
TEST(Fit, TellsSharedCurvesFromOwnCurves) {
  using tesso::profiling::FitCurves;
  struct Kind {
    const char* name;
    std::function<double(int, double)> curve;
    double noise;
    FitCurves want;
    double within;  // mean ΔE2000 over a 9 x 9 x 9 grid
  };
  const Kind kinds[] = {
      {"alike", [](int, double x) { return std::pow(x, 2.2); }, 0.01, FitCurves::Alike, 0.1},
      {"three gammas", [](int c, double x) { return std::pow(x, 2.0 + 0.2 * c); }, 0.002, FitCurves::OwnPowers, 0.05},
      {"red saturates",
       [](int c, double x) { return c == 0 ? std::min(1.0, std::pow(x / 0.9, 2.2)) : std::pow(x, 2.2); }, 0.002,
       FitCurves::Own, 0.3},
  };
  for (const Kind& k : kinds) {
    Display d;
    d.curve = k.curve;
    std::vector<tesso::profiling::FitPatch> chart = Chart(d, 6);
    std::uint64_t state = 7;
    const auto uniform = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return (double(state >> 11) + 0.5) / double(1ULL << 53);
    };
    for (tesso::profiling::FitPatch& p : chart)
      for (double& v : p.xyz) {
        // A normal deviate by Box and Muller.
        const double n = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        v *= 1.0 + k.noise * n;
      }
    const tesso::profiling::FitResult r = Fit(d, chart);
    EXPECT_EQ(int(r.curves), int(k.want)) << k.name;
    double mean = 0.0;
    int count = 0;
    const Vec white = d.At({1, 1, 1});
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j)
        for (int l = 0; l <= 8; ++l, ++count) {
          const Vec rgb{i / 8.0, j / 8.0, l / 8.0};
          const cmsCIELab model = Lab(Model(r, rgb), r.white), display = Lab(d.At(rgb), white);
          mean += cmsCIE2000DeltaE(&model, &display, 1.0, 1.0, 1.0);
        }
    EXPECT_LT(mean / count, k.within) << k.name;
  }
}

// The profiles the profiling layer makes carry the colorants as fitted,
// adapted to D50: a Rec. 2020 red has a negative Z there (-0.0019), which
// the display-data exports write as 0 and which costs a saturated red 2.5
// of chroma through Little CMS. The profile's red colorant, read by Little
// CMS, is the display's adapted red, and full red comes out as the display
// gives it.
TEST(Fit, ProfilesCarryExactColorants) {
  Display d;
  d.black = {0.0, 0.0, 0.0};
  d.primary = {Vec{63.70, 26.27, 0.0}, Vec{14.46, 67.80, 2.81}, Vec{16.89, 5.93, 106.10}};
  d.curve = [](int, double x) { return std::pow(x, 2.4); };
  const std::vector<tesso::profiling::FitPatch> chart = Chart(d, 5);
  std::vector<double> rgb, xyz;
  for (const tesso::profiling::FitPatch& p : chart) {
    rgb.insert(rgb.end(), p.rgb.begin(), p.rgb.end());
    xyz.insert(xyz.end(), p.xyz.begin(), p.xyz.end());
  }
  int32_t readings = 0, profile = 0;
  ASSERT_EQ(TessoReadingsCreate(uint32_t(chart.size()), rgb.data(), xyz.data(), nullptr, 0, 0.0, &readings),
            TessoErrorNone);
  ASSERT_EQ(TessoFitDisplayProfile(readings, nullptr, &profile), TessoErrorNone);
  std::vector<uint8_t> bytes(1 << 16);
  uint32_t size = 0;
  ASSERT_EQ(TessoGetBytes(profile, bytes.data(), uint32_t(bytes.size())), TessoErrorNone);
  ASSERT_EQ(TessoGetSize(profile, &size), TessoErrorNone);
  TessoClose(profile);
  TessoClose(readings);

  const Vec white = d.At({1, 1, 1});
  const cmsCIEXYZ source{white[0] / white[1], 1.0, white[2] / white[1]},
      red{d.primary[0][0] / white[1], d.primary[0][1] / white[1], d.primary[0][2] / white[1]};
  cmsCIEXYZ adapted;
  ASSERT_TRUE(cmsAdaptToIlluminant(&adapted, &source, cmsD50_XYZ(), &red));
  ASSERT_LT(adapted.Z, -0.001);
  cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), size);
  ASSERT_NE(p, nullptr);
  const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, cmsSigRedColorantTag));
  ASSERT_NE(colorant, nullptr);
  EXPECT_NEAR(colorant->X, adapted.X, 2e-4);
  EXPECT_NEAR(colorant->Y, adapted.Y, 2e-4);
  EXPECT_NEAR(colorant->Z, adapted.Z, 2e-4);

  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  const double full[3] = {1.0, 0.0, 0.0};
  cmsCIELab made, display;
  cmsDoTransform(t, full, &made, 1);
  cmsXYZ2Lab(cmsD50_XYZ(), &display, &adapted);
  EXPECT_LT(cmsCIE2000DeltaE(&made, &display, 1.0, 1.0, 1.0), 0.05);
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(p);
}

}  // namespace
