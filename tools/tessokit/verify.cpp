// `tessokit verify CHART PROFILE`: each patch's drive values go through the
// profile with Little CMS (device to PCS, relative colorimetric), as a
// colour-managed application would take them; its measured XYZ, relative
// to the chart's white and adapted to D50 (Bradford), is the reference.
#include "verify.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cgats.h"
#include "commands.h"
#include "files.h"
#include "measurements.h"
#include "ti3.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kWorst = 10;

struct Row {
  std::size_t index = 0;
  const ChartPatch* patch = nullptr;
  cmsCIELab measured{}, predicted{};
  double de2000 = 0.0, de76 = 0.0;
};

struct Stats {
  double mean = 0.0, median = 0.0, p95 = 0.0, max = 0.0;
};

// Mean, median, 95th percentile (nearest rank) and maximum.
Stats StatsOf(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= double(v.size());
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  s.p95 = v[std::size_t(std::ceil(0.95 * double(n))) - 1];
  s.max = v.back();
  return s;
}

Json ToJson(const Stats& s) { return {{"mean", s.mean}, {"median", s.median}, {"p95", s.p95}, {"max", s.max}}; }
Json ToJson(const cmsCIELab& l) { return Json::array({l.L, l.a, l.b}); }

}  // namespace

int RunVerify(const std::string& chartPath, const std::string& profilePath, bool asJson) {
  const std::string chartName = InputName(chartPath), profileName = InputName(profilePath);
  if (const int rc = CheckFiles({{chartPath, "chart"}, {profilePath, "profile"}})) return rc;
  std::string text, why;
  if (!ReadInput(chartPath, kMaxInputBytes, text, why)) return Fail(chartName + ": " + why);
  std::vector<ChartPatch> patches;
  try {
    if (IsCgatsInput(chartPath, text)) {
      CgatsFile file;
      try {
        file = ParseCgats(text);
      } catch (const CgatsError& e) {
        throw InputError(e.what());
      }
      for (const std::string& w : file.warnings) Fail(chartName + ": warning: " + w);
      patches = ChartPatches(file);
    } else {
      patches = JsonChartPatches(text);
    }
  } catch (const InputError& e) {
    return Fail(chartName + ": " + e.what());
  }
  if (patches.empty()) return Fail(chartName + ": no patches");

  // The reference white: the patches at full drive, or else the brightest.
  cmsCIEXYZ white{0, 0, 0};
  std::size_t whites = 0;
  for (const ChartPatch& p : patches)
    if (p.rgb[0] >= 100.0 - 1e-4 && p.rgb[1] >= 100.0 - 1e-4 && p.rgb[2] >= 100.0 - 1e-4) {
      white.X += p.xyz[0];
      white.Y += p.xyz[1];
      white.Z += p.xyz[2];
      ++whites;
    }
  if (whites) {
    white.X /= double(whites);
    white.Y /= double(whites);
    white.Z /= double(whites);
  } else {
    for (const ChartPatch& p : patches)
      if (p.xyz[1] > white.Y) white = {p.xyz[0], p.xyz[1], p.xyz[2]};
  }
  if (!(white.Y > 0.0)) return Fail(chartName + ": the white has Y = " + std::to_string(white.Y) + ", not above 0");
  const cmsCIEXYZ normalWhite{white.X / white.Y, 1.0, white.Z / white.Y};

  InputFile input;
  if (!input.Open(profilePath, why)) return Fail(profileName + ": " + why);
  cmsHPROFILE profile = cmsOpenProfileFromFile(input.Path().c_str(), "r");
  if (!profile) return Fail(profileName + ": Little CMS cannot open it as an ICC profile");
  if (cmsGetColorSpace(profile) != cmsSigRgbData) {
    cmsCloseProfile(profile);
    return Fail(profileName + ": not an RGB profile");
  }
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  cmsCloseProfile(lab);
  cmsCloseProfile(profile);
  if (!t) return Fail(profileName + ": Little CMS cannot take RGB through it to Lab");

  std::vector<double> rgb;
  rgb.reserve(patches.size() * 3);
  for (const ChartPatch& p : patches)
    for (double v : p.rgb) rgb.push_back(v / 100.0);
  std::vector<cmsCIELab> predicted(patches.size());
  cmsDoTransform(t, rgb.data(), predicted.data(), cmsUInt32Number(patches.size()));
  cmsDeleteTransform(t);

  std::vector<Row> rows(patches.size());
  std::vector<double> e2000, e76;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    Row& r = rows[i];
    r.index = i;
    r.patch = &patches[i];
    const cmsCIEXYZ v{patches[i].xyz[0] / white.Y, patches[i].xyz[1] / white.Y, patches[i].xyz[2] / white.Y};
    cmsCIEXYZ adapted;
    cmsAdaptToIlluminant(&adapted, &normalWhite, cmsD50_XYZ(), &v);
    cmsXYZ2Lab(cmsD50_XYZ(), &r.measured, &adapted);
    r.predicted = predicted[i];
    r.de2000 = cmsCIE2000DeltaE(&r.measured, &r.predicted, 1.0, 1.0, 1.0);
    r.de76 = cmsDeltaE(&r.measured, &r.predicted);
    e2000.push_back(r.de2000);
    e76.push_back(r.de76);
  }
  const Stats s2000 = StatsOf(e2000), s76 = StatsOf(e76);
  std::vector<Row> worst = rows;
  std::stable_sort(worst.begin(), worst.end(), [](const Row& a, const Row& b) { return a.de2000 > b.de2000; });
  worst.resize(std::min(worst.size(), kWorst));

  const bool cgats = IsCgatsInput(chartPath, text);
  if (asJson) {
    Json out;
    out["chart"] = chartName;
    out["profile"] = profileName;
    out["patches"] = patches.size();
    out["intent"] = "relative colorimetric";
    out["deltaE2000"] = ToJson(s2000);
    out["deltaE76"] = ToJson(s76);
    Json list = Json::array();
    for (const Row& r : worst) {
      Json j;
      if (cgats)
        j["line"] = r.patch->line;
      else
        j["index"] = r.patch->line;
      j["rgb"] = Json::array({r.patch->rgb[0], r.patch->rgb[1], r.patch->rgb[2]});
      j["measuredLab"] = ToJson(r.measured);
      j["profileLab"] = ToJson(r.predicted);
      j["deltaE2000"] = r.de2000;
      j["deltaE76"] = r.de76;
      list.push_back(j);
    }
    out["worst"] = list;
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  std::printf("Chart    %s (%zu patches)\nProfile  %s (relative colorimetric, device to PCS)\n\n", chartName.c_str(),
              patches.size(), profileName.c_str());
  std::printf("           mean   median      p95      max\n");
  std::printf("dE2000  %7.3f  %7.3f  %7.3f  %7.3f\n", s2000.mean, s2000.median, s2000.p95, s2000.max);
  std::printf("dE76    %7.3f  %7.3f  %7.3f  %7.3f\n\n", s76.mean, s76.median, s76.p95, s76.max);
  std::printf("Worst patches\n  %-10s %-24s %-26s %-26s %7s %7s\n", cgats ? "line" : "index", "RGB", "measured Lab",
              "profile Lab", "dE2000", "dE76");
  for (const Row& r : worst) {
    char dev[48], m[48], p[48];
    std::snprintf(dev, sizeof dev, "%.2f %.2f %.2f", r.patch->rgb[0], r.patch->rgb[1], r.patch->rgb[2]);
    std::snprintf(m, sizeof m, "%.2f %.2f %.2f", r.measured.L, r.measured.a, r.measured.b);
    std::snprintf(p, sizeof p, "%.2f %.2f %.2f", r.predicted.L, r.predicted.a, r.predicted.b);
    std::printf("  %-10zu %-24s %-26s %-26s %7.3f %7.3f\n", r.patch->line, dev, m, p, r.de2000, r.de76);
  }
  return 0;
}

}  // namespace tool
