// The exports that read measurement files and calibrations, and make
// profiles of them: the readers and the fit of this layer behind the C
// interface.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "IccProfile.h"
#include "frame/find_tag.h"
#include "frame/registry.h"
#include "platform/platform.h"
#include "profiling/build.h"
#include "profiling/calibration.h"
#include "profiling/cgats.h"
#include "profiling/chart.h"
#include "profiling/display_lut.h"
#include "profiling/handles.h"
#include "profiling/measurements.h"
#include "profiling/messages.h"
#include "profiling/objects.h"
#include "synth/vcgt.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

// The most text a reader takes.
constexpr uint32_t kMaxText = uint32_t(16) << 20;

// The caller's text, checked: non-null, at most kMaxText bytes.
std::string_view TextOf(const char* text, uint32_t length) {
  if (!text) throw Failure(TessoErrorFailed, "text is null");
  // A text of exactly 16777216 bytes still passes; the check comes before a reader copies or
  // parses anything.
  if (length > kMaxText)
    throw Failure(TessoErrorBadValue,
                  "the text is " + std::to_string(length) + " bytes; at most 16 MiB (16777216 bytes) are read");
  // The view borrows the caller's memory, so it holds only during the call; its length travels
  // with it, so no closing NUL is needed.
  return {text, length};
}

// Inputs at which a 'vcgt' formula is sampled, and a table of one entry.
constexpr std::size_t kFormulaSamples = 256;

// The curves of the profile's 'vcgt', read under the profile's lock; the
// code and the message of why not otherwise.
TessoError VcgtCurves(int32_t profile, CalibrationCurves& c, std::string& why) {
  // target lives to the end of the function and the tag belongs to the profile, so the samples are
  // copied into c here and no pointer to the tag leaves.
  ProfileTarget target(profile);
  const CIccTagVcgt* tag = nullptr;
  // Each failing return fills why first, because the caller hands it to SetFailure with the code.
  switch (FindTagAs(target, icSig("vcgt"), TessoErrorTagType, tag)) {
    case TessoErrorNone: break;
    case TessoErrorNoProfile:
      why = "handle " + std::to_string(profile) + " names no profile";
      return TessoErrorNoProfile;
    case TessoErrorNoTag: why = "the profile has no video-card gamma table ('vcgt')"; return TessoErrorNoTag;
    default: why = "the profile's 'vcgt' is of a form tessokit cannot read"; return TessoErrorTagType;
  }
  if (tag->GetForm() == IccVcgtContent::Form::Unknown) {
    why = "the profile's 'vcgt' is of a form tessokit cannot read";
    return TessoErrorTagType;
  }
  // A table of two or more entries is sampled at its own length, so 1024 entries give curves of
  // 1024. A formula has no length of its own, and a single entry would break the spacing i /
  // (entries - 1) that CalibrationCurves relies on, so both get 256 samples.
  const std::size_t n =
      tag->GetForm() == IccVcgtContent::Form::Table && tag->Entries() >= 2 ? tag->Entries() : kFormulaSamples;
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<double>& curve = c.curves[std::size_t(ch)];
    curve.assign(n, 0.0);
    // A failure at a later channel leaves c partly filled; the caller then drops the whole object
    // unregistered.
    if (!tag->Sample(ch, n, curve.data())) {
      why = "cannot read the profile's 'vcgt'";
      return TessoErrorFailed;
    }
  }
  return TessoErrorNone;
}

// The calibration the options name (a handle), or null for none.
std::shared_ptr<const Calibration> CallerCalibration(const ProfileSettings& s) {
  // Handle 0 stands for none. The shared pointer keeps the curves alive for as long as the caller
  // of this function holds it, which must cover BuildProfile.
  return s.calibration ? TheCalibration(s.calibration) : nullptr;
}

// Called as the last step, after everything that can throw, so a failed call leaves the caller's
// *profile as it was.
TessoError Finish(NewProfile& made, int32_t* profile) {
  *profile = made.Release();
  return TessoErrorNone;
}

}  // namespace
}  // namespace tesso::profiling

using namespace tesso::profiling;

