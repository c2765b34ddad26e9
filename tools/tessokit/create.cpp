// `tessokit create`: a display profile from a measurement file, made by the
// library: a CGATS chart (.ti3) is read and fitted, a JSON measurement
// document checked and built.
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "files.h"
#include "tessokit.h"

namespace tool {

int RunCreate(const CreateOptions& o) {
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
    if (o.blackInCurvesGiven && !o.blackInCurves) options.flags |= TESSO_PROFILE_NO_BLACK;
    e = TessoFitDisplayProfile(readings, &options, &h);
    TessoClose(readings);
  } else {
    if (o.tableSize) {
      Fail(name + ": --table-size is for a .ti3 file; a JSON file's tables keep their length");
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
  const int rc = SaveProfile(h, o.output);
  TessoClose(h);
  return rc;
}

}  // namespace tool
