// `tessokit verify CHART PROFILE`: the library judges the profile against
// the chart's readings (TessoVerify: each patch through the profile with
// Little CMS, as a colour-managed application takes it); this prints the
// figures.
#include "verify.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

// An upper limit: a chart with fewer patches lists all of them.
constexpr std::size_t kWorst = 10;

// A braced list of pairs that each start with a string is built by the JSON library as an object,
// here with four keys in this order.
Json ToJson(const TessoVerifyStats& s) {
  return {{"mean", s.mean}, {"median", s.median}, {"p95", s.p95}, {"max", s.max}};
}
Json Triple(const double (&v)[3]) { return Json::array({v[0], v[1], v[2]}); }

// A handle closed with its owner.
struct Handle {
  // Zero means nothing was opened, so an early return before or after a failed open needs no
  // cleanup code. Don't copy a Handle, since each copy would close the same number.
  int32_t h = 0;
  ~Handle() {
    if (h) TessoClose(h);
  }
};

}  // namespace

// Goes through the chart first and the profile second, and each failure ends the run with a
// message that names the file concerned. All figures are computed before the first line of the
// report is printed, so JSON and text show the same results.
int RunVerify(const std::string& chartPath, const std::string& profilePath, bool asJson, TessoVerifyMethod method) {
  const std::string chartName = InputName(chartPath), profileName = InputName(profilePath);
  if (const int rc = CheckFiles({{chartPath, "chart"}, {profilePath, "profile"}})) return rc;
  std::string text, why;
  if (!ReadInput(chartPath, kMaxInputBytes, text, why)) return Fail(chartName + ": " + why);
  // The library takes a 32-bit length; without this check the cast below would shorten a larger
  // one, 4294967296 bytes becoming 0.
  if (text.size() > UINT32_MAX) return Fail(chartName + ": too large");
  Handle readings;
  const TessoError read = TessoReadingsFromText(text.data(), uint32_t(text.size()), &readings.h);
  // Printed before the result is checked, so the warnings also appear for a chart that is then
  // refused.
  PrintWarnings(chartName, TessoGetLastWarnings());
  if (read != TessoErrorNone) return Fail(chartName + ": " + TessoGetLastErrorMessage());
  int32_t cgats = 0;
  uint32_t count = 0;
  TessoReadingsGetInfo(readings.h, &count, nullptr, &cgats);
  if (count == 0) return Fail(chartName + ": no patches");

  // Declared before the profile handle, and so destroyed after it: the profile is closed while the
  // input it was opened from still exists.
  InputFile input;
  if (!input.Open(profilePath, why)) return Fail(profileName + ": " + why);
  Handle profile;
  if (TessoOpen(input.Path().c_str(), &profile.h) != TessoErrorNone)
    return Fail(profileName + ": " + TessoGetLastErrorMessage());
  TessoVerifySummary s{};
  // One row for each reading; the same count is passed to TessoVerify as the room available.
  std::vector<TessoVerifyPatch> rows(count);
  if (TessoVerify(profile.h, readings.h, method, &s, rows.data(), count) != TessoErrorNone)
    return Fail(profileName + ": " + TessoGetLastErrorMessage());
  // Sorted as a copy, because "allPatches" below lists the rows in the order the library filled
  // them. The stable sort keeps patches of equal dE2000 in that order too.
  std::vector<TessoVerifyPatch> worst = rows;
  std::stable_sort(worst.begin(), worst.end(),
                   [](const TessoVerifyPatch& a, const TessoVerifyPatch& b) { return a.deltaE2000 > b.deltaE2000; });
  // With 24 patches 10 remain, with 3 all 3 do.
  worst.resize(std::min(worst.size(), kWorst));
  const char* const intent = method == TessoVerifyAbsolute ? "absolute colorimetric" : "relative colorimetric";
  const char* const methodName = method == TessoVerifyAbsolute ? "absolute" : "relative";
  // The model the profile was taken through: a LUT profile's table, whatever
  // matrix/TRC tags it has beside (none named when the library cannot tell).
  TessoDisplayView view{};
  // Has to be set before the call, which receives the struct with its own size in it.
  view.size = sizeof view;
  // A failure here doesn't end the run: the figures are already there, and only the model goes
  // unnamed.
  const bool viewed = TessoGetDisplayView(profile.h, &view) == TessoErrorNone;
  std::string table;
  if (viewed && view.displayModel == TESSO_DISPLAY_MODEL_LUT) {
    // Room for the four characters of a signature and the terminating zero. The string keeps its
    // own copy, since this buffer ends with the block.
    char sig[5];
    table = TessoSigToStr(view.table, sig);
    while (!table.empty() && table.back() == ' ') table.pop_back();
  }

  if (asJson) {
    // Used for both lists, so a patch looks the same in each. The key that says where it stands in
    // the chart is "line" or "index", depending on cgats, as in the heading of the text table.
    // Device values are scaled from 0..1 to percent: 0.5 becomes 50.
    const auto patchJson = [&](const TessoVerifyPatch& r) {
      Json j;
      j[cgats ? "line" : "index"] = r.place;
      j["rgb"] = Json::array({r.rgb[0] * 100.0, r.rgb[1] * 100.0, r.rgb[2] * 100.0});
      j["measuredLab"] = Triple(r.measuredLab);
      j["profileLab"] = Triple(r.predictedLab);
      j["deltaE2000"] = r.deltaE2000;
      j["deltaE76"] = r.deltaE76;
      return j;
    };
    Json out;
    out["chart"] = chartName;
    out["profile"] = profileName;
    out["patches"] = s.patches;
    out["method"] = methodName;
    out["intent"] = intent;
    // Three outcomes: null when the view could not be had, "LUT" when a table name was found,
    // "matrix/TRC" otherwise. The "table" key is null in both cases without a name.
    out["model"] = !viewed ? Json(nullptr) : Json(table.empty() ? "matrix/TRC" : "LUT");
    out["table"] = table.empty() ? Json(nullptr) : Json(table);
    out["deltaE2000"] = ToJson(s.deltaE2000);
    out["deltaE76"] = ToJson(s.deltaE76);
    Json list = Json::array();
    for (const TessoVerifyPatch& r : worst) list.push_back(patchJson(r));
    out["worst"] = list;
    Json all = Json::array();
    for (const TessoVerifyPatch& r : rows) all.push_back(patchJson(r));
    out["allPatches"] = all;  // "patches" is their count
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  // Empty unless a table was named, so the profile line then ends at "device to PCS".
  const std::string through = table.empty() ? "" : " through its " + table + " table";
  std::printf("Chart    %s (%u patches)\nProfile  %s (%s, device to PCS%s)\n\n", chartName.c_str(), unsigned(s.patches),
              profileName.c_str(), intent, through.c_str());
  std::printf("           mean   median      p95      max\n");
  std::printf("dE2000  %7.3f  %7.3f  %7.3f  %7.3f\n", s.deltaE2000.mean, s.deltaE2000.median, s.deltaE2000.p95,
              s.deltaE2000.max);
  std::printf("dE76    %7.3f  %7.3f  %7.3f  %7.3f\n\n", s.deltaE76.mean, s.deltaE76.median, s.deltaE76.p95,
              s.deltaE76.max);
  std::printf("Worst patches\n  %-10s %-24s %-26s %-26s %7s %7s\n", cgats ? "line" : "index", "RGB", "measured Lab",
              "profile Lab", "dE2000", "dE76");
  for (const TessoVerifyPatch& r : worst) {
    // Each triple is joined into one string first so that it can be padded as a single column;
    // "100.00 100.00 100.00" takes 20 of the 24 places under "RGB". The widths here must match
    // those of the heading above.
    char dev[48], m[48], p[48];
    std::snprintf(dev, sizeof dev, "%.2f %.2f %.2f", r.rgb[0] * 100.0, r.rgb[1] * 100.0, r.rgb[2] * 100.0);
    std::snprintf(m, sizeof m, "%.2f %.2f %.2f", r.measuredLab[0], r.measuredLab[1], r.measuredLab[2]);
    std::snprintf(p, sizeof p, "%.2f %.2f %.2f", r.predictedLab[0], r.predictedLab[1], r.predictedLab[2]);
    std::printf("  %-10u %-24s %-26s %-26s %7.3f %7.3f\n", unsigned(r.place), dev, m, p, r.deltaE2000, r.deltaE76);
  }
  return 0;
}

}  // namespace tool
