// The gamut section of `tessokit show`: volume and coverage as JSON and as
// text.
#include <cmath>
#include <cstdio>

#include "gamut_show.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

constexpr uint32_t kDisplayClass = 0x6D6E7472;  // 'mntr'
constexpr uint32_t kRgbSpace = 0x52474220;      // 'RGB '

// A figure the library gives as NaN for none.
Json Figure(double v) { return std::isnan(v) ? Json(nullptr) : Json(v); }

// Expects a fraction: 0.987 comes out as "98.7%". The null that Figure leaves for NaN is not a
// number, so it prints as "-".
std::string Percent(const Json& v) {
  if (!v.is_number()) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * v.get<double>());
  return buf;
}

}  // namespace

Json GamutSection(const TessoSummaryHeader& header, int32_t h, const std::string& openError) {
  // This test comes before the one on h, so a profile of another class or colour space gives null
  // even when the library could not open it; only an RGB display profile can give an error object.
  if (header.deviceClass != kDisplayClass || header.colorSpace != kRgbSpace) return nullptr;
  if (!h) return Json{{"error", "the library cannot open the profile: " + openError}};
  TessoGamut g{};
  if (TessoGetGamut(h, &g) != TessoErrorNone) return Json{{"error", TessoGetLastErrorMessage()}};
  Json j;
  j["model"] = g.matrix ? "matrix/TRC" : "LUT";
  j["method"] = TessoGetGamutMethod();
  j["volume"] = g.volume;
  Json coverage = Json::array();
  // The rows keep the order of g.coverage, and the text table prints them in that same order.
  for (const TessoGamutCoverage& c : g.coverage)
    coverage.push_back(Json{{"reference", c.reference},
                            {"name", c.name},
                            {"referenceVolume", c.referenceVolume},
                            {"covered", c.covered},
                            {"xyAreaRatio", Figure(c.xyAreaRatio)},
                            {"xyCovered", Figure(c.xyCovered)}});
  j["coverage"] = coverage;
  return j;
}

void PrintGamutSection(const Json& g) {
  if (g.is_null()) return;
  std::printf("\nGamut\n");
  // An error object has no member but "error", so the return below must come before the reads of
  // "volume", "model" and "coverage".
  if (g.contains("error")) {
    std::printf("  none: %s\n", g["error"].get<std::string>().c_str());
    return;
  }
  std::printf("  %-13s %.0f cubic CIELAB units (%s profile, relative colorimetric, D50)\n", "Volume",
              g["volume"].get<double>(), g["model"].get<std::string>().c_str());
  std::printf("  %-18s %8s  %10s  %10s\n", "Covers", "volume", "xy area", "xy covered");
  // Each figure goes through Percent, so a reference without an xy figure still gets its row, with
  // "-" in that column.
  for (const Json& c : g["coverage"])
    std::printf("  %-18s %8s  %10s  %10s\n", c["name"].get<std::string>().c_str(), Percent(c["covered"]).c_str(),
                Percent(c["xyAreaRatio"]).c_str(), Percent(c["xyCovered"]).c_str());
  std::printf("  %-13s %s\n", "Method", g["method"].get<std::string>().c_str());
}

}  // namespace tool