TESSO_API TessoError TessoReadingsFromText(const char* text, uint32_t length, int32_t* readings) {
  return MessageCall([&] {
    if (!readings) return SetFailure(TessoErrorFailed, "readings is null");
    const std::string_view t = TextOf(text, length);
    std::shared_ptr<Readings> r;
    // The start of the text alone picks the reader; a failure in the chosen one is reported and
    // the other is not tried.
    if (StartsAsJson(t)) {
      r = JsonChartReadings(std::string(t));
    } else {
      const CgatsFile file = ParseCgats(t);
      // The parser's warnings are added before the readings are made, so they stay available even
      // if ReadingsFromCgats throws.
      for (const std::string& w : file.warnings) AddWarning(w);
      r = ReadingsFromCgats(file);
    }
    // The limit is on the parsed patches, so it holds for both chart forms, and nothing over it
    // reaches the registry.
    if (r->patches.size() > TESSO_READINGS_MAX_PATCHES)
      return SetFailure(TessoErrorBadValue, std::to_string(r->patches.size()) + " patches; readings hold at most " +
                                                std::to_string(TESSO_READINGS_MAX_PATCHES));
    return Register(std::move(r), readings);
  });
}

TESSO_API TessoError TessoCalibrationFromText(const char* text, uint32_t length, int32_t* calibration) {
  return MessageCall([&] {
    if (!calibration) return SetFailure(TessoErrorFailed, "calibration is null");
    auto c = std::make_shared<Calibration>();
    c->curves = ReadCalFile(TextOf(text, length));
    return Register(std::move(c), calibration);
  });
}

TESSO_API TessoError TessoCalibrationFromProfile(int32_t profile, int32_t* calibration) {
  return MessageCall([&] {
    if (!calibration) return SetFailure(TessoErrorFailed, "calibration is null");
    auto c = std::make_shared<Calibration>();
    std::string why;
    // The profile is let go before the calibration is registered.
    if (const TessoError e = VcgtCurves(profile, c->curves, why)) return SetFailure(e, why);
    return Register(std::move(c), calibration);
  });
}

TESSO_API TessoError TessoCalibrationGetText(int32_t calibration, char* text, uint32_t* size) {
  return MessageCall([&] {
    if (!size) return SetFailure(TessoErrorFailed, "size is null");
    const auto c = TheCalibration(calibration);
    // The time comes from the clock at each call; it is not stored with the calibration.
    char created[64] = "";
    std::tm local{};
    if (tesso::platform::BreakDownLocal(std::time(nullptr), &local))
      std::strftime(created, sizeof created, "%a %b %d %H:%M:%S %Y", &local);
    return SizedText(CalFileText(c->curves, created), text, size);
  });
}

TESSO_API TessoError TessoSetVCGTtagFromCalibration(int32_t profile, int32_t calibration) {
  return MessageCall([&] {
    const auto c = TheCalibration(calibration);
    // v refers into the object that c holds, so the three data pointers stay good through the call
    // below. One entry count serves all of them because the curves have one length, at most 65535,
    // which fits int32_t.
    const auto& v = c->curves.curves;
    // Nothing is held here: the export takes the profile's lock itself.
    switch (TessoSetVCGTtagTable(profile, int32_t(c->curves.Entries()), v[0].data(), v[1].data(), v[2].data())) {
      case TessoErrorNone: return TessoErrorNone;
      // Only the export's code is used; the message is set here, after it has returned.
      case TessoErrorNoProfile:
        return SetFailure(TessoErrorNoProfile, "handle " + std::to_string(profile) + " names no profile");
      case TessoErrorBadValue: return SetFailure(TessoErrorBadValue, "the calibration does not fit a 'vcgt' table");
      default: return SetFailure(TessoErrorFailed, "the library could not write the calibration ('vcgt')");
    }
  });
}

TESSO_API TessoError TessoCreateProfileFromDocument(const char* text, uint32_t length,
                                                    const TessoProfileOptions* options, int32_t* profile) {
  return MessageCall([&] {
    if (!profile) return SetFailure(TessoErrorFailed, "profile is null");
    const std::string_view t = TextOf(text, length);
    const ProfileSettings s = Settings(options);
    if (s.modelGiven)
      throw Failure(TessoErrorBadValue,
                    "options: a measurement document describes a matrix/TRC display; the LUT and auto models and "
                    "their grid are for fits to readings");
    // Parsed once and read twice: for the measurements, and below for the document's own
    // calibration.
    const nlohmann::json doc = ReadJsonDocument(std::string(t));
    const Measurements m = MeasurementsFromJson(doc);
    // A calibration handle in the options wins, even with the no-calibration flag set; the flag
    // only keeps the document's own from being used. With a handle given, the document's
    // calibration is not read, so a fault in it cannot fail the call. own is declared out here
    // because BuildProfile gets a pointer to it.
    std::optional<CalibrationCurves> own;
    const auto given = CallerCalibration(s);
    if (!given && !(s.flags & TESSO_PROFILE_NO_CALIBRATION)) own = CalibrationFromJson(doc);
    for (const std::string& w : m.warnings) AddWarning(w);
    NewProfile made;
    BuildProfile(s, m, s.flags & TESSO_PROFILE_BLACK_IN_PRIMARIES, s.flags & TESSO_PROFILE_BLACK_IN_CURVES,
                 given ? &given->curves
                 : own ? &*own
                       : nullptr,
                 made);
    return Finish(made, profile);
  });
}

