// The gamut section of `tessokit show`: volume and coverage as JSON and as
// text.
#include <cstdio>

#include "gamut.h"
#include "gamut_show.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

// Builds the gamut part of a profile's report in two steps: figures to JSON, then JSON to printed
// text. The printing step reads nothing but that JSON, so a key renamed in one step has to be
// renamed in the other. Three shapes pass between them: null for a profile that is not an RGB
// display profile, an object holding just "error", or the full set of figures.
constexpr uint32_t kDisplayClass = 0x6D6E7472;  // 'mntr'
constexpr uint32_t kRgbSpace = 0x52474220;      // 'RGB '

// The display's primaries from the colorant tags, adapted back from D50.
std::optional<std::array<Xy, 3>> Primaries(int32_t h) {
  // Without an opened profile there are no primaries, which costs the xy triangle figures and not
  // the volume.
  if (!h) return std::nullopt;
  colour r{}, g{}, b{};
  if (TessoExtGetRGB(h, 0.0, 0.0, 0.0, &r, &g, &b) != TessoErrorNone) return std::nullopt;
  const std::array<Xy, 3> p{Xy{r.x, r.y}, Xy{g.x, g.y}, Xy{b.x, b.y}};
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
  for (const Xy& c : p)
    if (!(c.x > 0.0 && c.y > 0.0 && c.x < 1.0 && c.y < 1.0)) return std::nullopt;
  return p;
}

// A fraction of 0.9537 gives "95.4%", and a JSON null gives "-". An area ratio may exceed 1, so
// 1.352 gives "135.2%".
std::string Percent(const Json& v) {
  if (!v.is_number()) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * v.get<double>());
  return buf;
}

}  // namespace

Json GamutSection(const std::string& path, const TessoSummaryHeader& header, int32_t h) {
  if (header.deviceClass != kDisplayClass || header.colorSpace != kRgbSpace) return nullptr;
  const GamutFigures g = ComputeGamut(path, Primaries(h));
  // The doubled braces make an object with one member, not an array; the printing step looks for
  // that member by name.
  if (!g.error.empty()) return Json{{"error", g.error}};
  Json j;
  j["model"] = g.model;
  j["method"] = kGamutMethod;
  j["volume"] = g.volume;
  Json coverage = Json::array();
  for (const Coverage& c : g.coverage) {
    Json e{{"reference", c.reference->key},
           {"name", c.reference->name},
           {"referenceVolume", c.referenceVolume},
           {"covered", c.covered}};
    // A missing figure is stored as null instead of being left out, because the printing step
    // indexes a const object, where a missing key is undefined behaviour.
    e["xyAreaRatio"] = c.xyAreaRatio ? Json(*c.xyAreaRatio) : Json(nullptr);
    e["xyCovered"] = c.xyCovered ? Json(*c.xyCovered) : Json(nullptr);
    coverage.push_back(e);
  }
  j["coverage"] = coverage;
  return j;
}

void PrintGamutSection(const Json& g) {
  if (g.is_null()) return;
  std::printf("\nGamut\n");
  // Tested before anything else is read, since an error object has no "volume", "model" or
  // "coverage".
  if (g.contains("error")) {
    std::printf("  none: %s\n", g["error"].get<std::string>().c_str());
    return;
  }
  std::printf("  %-13s %.0f cubic CIELAB units (%s profile, relative colorimetric, D50)\n", "Volume",
              g["volume"].get<double>(), g["model"].get<std::string>().c_str());
  std::printf("  %-18s %8s  %10s  %10s\n", "Covers", "volume", "xy area", "xy covered");
  for (const Json& c : g["coverage"])
    std::printf("  %-18s %8s  %10s  %10s\n", c["name"].get<std::string>().c_str(), Percent(c["covered"]).c_str(),
                Percent(c["xyAreaRatio"]).c_str(), Percent(c["xyCovered"]).c_str());
  std::printf("  %-13s %s\n", "Method", g["method"].get<std::string>().c_str());
}

}  // namespace tool
