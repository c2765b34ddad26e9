// `tessokit create`: a display profile from a measurement file. With 256-
// entry tables (or none) the library's one-call builder makes it; 1024-entry
// tables go through the 10-bit record, step by step.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cgats.h"
#include "commands.h"
#include "measurements.h"
#include "paths.h"
#include "tessokit.h"
#include "ti3.h"

namespace tool {
namespace {

// A measurement file is small (three 1024-entry tables are some 60 KB).
constexpr std::streamoff kMaxFileBytes = 16 << 20;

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

bool ReadSmallFile(const std::string& path, std::string& text, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(ToPath(path), ec)) {
    why = "is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open the file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileBytes) {
    why = size < 0 ? "cannot read the file" : "larger than a measurement file can be (16 MiB)";
    return false;
  }
  in.seekg(0);
  text.resize(std::size_t(size));
  if (size && !in.read(text.data(), size)) {
    why = "cannot read the file";
    return false;
  }
  return true;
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
  std::string text, why;
  if (!ReadSmallFile(o.input, text, why)) return Fail(o.input + ": " + why);
  Measurements m;
  CreateOptions options = o;
  try {
    if (IsCgatsInput(o.input, text)) {
      // A .ti3 holds the black of the same run: by default it is applied
      // to both the primaries and the curves (docs/measurements.md).
      m = ReadTi3(text, o.tableSize ? o.tableSize : 256);
      options.blackInPrimaries = o.blackInPrimariesGiven ? o.blackInPrimaries : true;
      options.blackInCurves = o.blackInCurvesGiven ? o.blackInCurves : true;
    } else {
      if (o.tableSize)
        return Fail(o.input + ": --table-size is for a .ti3 file; a JSON file's tables keep their length");
      m = ParseMeasurements(text);
    }
  } catch (const InputError& e) {
    return Fail(o.input + ": " + e.what());
  }
  const int32_t h = Build(options, m, why);
  if (!h) return Fail(o.input + ": " + why);
  const int rc = SaveProfile(h, o.output);
  TessoClose(h);
  return rc;
}

}  // namespace tool
