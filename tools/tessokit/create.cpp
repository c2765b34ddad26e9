// `tessokit create`: a display profile from a measurement file. With 256-
// entry tables (or none) the library's one-call builder makes it; 1024-entry
// tables go through the 10-bit record, step by step.
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "cgats.h"
#include "commands.h"
#include "files.h"
#include "measurements.h"
#include "tessokit.h"
#include "ti3.h"
#include "vcgt.h"

namespace tool {
namespace {

colour ToColour(const Xyz& v) {
  colour c;
  std::memset(&c, 0, sizeof c);
  c.X = v.X;
  c.Y = v.Y;
  c.Z = v.Z;
  return c;
}

template <typename Trc>
void ToTrc(const Curve& curve, Trc& t) {
  std::memset(&t, 0, sizeof t);
  switch (curve.kind) {
    case Curve::Kind::Gamma:
      t.type = TessoExtTRCGamma;
      t.gamma = curve.gamma;
      break;
    case Curve::Kind::Table:
      t.type = TessoExtTRCTable;
      for (std::size_t i = 0; i < curve.table.size() && i < sizeof t.table / sizeof t.table[0]; ++i)
        t.table[i] = curve.table[i];
      break;
    case Curve::Kind::Parametric:
      t.type = TessoExtTRCParametric;
      t.functionType = curve.functionType;
      for (int i = 0; i < 7; ++i) t.params[i] = curve.params[i];
      break;
  }
}

template <typename Data>
std::unique_ptr<Data> ToRecord(const Measurements& m) {
  auto d = std::make_unique<Data>();
  std::memset(d.get(), 0, sizeof *d);
  d->whiteLuminance = m.whiteLuminance;
  d->white = ToColour(m.white);
  d->black = ToColour(m.black);
  d->red = ToColour(m.red);
  d->green = ToColour(m.green);
  d->blue = ToColour(m.blue);
  ToTrc(m.curves[0], d->redTRC);
  ToTrc(m.curves[1], d->greenTRC);
  ToTrc(m.curves[2], d->blueTRC);
  return d;
}

// The profile under a new handle, or 0 with why set.
int32_t Build(const CreateOptions& o, const Measurements& m, std::string& why) {
  const char* copyright = o.hasCopyright ? o.copyright.c_str() : nullptr;
  const TessoExtBlackLevelReflection primaries =
      o.blackInPrimaries ? TessoExtBlackLevelReflected : TessoExtBlackLevelNotReflected;
  const TessoExtBlackLevelReflection curves =
      o.blackInCurves ? TessoExtBlackLevelReflected : TessoExtBlackLevelNotReflected;

  if (m.TableLength() != 1024) {
    const int32_t h = TessoExtCreateDisplayProfile(o.version, o.description.c_str(), copyright,
                                                   *ToRecord<TessoExtDisplayData>(m), primaries, curves);
    if (!h) why = "the library could not build the profile from these measurements";
    return h;
  }

  int32_t h = 0;
  TessoError e = TessoCreate(&h);
  const char* step = "create";
  if (e == TessoErrorNone) {
    step = "description";
    e = TessoExtSetDesc(h, o.version, o.description.c_str(), copyright);
  }
  if (e == TessoErrorNone) {
    step = "header";
    e = TessoExtSetHeader(h);
  }
  if (e == TessoErrorNone) {
    step = "display data";
    e = TessoExtSetDisplayData10bit(h, *ToRecord<TessoExtDisplayData10bit>(m), primaries, curves);
  }
  if (e == TessoErrorNone) {
    step = "video-card gamma table";
    e = TessoSetVCGTTagLiner(h);
  }
  if (e == TessoErrorNone) return h;
  if (h) TessoClose(h);
  why = std::string("the library could not build the profile (") + step + ": " + ErrorText(e) + ")";
  return 0;
}

}  // namespace

int RunCreate(const CreateOptions& o) {
  const std::string name = InputName(o.input);
  std::vector<NamedInput> inputs{{o.input, "measurement file"}};
  if (!o.calibrationFile.empty()) inputs.push_back({o.calibrationFile, "calibration file"});
  if (const int rc = CheckFiles(inputs, o.output)) return rc;
  std::string text, why;
  if (!ReadInput(o.input, kMaxInputBytes, text, why)) return Fail(name + ": " + why);
  Measurements m;
  std::optional<Calibration> calibration;
  CreateOptions options = o;
  try {
    if (IsCgatsInput(o.input, text)) {
      // A .ti3 holds the black of the same run: the fitted model puts it,
      // with its colour, into the curves it hands over, so the library adds
      // none (docs/measurements.md). --no-black-in-curves fits no black.
      const CgatsFile file = ParseCgats(text);
      for (const std::string& w : file.warnings) Fail(name + ": warning: " + w);
      m = MeasurementsFromCgats(file, o.tableSize ? o.tableSize : 256, o.blackInCurvesGiven ? o.blackInCurves : true);
      options.blackInPrimaries = false;
      options.blackInCurves = false;
      CheckColours(m);
      if (o.calibrationFile.empty() && !o.noCalibration) calibration = CalibrationFromCgats(file);
    } else {
      if (o.tableSize) {
        Fail(name + ": --table-size is for a .ti3 file; a JSON file's tables keep their length");
        return 2;  // a usage error
      }
      const nlohmann::json doc = ReadJsonDocument(text);
      m = MeasurementsFromJson(doc);
      if (o.calibrationFile.empty() && !o.noCalibration) calibration = CalibrationFromJson(doc);
    }
  } catch (const InputError& e) {
    return Fail(name + ": " + e.what());
  } catch (const CgatsError& e) {
    return Fail(name + ": " + e.what());
  }
  if (!o.calibrationFile.empty()) {
    std::string cal;
    if (!ReadInput(o.calibrationFile, kMaxInputBytes, cal, why)) return Fail(InputName(o.calibrationFile) + ": " + why);
    try {
      calibration = ReadCalFile(cal);
    } catch (const InputError& e) {
      return Fail(InputName(o.calibrationFile) + ": " + e.what());
    }
  }
  for (const std::string& w : m.warnings) Fail(name + ": warning: " + w);
  const int32_t h = Build(options, m, why);
  if (!h) return Fail(name + ": " + why);
  if (calibration) {
    // The calibration the measurements were taken through, as the card
    // is to be loaded with it.
    if (const TessoError e = SetCalibration(h, *calibration)) {
      TessoClose(h);
      return Fail(name + ": the library could not write the calibration ('vcgt': " + ErrorText(e) + ")");
    }
  }
  const int rc = SaveProfile(h, o.output);
  TessoClose(h);
  return rc;
}

}  // namespace tool