TESSO_API TessoError TessoFitDisplayProfile(int32_t readings, const TessoProfileOptions* options, int32_t* profile) {
  // No MessageCall here, as the called export runs its own.
  return TessoFitDisplayProfileWithReport(readings, options, nullptr, profile);
}

TESSO_API TessoError TessoFitDisplayProfileWithReport(int32_t readings, const TessoProfileOptions* options,
                                                      TessoFitReport* report, int32_t* profile) {
  return MessageCall([&] {
    if (!profile) return SetFailure(TessoErrorFailed, "profile is null");
    // The caller states the size of the struct it was built with; a mismatch is refused before any
    // fitting, since the whole struct is written at the end.
    if (report && report->size != sizeof(TessoFitReport))
      return SetFailure(TessoErrorBadValue, "report.size is " + std::to_string(report->size) + "; set it to " +
                                                std::to_string(sizeof(TessoFitReport)));
    const ProfileSettings s = Settings(options);
    const auto r = TheReadings(readings);
    // The fitted model puts the black, with its colour, into the curves it
    // hands over, so the builder adds none (docs/measurements.md).
    const bool withBlack = !(s.flags & TESSO_PROFILE_NO_BLACK);
    FittedDisplay fitted;
    const Measurements m = MeasurementsFromReadings(*r, s.tableSize, withBlack, &fitted);
    // MeasurementsFromJson makes this check itself, but these values come from a fit and have not
    // been through it.
    CheckColours(m);
    const auto given = CallerCalibration(s);
    // Points into given or, below, into r; both shared pointers live until the lambda returns.
    const CalibrationCurves* calibration = given ? &given->curves : nullptr;
    if (!given && !(s.flags & TESSO_PROFILE_NO_CALIBRATION)) {
      // The fault matters only when the readings' own calibration would be used: a handle in the
      // options or the no-calibration flag lets such readings through.
      if (!r->calibrationFault.empty()) throw InputError(r->calibrationFault);
      if (r->calibration) calibration = &*r->calibration;
    }
    for (const std::string& w : m.warnings) AddWarning(w);
    NewProfile made;
    // The matrix profile is built whichever model is asked for: ChooseDisplayModel takes it as
    // input, and the LUT tags are written into it.
    BuildProfile(s, m, false, false, calibration, made);
    LutChoice choice;
    // No comparison runs in this branch, so the error figures in the report keep the defaults of
    // LutChoice.
    if (s.displayModel == TESSO_DISPLAY_MODEL_MATRIX) {
      choice.model = TESSO_DISPLAY_MODEL_MATRIX;
      choice.reason = "the shaper+matrix model, as asked";
    } else {
      choice = ChooseDisplayModel(made.Get(), s.displayModel, s.gridPoints, *r, fitted, withBlack, s.tableSize);
      if (choice.model == TESSO_DISPLAY_MODEL_LUT) WriteLutTags(made.Get(), s.version, choice.lut, choice.white);
    }
    // Filled after the last step that can fail, so the caller's report is untouched by a failed
    // call.
    if (report) {
      TessoFitReport out;
      // Zeroes whatever the assignments below do not set, including the rest of the reason array
      // after its text.
      std::memset(&out, 0, sizeof out);
      out.size = sizeof out;
      out.displayModel = choice.model;
      // The grid as written for this profile version, not the one asked for in the options; 0
      // tells that there is no table.
      out.gridPoints = choice.model == TESSO_DISPLAY_MODEL_LUT ? WrittenGrid(s.version, choice.lut) : 0;
      out.patches = uint32_t(r->patches.size());
      out.matrixMean = choice.matrixMean;
      out.lutMean = choice.lutMean;
      out.heldOutMatrix = choice.heldOutMatrix;
      out.heldOutLut = choice.heldOutLut;
      out.noise = choice.noise;
      // A reason longer than the array is cut and still ends in NUL; going through "%s" keeps a
      // percent sign in it from being read as a format.
      std::snprintf(out.reason, sizeof out.reason, "%s", choice.reason.c_str());
      *report = out;
    }
    return Finish(made, profile);
  });
}
