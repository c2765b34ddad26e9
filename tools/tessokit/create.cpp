// `tessokit create`: a display profile from a measurement file, made by the
// library: a CGATS chart (.ti3) is read and fitted, a JSON measurement
// document checked and built.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"
#include "tessokit.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

uint32_t ModelOf(const std::string& name) {
  if (name == "matrix") return TESSO_DISPLAY_MODEL_MATRIX;
  if (name == "lut") return TESSO_DISPLAY_MODEL_LUT;
  if (name == "auto") return TESSO_DISPLAY_MODEL_AUTO;
  return TESSO_DISPLAY_MODEL_DEFAULT;
}

const char* ModelName(uint32_t model) { return model == TESSO_DISPLAY_MODEL_LUT ? "lut" : "matrix"; }

// A figure the library did not compute (-1) is null.
Json Figure(double v) { return v < 0.0 || !std::isfinite(v) ? Json(nullptr) : Json(v); }

Json ReportJson(const TessoFitReport& r) {
  Json j;
  j["displayModel"] = ModelName(r.displayModel);
  j["gridPoints"] = r.gridPoints ? Json(r.gridPoints) : Json(nullptr);
  j["patches"] = r.patches;
  j["matrixMeanDeltaE2000"] = Figure(r.matrixMean);
  j["lutMeanDeltaE2000"] = Figure(r.lutMean);
  j["heldOutMatrixDeltaE2000"] = Figure(r.heldOutMatrix);
  j["heldOutLutDeltaE2000"] = Figure(r.heldOutLut);
  j["noiseDeltaE2000"] = Figure(r.noise);
  j["reason"] = std::string(r.reason, strnlen(r.reason, sizeof r.reason));
  return j;
}

}  // namespace

int RunCreate(const CreateOptions& o) {
  if (o.asJson && IsStdStream(o.output)) {
    Fail("--json prints what was made on standard output: write the profile to a file");
    return 2;  // a usage error
  }
  const std::string name = InputName(o.input);
  std::vector<NamedInput> inputs{{o.input, "measurement file"}};
  if (!o.calibrationFile.empty()) inputs.push_back({o.calibrationFile, "calibration file"});
  if (const int rc = CheckFiles(inputs, o.output)) return rc;
  std::string text, why;
  if (!ReadInput(o.input, kMaxInputBytes, text, why)) return Fail(name + ": " + why);

  TessoProfileOptions options;
  std::memset(&options, 0, sizeof options);
  options.size = sizeof options;
  options.version = o.version;
  options.description = o.description.c_str();
  options.copyright = o.hasCopyright ? o.copyright.c_str() : nullptr;
  // A calibration file replaces the input's own calibration once the
  // profile is made.
  if (!o.calibrationFile.empty() || o.noCalibration) options.flags |= TESSO_PROFILE_NO_CALIBRATION;
  int32_t h = 0;
  TessoError e = TessoErrorNone;
  TessoFitReport report;
  bool fitted = false;
  int32_t kind = 0;
  if (TessoGetMeasurementTextKind(text.data(), uint32_t(text.size()), o.input.c_str(), &kind) != TessoErrorNone)
    return Fail(name + ": " + TessoGetLastErrorMessage());
  if (kind == TESSO_TEXT_CGATS) {
    // A .ti3 holds the black of the same run: the fitted model puts it,
    // with its colour, into the curves (docs/measurements.md), so both
    // black switches are the library's; --no-black-in-curves fits no black.
    int32_t readings = 0;
    e = TessoReadingsFromText(text.data(), uint32_t(text.size()), &readings);
    PrintWarnings(name, TessoGetLastWarnings());
    if (e != TessoErrorNone) return Fail(name + ": " + TessoGetLastErrorMessage());
    options.tableSize = uint32_t(o.tableSize);
    options.displayModel = ModelOf(o.model);
    options.gridPoints = o.gridPoints;
    if (o.blackInCurvesGiven && !o.blackInCurves) options.flags |= TESSO_PROFILE_NO_BLACK;
    std::memset(&report, 0, sizeof report);
    report.size = sizeof report;
    e = TessoFitDisplayProfileWithReport(readings, &options, &report, &h);
    fitted = e == TessoErrorNone;
    TessoClose(readings);
  } else {
    for (const auto& [given, option] : {std::pair{o.tableSize != 0, "--table-size"},
                                        std::pair{!o.model.empty(), "--model"}, std::pair{o.gridPoints != 0, "--grid"}})
      if (given) {
        Fail(name + ": " + option + " is for a .ti3 file; a JSON file describes its display model");
        return 2;  // a usage error
      }
    if (o.blackInPrimaries) options.flags |= TESSO_PROFILE_BLACK_IN_PRIMARIES;
    if (o.blackInCurves) options.flags |= TESSO_PROFILE_BLACK_IN_CURVES;
    e = TessoCreateProfileFromDocument(text.data(), uint32_t(text.size()), &options, &h);
  }
  // Bad measurements are told at once; what the library noticed, and a
  // profile it could not build, once the calibration file is read too.
  if (e == TessoErrorBadValue) return Fail(name + ": " + TessoGetLastErrorMessage());
  const std::string warnings = TessoGetLastWarnings();
  const std::string error = e != TessoErrorNone ? TessoGetLastErrorMessage() : "";

  int32_t calibration = 0;
  if (!o.calibrationFile.empty()) {
    std::string cal;
    const std::string calName = InputName(o.calibrationFile);
    bool read = ReadInput(o.calibrationFile, kMaxInputBytes, cal, why);
    if (read && TessoCalibrationFromText(cal.data(), uint32_t(cal.size()), &calibration) != TessoErrorNone) {
      why = TessoGetLastErrorMessage();
      read = false;
    }
    if (!read) {
      if (h) TessoClose(h);
      return Fail(calName + ": " + why);
    }
  }
  PrintWarnings(name, warnings);
  if (e != TessoErrorNone) {
    if (calibration) TessoClose(calibration);
    return Fail(name + ": " + error);
  }
  if (calibration) {
    // The calibration the measurements were taken through, as the card
    // is to be loaded with it.
    e = TessoSetVCGTtagFromCalibration(h, calibration);
    TessoClose(calibration);
    if (e != TessoErrorNone) {
      TessoClose(h);
      return Fail(name + ": the library could not write the calibration ('vcgt': " + ErrorText(e) + ")");
    }
  }
  // A model asked for is told with its reason; --json tells everything.
  const int rc = SaveProfile(h, o.output, [&](const std::string& path, double version, uint32_t size) {
    if (o.asJson) {
      Json j;
      j["output"] = path;
      j["iccVersion"] = std::round(version * 10.0) / 10.0;
      j["bytes"] = size;
      j["fit"] = fitted ? ReportJson(report) : Json(nullptr);
      std::printf("%s\n", j.dump(2).c_str());
      return;
    }
    if (fitted && !o.model.empty())
      std::printf("Display model: %s\n",
                  std::string(report.reason, strnlen(report.reason, sizeof report.reason)).c_str());
    std::printf("Wrote %s (ICC version %.1f, %u bytes)\n", path.c_str(), version, unsigned(size));
  });
  TessoClose(h);
  return rc;
}

}  // namespace tool
